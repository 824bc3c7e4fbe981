#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "comun/descriptor.h"
#include "comun/resultado.h"
#include "shell/comandos.h"
#include "shell/contexto.h"
#include "shell/dialogos.h"
#include "shell/ventanas.h"

namespace rk::shell {

class Shell;

// A named extension of the shell; its setup runs at build time in registration order.
struct Plugin {
  std::string nombre;
  std::function<comun::Resultado<void>(Shell&)> preparar;
};

using OyenteVentana = std::function<void(VentanasAbiertas&, const std::string&, EventoVentana)>;
using GanchoInicio = std::function<comun::Resultado<void>(Shell&)>;

// A key pressed in a window, named as the page names it: the physical key's code with the
// modifiers held ("KeyC", "Ctrl+F9").
struct TeclaVentana {
  std::string combinacion;  // empty: a key the window names no code for (never a modifier)
  bool repetida = false;  // an automatic repeat of a held key (the X server's word: TeclasAbajo)
  // The window's page said its keys are text now (Shell::teclas_texto) and is still the page
  // that said so: not lost, not replaced by another load.
  bool texto = false;
  std::chrono::steady_clock::time_point cuando;
};

// The program's look at every key of a window before its page sees it. `tecla` answers true
// to keep the key from the page; a key whose first event it kept stays the window's, repeats and
// release included, until it is released. `pagina_ida` is told when the window's page is gone
// (its process lost, or another page loading in its place). Both run on the UI thread.
struct TeclasVentana {
  std::function<bool(Shell&, const std::string&, const TeclaVentana&)> tecla;
  std::function<void(Shell&, const std::string&)> pagina_ida;
};

// Lines of the program's own for the screen a window shows while its page is lost (the
// coins it keeps for the guest); asked each time that screen is drawn. UI thread.
using LineasEspera = std::function<std::vector<std::string>(Shell&, const std::string& ventana)>;

// Called on the UI thread every `cada` while the loop runs: a loop that stops turning stops
// calling it (the window's beat to the parent that watches it, comun/supervisor.h).
struct Pulso {
  std::function<void()> latir;
  std::chrono::milliseconds cada{1000};
};

// What a Constructor gathers and the built shell keeps.
struct PiezasShell {
  std::vector<Plugin> plugins;
  std::vector<OyenteVentana> oyentes;
  GanchoInicio gancho;
  ManejadorComandos manejador;
  TeclasVentana teclas_ventana;
  LineasEspera lineas_espera;
  std::unique_ptr<Dialogos> dialogos;  // none: the native ones
  // none: the desktop's. Shared with the thread that starts the handler, off the UI thread.
  std::shared_ptr<Abridor> abridor;
  // The listening ends of the channels on which another start asks for the window
  // (comun/instancia.h); none: no one can.
  std::vector<comun::Descriptor> canales_presentar;
  Pulso pulso;  // none: no beat
};

class Constructor {
 public:
  Constructor& plugin(Plugin p);
  Constructor& oyente_ventana(OyenteVentana o);
  Constructor& gancho_inicio(GanchoInicio g);
  Constructor& manejador_comandos(ManejadorComandos m);
  Constructor& teclas_ventana(TeclasVentana t);
  Constructor& lineas_espera(LineasEspera l);
  // While the loop runs, a caller on this listening socket (one more for each call) brings
  // "main" forward; it is closed when the loop ends (comun/instancia.h).
  Constructor& canal_presentar(comun::Descriptor escucha);
  Constructor& pulso(Pulso p);
  // Replace the native dialogs and the desktop opener (tests).
  Constructor& dialogos(std::unique_ptr<Dialogos> d);
  Constructor& abridor(std::unique_ptr<Abridor> a);
  // Builds the shell on the calling thread, which becomes the UI thread.
  comun::Resultado<std::unique_ptr<Shell>> construir(ContextoGenerado ctx);

 private:
  PiezasShell piezas_;
};

class Shell : public VentanasAbiertas {
 public:
  ~Shell() override;
  // Runs the event loop; returns its exit code.
  int ejecutar();
  // Asks the loop to end with this code. UI thread only.
  void salir(int codigo);
  // The same from any thread: posts the request to the loop. False when it cannot be
  // delivered because the loop is not running.
  bool pedir_salida(int codigo);

  const ContextoGenerado& contexto() const;
  bool es_ventana_simple(const std::string& etiqueta) override;
  bool pedir_cierre(const std::string& etiqueta) override;

  // Managed state keyed by type; the first registration of a type wins.
  template <class T>
  bool registrar_estado(std::shared_ptr<T> valor) {
    return registrar_estado_(typeid(T), std::move(valor));
  }
  template <class T>
  std::shared_ptr<T> estado() const {
    return std::static_pointer_cast<T>(estado_(typeid(T)));
  }

  // Events to the pages; callable from any thread.
  void emitir(const std::string& evento, const nlohmann::json& datos);
  void emitir_a(const std::string& ventana, const std::string& evento, const nlohmann::json& datos);

  // The progress channel a page passed as an argument ("__CHANNEL__:<id>"), or the shell's
  // error text for a malformed one. Messages go to the page of that window, in order.
  comun::Resultado<Canal> canal(const std::string& ventana, const nlohmann::json& valor, std::string_view clave,
                                std::string_view comando);

  // Full screen of a window (UI thread only); none / kTextoNoEsVentana when there is no such
  // window. A state just asked for reads as such until the window manager confirms it.
  std::optional<bool> ventana_en_pantalla_completa(const std::string& etiqueta) const;
  comun::Resultado<void> ventana_poner_pantalla_completa(const std::string& etiqueta, bool valor);

  // The page of that window says whether its keys are text now (an operator's text field has the
  // focus): the window's keys read so until the page says otherwise or is gone. UI thread only.
  void teclas_texto(const std::string& etiqueta, bool texto);

  // Draws that window's waiting screen again soon (a coin just kept, on disk); nothing when it
  // is not shown. Callable from any thread: the drawing is posted to the UI thread.
  void espera_refrescar(const std::string& etiqueta);

  // Opens a file with the desktop's default program for it, through the same opener as the
  // page's addresses; does not wait for the program. Callable from any thread.
  comun::Resultado<void> abrir_con_sistema(const std::string& ruta);

  struct Impl;

 private:
  friend class Constructor;
  explicit Shell(std::unique_ptr<Impl> impl);
  bool registrar_estado_(std::type_index tipo, std::shared_ptr<void> valor);
  std::shared_ptr<void> estado_(std::type_index tipo) const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rk::shell
