#pragma once
// Internals of the shell shared by its own source files; nothing outside src/shell uses it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "shell/dialogos.h"
#include "shell/recuperacion_pagina.h"
#include "shell/shell.h"
#include "shell/sobres_en_partes.h"
#include "shell/teclas_ventana.h"

namespace rk::shell {

struct VentanaNativa {
  Shell::Impl* impl = nullptr;  // the shell that made the window
  std::string etiqueta;
  GtkWindow* ventana = nullptr;
  WebKitWebView* vista = nullptr;
  std::string clave;   // bridge key of this view's top frame
  std::string pagina;  // the address first loaded, for a page lost before it committed
  // Full screen as last asked of the window manager, until it confirms that state: the
  // manager answers later, and a second toggle must see what the first one asked for.
  std::optional<bool> pantalla_completa_pedida;

  // The page's course from a loss (or the first load) until it shows: where it is, the pending
  // reload, the limit of the step under way, a failed load waiting to be counted (after the
  // loss of the process, if that is what failed it), and the script that tells the page it
  // comes back from a loss (kept until that page has loaded).
  RecuperacionPagina recuperacion;
  guint recarga = 0;
  guint limite_carga = 0;
  guint fallo_carga = 0;
  std::string fallo_texto;
  WebKitUserScript* guion_recuperacion = nullptr;
  // What the page last said of its keys (TeclaVentana::texto), until it is gone; and the keys
  // held down now, each the window's or the page's.
  bool teclas_texto = false;
  TeclasAbajo teclas_abajo;
  MomentoTecla momento_tecla;
  // The waiting screen over the view (pantalla_espera.h), shown from a loss until the page
  // that comes back has loaded: the reload's time while it is pending, the tick that redraws
  // it each second, and what it shows now (when the page comes back, then the program's lines).
  GtkWidget* espera = nullptr;
  std::optional<RecuperacionPagina::Reloj::time_point> recarga_en;
  guint espera_tic = 0;
  std::vector<std::string> espera_textos;

  VentanaNativa(Shell::Impl* i, std::string e, GtkWindow* w, WebKitWebView* v, std::string c, std::string p)
      : impl(i), etiqueta(std::move(e)), ventana(w), vista(v), clave(std::move(c)), pagina(std::move(p)) {}
  VentanaNativa(const VentanaNativa&) = delete;
  VentanaNativa& operator=(const VentanaNativa&) = delete;
  ~VentanaNativa();
};

// The record of the window that holds this widget (the window itself, or anything inside it),
// or none once the window is being destroyed. The record is tied to its window with
// ventana_atar and untied with ventana_desatar.
inline constexpr const char* kDatoVentana = "rk-ventana";
inline VentanaNativa* ventana_de_widget(GtkWidget* w) {
  GtkWidget* top = gtk_widget_get_toplevel(w);
  if (!GTK_IS_WINDOW(top)) return nullptr;
  return static_cast<VentanaNativa*>(g_object_get_data(G_OBJECT(top), kDatoVentana));
}
inline void ventana_atar(VentanaNativa& v) { g_object_set_data(G_OBJECT(v.ventana), kDatoVentana, &v); }
inline void ventana_desatar(VentanaNativa& v) { g_object_set_data(G_OBJECT(v.ventana), kDatoVentana, nullptr); }

// Listens for the loss of the view's web process (every reason) and for loads that fail or
// hang on their way to bring the page back, and loads its page again.
void recuperacion_conectar(VentanaNativa& v);
// The window's first load of its page, on the same course as a reload. With `hasta` (a window
// that comes back after a fall) the waiting screen shows from the start, counts down to that
// moment, and goes once the page has loaded.
void pagina_cargar(VentanaNativa& v, std::optional<RecuperacionPagina::Reloj::time_point> hasta);

// The view in an overlay that holds the window's waiting screen, hidden: the widget to put in
// the window. The view stays mapped below the screen, so the page loading again there is not
// held back as a hidden one; nothing of the screen ever takes the focus.
GtkWidget* espera_crear(VentanaNativa& v);
// Shows the waiting screen (the page is lost; recarga_en set when a reload is pending), or
// redraws the one shown; draws it again now when shown; takes it away. One log line when it
// shows and when it goes.
void espera_mostrar(VentanaNativa& v);
void espera_actualizar(VentanaNativa& v);
void espera_quitar(VentanaNativa& v);

// The window's keys, seen by the program before the page (TeclasVentana): connected once. The
// page is gone (lost, or another load in its place): what it said of its keys no longer holds.
void teclas_conectar(VentanaNativa& v);
void teclas_pagina_ida(VentanaNativa& v);

// Another start asking for the window (comun/instancia.h), while it is read: one per caller.
struct LlamadaPresentar {
  Shell::Impl* impl = nullptr;
  comun::Descriptor fd;
  std::string leido;
  guint lectura = 0;  // its reads
  guint limite = 0;   // hangs up on a caller that says nothing in time
};

struct Shell::Impl : PiezasShell {
  ContextoGenerado ctx;
  mutable std::mutex estados_m;
  std::map<std::type_index, std::shared_ptr<void>> estados;
  GtkApplication* app = nullptr;
  WebKitWebContext* web = nullptr;
  std::map<std::string, VentanaNativa*> ventanas;
  bool automatizado = false;
  bool con_gpu = true;
  bool iniciado = false;
  std::atomic<bool> en_marcha{false};  // the event loop is running
  std::optional<int> codigo_salida;
  Shell* dueno = nullptr;
  SobresEnPartes sobres_en_partes;  // UI thread only
  // The watches on canales_presentar and their callers being read; UI thread only.
  std::vector<guint> presentar_fuentes;
  std::vector<std::unique_ptr<LlamadaPresentar>> presentar_llamadas;

  std::string origen() const { return ctx.esquema + "://" + ctx.origen_host; }
  void notificar(const std::string& etiqueta, EventoVentana ev) {
    for (auto& o : oyentes) o(*dueno, etiqueta, ev);
  }
  VentanaNativa* crear_ventana(const ConfigVentana& cfg);
  VentanaNativa* buscar(const std::string& etiqueta) {
    auto it = ventanas.find(etiqueta);
    return it == ventanas.end() ? nullptr : it->second;
  }
  // Full screen of a window: the state last asked for while the window manager has not
  // confirmed it, else the window's own. UI thread only.
  static bool pantalla_completa_leer(const VentanaNativa& v);
  static void pantalla_completa_poner(VentanaNativa& v, bool valor);
  // Runs a script in one view, or in every view when etiqueta is empty. UI thread only.
  void evaluar(const std::string& etiqueta, const std::string& script);
  void atender_mensaje(VentanaNativa& v, const std::string& texto, Respuesta respuesta);
  // A page asking for a part of a big answer (kComandoParte): answered here, with the part
  // or an error envelope. False for any other message.
  bool atender_parte(VentanaNativa& v, const std::string& texto, JSCContext* js, WebKitScriptMessageReply* reply);
};

// Another start of the program asks for the window: "main" comes forward. The channel is
// watched while the loop runs and closed when it ends, so a start during this program's exit
// is refused at once and waits for the folder instead.
void presentar_escuchar(Shell::Impl& impl);
void presentar_dejar(Shell::Impl& impl);

// Shell commands ("plugin:<name>|<command>"), already checked against the grants.
// False when the command is not one the shell implements.
bool plugin_atender(Shell::Impl& impl, VentanaNativa& llamante, const std::string& comando,
                    const nlohmann::json& args, const Respuesta& respuesta);

}  // namespace rk::shell
