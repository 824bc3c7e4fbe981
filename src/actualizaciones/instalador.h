#pragma once
// The installer start: the package of the last successful download is read and hashed again
// (a file changed after its download is never started), then an AppImage is made executable
// and started as a program of its own, and any other package is handed to the desktop's
// opener. The jukebox keeps running; nothing of the started program is followed.
//
//   auto lista = descarga_lista_copiar(estado);          // in the command, before the pool
//   auto r = instalador_abrir(*lista, abrir_con_sistema); // on the blocking pool
#include <functional>
#include <string>

#include "actualizaciones/estado_actualizador.h"
#include "comun/resultado.h"

namespace rk::actualizaciones {

inline constexpr const char* kTextoSinDescarga = "Primero descarga la actualización.";
inline constexpr const char* kTextoDescargaNoDisponible = "La descarga ya no está disponible";
inline constexpr const char* kTextoAppImageNoHabilitada = "No se pudo habilitar la actualización AppImage";
inline constexpr const char* kTextoAppImageNoAbierta = "No se pudo abrir la aplicación AppImage actualizada";
inline constexpr const char* kTextoInstaladorNoAbierto = "No se pudo abrir el instalador del sistema";

// Opens a file with the desktop's default program for it; fails when none could be started.
using AbrirConSistema = std::function<comun::Resultado<void>(const std::string& ruta)>;

// A copy of `descargada`, or kTextoSinDescarga.
comun::Resultado<DescargaLista> descarga_lista_copiar(EstadoActualizador& estado);

// The blocking body. Leaves the file where it is whatever happens.
comun::Resultado<void> instalador_abrir(const DescargaLista& descarga, const AbrirConSistema& abrir_con_sistema);

}  // namespace rk::actualizaciones
