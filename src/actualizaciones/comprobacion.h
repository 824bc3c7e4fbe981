#pragma once
// The version check: asks the update server for its offer for this platform, reads it as a
// `Version`, and keeps it in `comprobada` when it is newer than the running version and has
// passed the offer checks and the signature check (none when it is not newer).
//
//   if (auto p = comprobacion_permitida(estado); !p) ...   // in the command, before the pool
//   auto consulta = version_comprobar(estado);              // on the blocking pool
#include "actualizaciones/estado_actualizador.h"
#include "actualizaciones/version_registro.h"
#include "comun/resultado.h"

namespace rk::actualizaciones {

inline constexpr const char* kTextoDescargaEnCurso = "Espera a que termine la descarga actual.";
inline constexpr const char* kTextoSinConexion =
    "No se pudo comprobar la versión. Revisa la conexión e inténtalo de nuevo.";
inline constexpr const char* kTextoInterrumpida = "Se interrumpió la comprobación";
inline constexpr const char* kTextoDemasiadoGrande = "Respuesta de versión demasiado grande";
inline constexpr const char* kTextoRespuestaInvalida = "El servidor no devolvió información de versión válida";
inline constexpr const char* kTextoVersionLarga = "La versión indicada no es válida.";
inline constexpr const char* kTextoVersionInvalida = "El servidor devolvió una versión inválida";

// Largest version reply read, and the longest version text.
inline constexpr std::size_t kRespuestaMaxima = 65536;
inline constexpr std::size_t kVersionMaxima = 64;

// Refused at once while a download runs (the check reads `descargando` once, here).
comun::Resultado<void> comprobacion_permitida(const EstadoActualizador& estado);

// The whole check; the first failure answers its text and leaves `comprobada` as it was.
comun::Resultado<ConsultaVersion> version_comprobar(EstadoActualizador& estado);

// The address of the version request.
std::string url_version();

}  // namespace rk::actualizaciones
