#pragma once
// ondal_catalogo: the account's catalogue downloaded with progress, kept as an offline copy
// per server address and token, the operator's name and role refreshed from it, and the
// copy answered (sinConexion true) when no server could be reached at all.
//
//   auto r = ondal_catalogo(estado, estado.carpeta_cache, progreso);   // on the blocking pool
//   if (!r) return Contestacion::fallo(r.fallo());
//   c.texto = std::move(*r);                      // compact JSON, the copy's own bytes
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "comun/ajustes_vivos.h"
#include "comun/progreso.h"
#include "comun/resultado.h"
#include "ondal/catalogo_servidor.h"
#include "ondal/cliente_servidor.h"

namespace rk::ondal {

inline constexpr std::size_t kLecturaCatalogo = 64 * 1024;  // bytes per read of the body
inline constexpr std::chrono::milliseconds kRitmoCatalogo{80};
inline constexpr const char* kFaseCatalogo = "Descargando catálogo";
// The largest body taken (a catalogue of 200,000 tracks is about 50 MB); a longer one, or
// one that announces more, fails with kTextoCatalogoGrande.
inline constexpr std::uint64_t kCatalogoMaximo = 256ull * 1024 * 1024;
inline constexpr const char* kTextoCatalogoGrande = "El catálogo del servidor es demasiado grande (más de 256 MB).";

struct OpcionesCatalogo {
  OpcionesCliente cliente;
  comun::RitmoProgreso::Reloj reloj;  // the progress pacing's clock; empty: steady_clock
  std::uint64_t cuerpo_maximo = kCatalogoMaximo;
};

// A download that did not give a catalogue.
struct FalloCatalogo {
  comun::Fallo fallo;  // what the command answers
  // No reply at all after every attempt (name resolution, connection, TLS, time-out): the
  // only failure the offline copy stands in for. A refusal by the server, a broken or cut
  // reply, or a request the address rule refused is not one, whatever its text says.
  bool sin_conexion = false;
};

using DescargaCatalogo = std::variant<CatalogoServidor, FalloCatalogo>;

// The blocking body: GET {base}/api/cantarel/catalogo?token=... with "Accept-Encoding:
// identity", up to three attempts on failures before a reply. Progress: (0, total) once the
// head arrived, then at most one message per 80 ms after a piece, then (n, n) when the body
// ended; total is the Content-Length, or none when missing, malformed or 0. A body above
// cuerpo_maximo ends the transfer with kTextoCatalogoGrande.
DescargaCatalogo catalogo_servidor_descargar(const std::string& servidor, const std::string& token,
                                             const comun::CanalProgreso& progreso,
                                             const OpcionesCatalogo& opciones = {});

// "catalogo-{key}.json" in the cache folder: the key is the first 16 hex digits of the
// SHA-256 of "{servidor}|{token}" as stored (not trimmed, not normalised).
std::filesystem::path catalogo_copia_ruta(const std::filesystem::path& carpeta_cache, std::string_view servidor,
                                          std::string_view token);

// The whole command: answers the compact JSON text of CatalogoServidor, or the error text.
// The offline copy lives in `carpeta_cache`.
comun::Resultado<std::string> ondal_catalogo(comun::AjustesVivos& estado, const std::filesystem::path& carpeta_cache,
                                             const comun::CanalProgreso& progreso,
                                             const OpcionesCatalogo& opciones = {});

}  // namespace rk::ondal
