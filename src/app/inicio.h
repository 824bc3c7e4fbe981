#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/directorios.h"
#include "actualizaciones/estado_actualizador.h"
#include "app/estados.h"
#include "comun/desvios_red.h"
#include "equipo/estado_equipo.h"
#include "equipo/identidad.h"

namespace rk::shell {
class Shell;
}

namespace rk::app {

// Where each piece the start-up step makes goes, in the order it is made.
struct DestinosInicio {
  std::function<void(std::shared_ptr<actualizaciones::EstadoActualizador>)> actualizador;
  std::function<void(const std::filesystem::path&)> carpeta_audio;
  std::function<void(std::shared_ptr<equipo::EstadoEquipo>)> equipo;
  std::function<void(std::shared_ptr<EstadoApp>)> app;
};

struct OpcionesInicio {
  EntornoDirectorios entorno;
  actualizaciones::OpcionesActualizador actualizador;  // the shipped program's: the defaults
  equipo::OrigenesIdentidad identidad;
  shell::Shell* shell = nullptr;
  DestinosInicio destinos;
  // Why this run began, when the last one died of a fault (comun::supervisor_vuelta).
  std::optional<comun::Vuelta> vuelta;
  MonedasGuardadas::Reintentos reintentos_monedas;
  // The session the program opened before its window (SesionGuardada::abrir); none: the step
  // opens one beside the settings, taken up when `vuelta` is set.
  std::shared_ptr<SesionGuardada> sesion;
};

// What one start made; tests look at it, the program hands it to the registry and globals.
struct Preparacion {
  std::shared_ptr<actualizaciones::EstadoActualizador> actualizador;
  Directorios directorios;
  std::optional<std::filesystem::path> carpeta_audio;
  std::shared_ptr<equipo::EstadoEquipo> equipo;
  std::shared_ptr<EstadoApp> app;
};

// The whole step with its inputs given. Never fails: every failure has a fixed fallback.
Preparacion inicio_ejecutar(const OpcionesInicio& opciones);

// The files of the settings folder that the start reads (settings, identity, kept coins, session,
// delivered requests) and that are there but may not be read by this user: another user's, or
// closed to this one. A start that finds one opens no jukebox and touches nothing, so what they
// hold is not lost to fresh files written over them.
std::vector<std::filesystem::path> inicio_archivos_vedados(const std::filesystem::path& config);

// Removes the temporary files that writes killed mid-way left in the configuration folder
// (and its image folders), the cache folder and the folders of covers; failures ignored.
void restos_barrer(const Directorios& directorios);

// Removes, without descending, every entry of the folder whose name has the extension
// "part" (after the last '.', which is not the first character), as a file; failures ignored.
void partes_barrer(const std::filesystem::path& carpeta);

// Reads ajustes.json; the built-in settings when it is absent, unreadable, not UTF-8 or
// not a settings record. A file that is there but cannot be used is moved aside (its copy
// is added to `apartados`), so the first save cannot destroy what it held.
comun::Ajustes ajustes_cargar(const std::filesystem::path& ruta, std::vector<ArchivoApartado>& apartados);

// Start-up step: runs once on the loop's first turn, after "main" exists and before any
// command is served. Registers the updater and application states and the cover service
// (whose requests take `servicios`: none for the shipped program) with the shell and fixes
// the audio folder and the device identity for the process. The updater's requests take
// `servicios` too and check offers with `clave_firma` (empty: the build's publisher key).
// A coin the server did not answer is sent again, and a list of coins that could not be
// written is written again, after `reintentos_monedas`. `sesion`: the one
// opened before the window (OpcionesInicio::sesion). Never fails.
comun::Resultado<void> aplicacion_preparar(shell::Shell& shell, const comun::DesviosRed& servicios = {},
                                           const std::string& clave_firma = {},
                                           const MonedasGuardadas::Reintentos& reintentos_monedas = {},
                                           std::shared_ptr<SesionGuardada> sesion = {});

}  // namespace rk::app
