#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "actualizaciones/estado_actualizador.h"
#include "app/monedas_guardadas.h"
#include "app/pulsaciones_cedidas.h"
#include "app/sesion_guardada.h"
#include "catalogo/catalogo_compacto.h"
#include "comun/ajustes_vivos.h"
#include "comun/supervisor.h"
#include "ondal/pedidos_entregados.h"


namespace rk::app {

// The updater state (actualizaciones/), the other state the registry holds.
using actualizaciones::EstadoActualizador;

// A file the start-up step found but could not use: moved aside before a fresh one was
// written over it (comun/archivo_apartar.h; "ajustes.json", "equipo.json", "descargas.json"
// or "pedidos.json"), or one that cannot be saved where it is ("pedidos.json" with a folder in
// its place): no copy, and the system's reason.
struct ArchivoApartado {
  std::string archivo;
  std::filesystem::path copia;
  std::string error;
};

// The application state handed to every command that takes `estado`. The settings (the
// base: ruta_ajustes, cerrojo_ajustes, ajustes) and the cached catalogue have a lock each;
// no command holds both.
struct EstadoApp : comun::AjustesVivos {
  std::filesystem::path carpeta_cache;
  // Set by the start-up step before the state is shared, then only read: no lock.
  std::vector<ArchivoApartado> apartados;
  // This run began because the last one died of a fault (comun/supervisor.h): told on the first
  // screen. Set like `apartados`.
  std::optional<comun::Vuelta> vuelta;
  // vuelta_leer told it already: the first page after the fall says it, a later one does not.
  std::atomic<bool> vuelta_dicha{false};
  // What a run that comes back after a fall takes up: the player's session and the windows
  // (sesion.json beside the settings; a lock of its own). Made before the window, which it
  // follows from the start.
  std::shared_ptr<SesionGuardada> sesion = std::make_shared<SesionGuardada>();

  // Told of the new music folders by a save that changes them, in the save's turn (under
  // cerrojo_archivo, not cerrojo_ajustes): the media server serves only files inside them.
  std::function<void(const std::vector<std::string>&)> al_cambiar_carpetas;

  std::mutex cerrojo_catalogo;
  // The last local scan, or none.
  catalogo::CatalogoGuardado catalogo;
  // Bumped, under cerrojo_catalogo, each time the music folders change. A scan reads it
  // before it reads the folders and stores its result only if it is still the same, so an
  // older scan can never become the cached catalogue.
  std::uint64_t generacion_carpetas = 0;

  // Guests' requests played here whose end the server has not yet taken (pedidos.json beside
  // the settings; a lock of its own, never taken with another).
  ondal::PedidosEntregados pedidos;

  // The coin acceptors' signals from their key until a page confirms them (monedas.json beside
  // the settings; a lock of its own).
  MonedasGuardadas monedas;
  // How long one send of a coin waits for the server. A coin that meets no answer stays kept
  // and goes again with the same id, so the guest hears of it in seconds, not after the
  // client's minutes. Set before the state is shared; tests shorten it.
  std::chrono::milliseconds tiempo_moneda{15000};
  // The coin-key presses the main window let its page take as text, which the page may hand
  // back (a lock of its own).
  PulsacionesCedidas cedidas;
};

}  // namespace rk::app
