#pragma once
// The verified download of the accepted offer into <cache>/actualizaciones: the offer and its
// signature are checked again on a fresh copy, the package is fetched from the address as the
// offer check wrote it, bounded in size, hashed while it streams into a 0600 partial file,
// and moved over the final name only after its size and digest matched; then it becomes
// `descargada`.
//
//   if (auto r = descarga_reservar(estado); !r) ...          // in the command, before the pool
//   auto r = actualizacion_descargar(estado, canal);           // on the blocking pool
//   estado.descargando.exchange(false);                       // whatever the outcome
#include <filesystem>

#include "actualizaciones/estado_actualizador.h"
#include "comun/progreso.h"
#include "comun/resultado.h"

namespace rk::actualizaciones {

inline constexpr const char* kTextoDescargaOcupada = "Ya hay una descarga en curso.";
inline constexpr const char* kTextoSinOferta = "Primero comprueba si hay una nueva versión.";
inline constexpr const char* kTextoSinCarpeta = "No se encontró la carpeta de descarga";
inline constexpr const char* kTextoCarpetaNoPreparada = "No se pudo preparar la descarga";
inline constexpr const char* kTextoDescargaSinConexion =
    "No se pudo descargar el instalador. Revisa la conexión y vuelve a intentar.";
inline constexpr const char* kTextoIncompleto = "El servidor no devolvió el instalador completo.";
inline constexpr const char* kTextoParcialNoCreado = "No se pudo crear el archivo de actualización";
inline constexpr const char* kTextoParcialNoProtegido = "No se pudo proteger la descarga";
inline constexpr const char* kTextoCancelada = "Descarga cancelada.";
inline constexpr const char* kTextoEscrituraFallida = "No se pudo guardar la actualización. Revisa el espacio disponible.";
inline constexpr const char* kTextoSinFsync = "No se pudo terminar de guardar la descarga";
inline constexpr const char* kTextoNoSustituida = "No se pudo sustituir la descarga anterior";
inline constexpr const char* kTextoNoFinalizada = "No se pudo finalizar la descarga";

inline constexpr const char* kFaseDescarga = "Descargando actualización";

// The try-lock: sets `descargando` (refused when it was set already) and clears `cancelar`.
comun::Resultado<void> descarga_reservar(EstadoActualizador& estado);

// The blocking body. Leaves `descargando` to the caller; the partial file never outlives a
// failure.
comun::Resultado<void> actualizacion_descargar(EstadoActualizador& estado, const comun::CanalProgreso& canal);

// "RukCantarel-{version}.deb" or ".AppImage" in `carpeta`, and its partial name (".part").
std::filesystem::path descarga_ruta_final(const std::filesystem::path& carpeta, const Version& oferta);
std::filesystem::path descarga_ruta_parcial(const std::filesystem::path& final_);

}  // namespace rk::actualizaciones
