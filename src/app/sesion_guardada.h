#pragma once
// What a run that comes back after a fall takes up (comun/supervisor.h): the player's session
// as the main window's page last sent it (reproductor_guardar: the queue, the current track and
// its position, whether it plays, its request id and whether it was charged, how many times it
// was resumed) and the windows as they were (the main window in full screen, the external
// screen open). It lives in sesion.json beside the settings, written off the window's thread
// as it changes (comun/archivo_vigente.h), so the window's death cannot take it.
//
// A lost page reads it back from memory (reproductor_leer) in any run. A start of the
// program's own (a normal close before it, or the operator quit) takes up nothing: the file an
// earlier run left is removed at once, before a page can ask. Only a run that comes back after
// a fall reads it, before its window is made, so the window is full screen from its first frame.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "comun/archivo_vigente.h"
#include "shell/ventanas.h"

namespace rk::app {

inline constexpr const char* kArchivoSesion = "sesion.json";

class SesionGuardada {
 public:
  struct Ventanas {
    bool pantalla_completa = false;  // of the window "main"
    bool pantalla = false;           // the window "pantalla" is open

    bool operator==(const Ventanas&) const = default;
  };
  using Ejecutor = comun::ArchivoVigente::Ejecutor;

  // Empty: the program's blocking pool writes the file.
  explicit SesionGuardada(Ejecutor ejecutor = {});

  // `retomar`: this run comes back after a fall and takes up what the file holds (a file that
  // does not read is nothing). Otherwise it starts empty and removes what an earlier run left.
  // Waits on the disk: before the window exists.
  void abrir(const std::filesystem::path& ruta, bool retomar);

  // The windows as the run that fell left them (all off on a start of the program's own).
  Ventanas ventanas_previas() const;

  // The player's session as last put (the page's object), or null for none.
  nlohmann::json reproductor() const;
  void reproductor_poner(nlohmann::json sesion);

  void pantalla_completa_poner(bool valor);
  void pantalla_poner(bool abierta);

  // Until the file holds what was last put (tests).
  bool asentar(std::chrono::milliseconds limite);

 private:
  void guardar_locked();

  Ejecutor ejecutor_;
  mutable std::mutex m_;
  std::unique_ptr<comun::ArchivoVigente> archivo_;
  nlohmann::json reproductor_;
  Ventanas ventanas_;
  Ventanas previas_;
};

// A window event, as the windows' state above follows it (the shell's listener).
void sesion_ventana_atender(SesionGuardada& sesion, const std::string& etiqueta, shell::EventoVentana evento);

}  // namespace rk::app
