#pragma once
// Server tracks through the local media server: stream_remoto registers a track and answers
// an address under "/_ondal/"; the relay serves that address from the audio cache, or from
// the account server while it fills the cache.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"
#include "ondal/medio_servidor.h"
#include "stream/cache_audio.h"
#include "stream/conexion_medios.h"
#include "stream/medios_remotos.h"
#include "stream/relevo_ranura.h"

namespace rk::stream {

// What the process uses unless a test says otherwise.
struct EntornoRelevo {
  std::optional<std::filesystem::path> carpeta_audio;  // none: equipo::carpeta_audio()
  ondal::OpcionesCliente cliente;                      // identity (and its block), waits, test CA
  RegistroMediosRemotos* registro = nullptr;           // null: medios_remotos()
  std::function<std::string()> base;                   // the media server's base; null: url_base_local()
  std::chrono::milliseconds inactividad = ondal::kInactividadMedio;
  std::uint64_t mayor_guardable = kMayorMedioGuardable;  // largest reply kept in the cache
};

inline constexpr const char* kTextoEquipoBloqueado = "Equipo bloqueado";
inline constexpr const char* kTextoAudioNoDisponible = "Audio no disponible";
inline constexpr const char* kTextoAudioSinOndal = "No se pudo abrir el audio en Ondal";

// stream_remoto's blocking body: checks the path (kTextoSolicitudInvalida before any
// request), checks with a HEAD that the server delivers the track unless it is cached (its
// error text as it stands), registers it under a new id and answers
// "{base}/_ondal/{id}".
comun::Resultado<std::string> remoto_preparar(const std::string& servidor, const std::string& token,
                                              const std::string& ruta, const EntornoRelevo& entorno = {});

// One "/_ondal/{id}" request, as the media server's event loop hands it over: 403 "Equipo
// bloqueado" for a blocked device, 404 "Audio no disponible" for an id not registered, the
// cached file with ranges when the track is in the cache (sent by the loop like a local
// file), else work for a relay thread: the server's reply streamed through with the page's
// Range (502 "No se pudo abrir el audio en Ondal" when there is none), written into a
// partial file that becomes the cache entry only when every byte of a whole file (at most
// 300,000,000 bytes) arrived.
PlanRelevo relevo_planear(const EnvioRelevo& peticion, const std::shared_ptr<const EntornoRelevo>& entorno);

// The relay as the media server's "/_ondal/" handler.
ManejadorRelevo relevo_manejador(EntornoRelevo entorno = {});

}  // namespace rk::stream
