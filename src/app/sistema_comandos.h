#pragma once
// System integration: Wi-Fi (wifi_operacion, wifi_ajustes_sistema), power and quit
// (sistema_accion), why this run began (vuelta_leer) and what it takes up after a fall
// (reproductor_cola, reproductor_guardar, reproductor_leer), the window (ventana_pantalla_completa,
// dispositivo_kiosco) and the commands answered as not applicable on Linux
// (permisos_operacion, pantallas_inalambricas).
#include <vector>

#include "app/comando.h"

namespace rk::app {

std::vector<Comando> sistema_comandos(const Proveedores& proveedores);

inline constexpr const char* kTextoSinPanelRedes =
    "No se encontró un panel de configuración de redes. Instala NetworkManager o abre los ajustes de tu escritorio.";

// wifi_ajustes_sistema: starts the first network settings program found, detached; each try
// waits for its exec (up to comun::kLimiteArranque), so it is a blocking row, off the window's
// thread.
Contestacion wifi_ajustes_sistema();

// wifi_operacion: an unknown action is refused at once; the others run on the blocking pool.
PasoAsincrono wifi_operacion(const Argumentos& a, const shell::Llamada& llamada);

// sistema_accion: "cerrar" quits with code 0, "apagar" asks systemd to power off on the
// blocking pool; any other text is refused.
PasoAsincrono sistema_accion(const Argumentos& a, const shell::Llamada& llamada);

// vuelta_leer: null on a start of its own; after the program came back from a fault, to the
// first page that asks, {"minutos": 10, "pantalla": true, "recientes": 2, "senal": "SIGTRAP"}:
// the signal the last run died of, how many runs died so within the last `minutos` minutes
// (comun/supervisor.h), and whether the external screen was open (the page opens it again).
// Null to every later call.
Contestacion vuelta_leer(const Argumentos& a, const shell::Llamada& llamada);

// reproductor_cola {desde, quitar, antes, pistas, sigue}: a change of the player's queue (from
// `desde`, `quitar` tracks give way to `pistas`, the JSON text of an array of tracks, in a queue
// of `antes` tracks, or -1 to replace it whole; `sigue`: more parts of it come);
// reproductor_guardar {sesion}: the rest of its session ({indice, tiempo, sonando, solicitud,
// cobrada, retomadas}), sent after the queue it goes with; reproductor_leer: the whole session as
// the page takes it up, or null. Kept for a page that comes back, and on disk for a run that
// comes back after a fall; what is not a session the program makes is refused
// (app/sesion_guardada.h).
Contestacion reproductor_guardar(const Argumentos& a, const shell::Llamada& llamada);

}  // namespace rk::app
