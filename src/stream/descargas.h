#pragma once
// Offline downloads: server tracks kept on this PC so that they play without a network.
// A download is an ordinary audio-cache entry ({h}.audio with {h}.tipo, see cache_audio.h)
// plus an empty pin marker {h}.fija, which keeps it out of the eviction and out of the
// cache commands, and a record in descargas.json beside them: a compact JSON array of
// Descarga, oldest first.
//
//   auto bytes = descarga_ejecutar({servidor, token, ruta, titulo, artista, genero});
//   std::vector<Descarga> lista = descargas_listar();     // records whose files are there
//   std::uint64_t quitadas = descargas_borrar({ruta});    // {}: every download
//
// descargas.json is replaced whole through the atomic writer. A list that cannot be read
// is moved aside (descargas.json.danado-<time>) and never silently replaced: its records
// are the only names of their pinned files. Pinned entries that no record names are removed
// (by deleting every download) only while no moved-aside list is there to name them.
//
// One lock serialises every read-change-write of the list (listing, registering,
// deleting). It is never held during a transfer, so two downloads may pass the limit check
// together.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"
#include "ondal/medio_servidor.h"
#include "stream/cache_audio.h"

namespace rk::stream {

// Recorded bytes of the listed downloads at which no new one starts.
inline constexpr std::uint64_t kLimiteDescargas = 12'000'000'000;
inline constexpr const char* kArchivoDescargas = "descargas.json";

inline constexpr const char* kTextoSinAlmacenamiento = "El almacenamiento del equipo no está disponible.";
inline constexpr const char* kTextoLimiteLleno = "Se llegó al límite de 12 GB de descargas. Borra algunas para seguir.";
inline constexpr const char* kTextoNoCabe = "No cabe en el límite de 12 GB de descargas.";
// The codes of those two: every other download of a run would fail the same way, and the page
// stops the run by them.
inline constexpr const char* kCodigoLimiteLleno = "descargas_llenas";
inline constexpr const char* kCodigoNoCabe = "descarga_no_cabe";
inline constexpr const char* kTextoIncompletaOGrande = "La canción no llegó completa o es demasiado grande.";
inline constexpr const char* kTextoDescargaIncompleta = "La descarga quedó incompleta.";
inline constexpr const char* kPrefijoSinEspacio = "No hay espacio o permiso para guardar: ";
inline constexpr const char* kPrefijoCorte = "Se cortó la descarga: ";
inline constexpr const char* kPrefijoEscritura = "No se pudo escribir en el equipo: ";
inline constexpr const char* kPrefijoLista = "No se pudo guardar la lista de descargas: ";

// One downloaded track, as stored and as answered to the page.
struct Descarga {
  std::string ruta;     // the server path without "&dl=1": the record's key
  std::string titulo;   // at most 200 characters
  std::string artista;  // at most 120
  std::string genero;   // at most 80
  std::uint64_t bytes = 0;  // size of the stored file when it was stored
  std::uint64_t fecha = 0;  // when the record was written, Unix seconds

  bool operator==(const Descarga&) const = default;
};

inline auto descripcion_json(std::type_identity<Descarga>) {
  using namespace rk::comun;
  return registro_json<Descarga>("Descarga",
                                 campo("ruta", &Descarga::ruta).requerido(),
                                 campo("titulo", &Descarga::titulo).requerido(),
                                 campo("artista", &Descarga::artista).requerido(),
                                 campo("genero", &Descarga::genero).requerido(),
                                 campo("bytes", &Descarga::bytes).requerido(),
                                 campo("fecha", &Descarga::fecha).requerido());
}

// What the process uses unless a test says otherwise.
struct EntornoDescargas {
  std::optional<std::filesystem::path> carpeta_audio;  // none: equipo::carpeta_audio()
  ondal::OpcionesCliente cliente;                      // identity, waits, test CA
  std::chrono::milliseconds inactividad = ondal::kInactividadMedio;
  std::uint64_t mayor_guardable = kMayorMedioGuardable;  // largest single download
  std::function<std::uint64_t()> ahora;                  // Unix seconds; empty: the system clock
};

struct PedidoDescarga {
  std::string servidor;  // the session's, as stored
  std::string token;
  std::string ruta;      // the server path ("/player/media?…"), with or without "&dl=1"
  std::string titulo;
  std::string artista;
  std::string genero;
};

// descargar_pista's blocking body (the role and the session are checked before). A track
// already in the audio cache is pinned and registered without any request; otherwise the
// listed bytes are checked against the limit, the whole file is fetched into a partial file,
// pinned, moved into the cache and registered. Answers the stored size, or the error text;
// a failure leaves no partial file, and a list that could not be written (a full disk)
// leaves no pin of this call: the track stays an ordinary cache entry.
comun::Resultado<std::uint64_t> descarga_ejecutar(const PedidoDescarga& pedido, const EntornoDescargas& entorno = {});

// descargas_lista: the records whose pin marker exists and whose media is present, in
// stored order. Empty while there is no audio folder.
std::vector<Descarga> descargas_listar(const EntornoDescargas& entorno = {});

// descargas_borrar after its role check: drops the records whose path is given (with or
// without "&dl=1"; all of them when `rutas` is empty) with their three files, writes the
// list back (also when nothing changed) and answers how many records went.
std::uint64_t descargas_borrar(const std::vector<std::string>& rutas, const EntornoDescargas& entorno = {});

// Adds or replaces the record of a track (at the end, with the fecha given). Fails with
// kPrefijoLista and the reason when the list cannot be written; the old list stays whole.
comun::Resultado<void> descarga_registrar(const Descarga& descarga, const EntornoDescargas& entorno = {});

// The start-up look at the list: a descargas.json that cannot be read is moved aside now,
// so the operator hears of it; answers the copy's path. Also removes temporary files of
// whole-file writes (the list's, the type files') that a stopped process left behind.
std::optional<std::filesystem::path> descargas_revisar(const std::filesystem::path& carpeta);

}  // namespace rk::stream
