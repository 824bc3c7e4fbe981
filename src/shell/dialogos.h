#pragma once
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "comun/resultado.h"

typedef struct _GtkWindow GtkWindow;

namespace rk::shell {

// Native dialogs, behind an interface so tests can answer them.
class Dialogos {
 public:
  virtual ~Dialogos() = default;
  // options: {title, directory, multiple, defaultPath, filters:[{name, extensions}]};
  // answers a path, a list of paths, or null when cancelled.
  virtual void abrir(GtkWindow* padre, const nlohmann::json& opciones,
                     std::function<void(nlohmann::json)> listo) = 0;
  // answers a path or null.
  virtual void guardar(GtkWindow* padre, const nlohmann::json& opciones,
                       std::function<void(nlohmann::json)> listo) = 0;
  // botones: "Ok" or "OkCancel"; answers "Ok" or "Cancel".
  virtual void mensaje(GtkWindow* padre, const std::string& texto, const std::string& titulo,
                       const std::string& botones, std::function<void(std::string)> listo) = 0;
};

std::unique_ptr<Dialogos> dialogos_gtk();

// A notice for a program that builds no shell (a start that opened no jukebox): the text in
// large letters and one "Aceptar" button. It never takes the keyboard from a jukebox that runs
// (no focus, modal to nothing, not kept above a window in full screen); it closes by that button,
// by the window manager's close, or after `limite`. False when no display could be opened.
bool aviso_sin_shell(const std::string& titulo, const std::string& texto, const std::string& detalle,
                     std::chrono::seconds limite);

// Hands an address to the desktop's default handler; fails when it could not be started.
// Starting a program waits (on the disk, at worst up to the runner's limit): never called on
// the UI thread.
class Abridor {
 public:
  virtual ~Abridor() = default;
  virtual comun::Resultado<void> abrir(const std::string& url) = 0;
};

std::unique_ptr<Abridor> abridor_escritorio();

}  // namespace rk::shell
