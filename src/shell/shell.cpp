/*
 * Runs the application. Constructor collects the pieces and construir makes a Shell of them;
 * ejecutar enters the GTK loop, whose activation creates the configured windows. The signals of
 * each window and its view become window events. A page message goes from al_recibir_mensaje to
 * atender_mensaje and on to a plugin or the application's handler, and its answer goes back
 * through en_hilo_ui. The `ventanas` map is used without a lock and so belongs to the window's
 * thread, while the state map has a mutex.
 */
#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "comun/fatal.h"
#include "comun/hilo_ventana.h"
#include "shell/aceleracion.h"
#include "shell/memoria_js.h"
#include "shell/acceso.h"
#include "shell/esquema.h"
#include "shell/puente.h"
#include "shell/scripts_pagina.h"
#include "shell/shell_interno.h"

namespace rk::shell {

namespace {

using comun::fatal;

// Lets a navigation pass only within the program's origin or to the two blank pages. The origin
// has to match whole or be followed by a slash, so a longer host name that begins with the same
// text doesn't count.
gboolean al_decidir_politica(WebKitWebView*, WebKitPolicyDecision* decision,
                             WebKitPolicyDecisionType tipo, gpointer datos) {
  auto* impl = static_cast<Shell::Impl*>(datos);
  // A response decision is not the navigation type cast below, so it has to leave first. FALSE
  // leaves the choice to WebKit's default handling.
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* accion = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(accion);
  std::string uri = webkit_uri_request_get_uri(req);
  // The view only ever shows the program's own pages: a dropped file or an outside link
  // must never take the window away from the interface.
  bool propio = uri.rfind(impl->origen() + "/", 0) == 0 || uri == impl->origen();
  bool vacio = uri == "about:blank" || uri == "about:srcdoc";
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !(propio || vacio)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// CierrePedido is a notice, not a question: the FALSE below lets GTK destroy the window, which
// leads to al_destruir.
gboolean al_pedir_cierre(GtkWidget* w, GdkEvent*, gpointer) {
  if (VentanaNativa* v = ventana_de_widget(w)) v->impl->notificar(v->etiqueta, EventoVentana::CierrePedido);
  return FALSE;  // closing always proceeds
}

// Ends the life of the VentanaNativa that crear_ventana allocated; the map holds plain pointers
// and frees nothing itself.
void al_destruir(GtkWidget* w, gpointer) {
  VentanaNativa* v = ventana_de_widget(w);
  if (!v) return;
  ventana_desatar(*v);
  // The shell pointer and the label are copied out because v is deleted before the notice.
  // Listeners hear Destruida once the window has left the map, so the label no longer finds it.
  Shell::Impl* impl = v->impl;
  std::string etiqueta = v->etiqueta;
  impl->ventanas.erase(etiqueta);
  delete v;
  impl->notificar(etiqueta, EventoVentana::Destruida);
}

// GTK sends the same event for moves and resizes, so the last position is kept on the widget to
// tell them apart. Going from 0,0 to 100,50 gives Movida and Redimensionada; another event at
// 100,50 gives just Redimensionada, even if the size is the same. Missing data reads as 0, so a
// first event at 0,0 is no move.
gboolean al_configurar(GtkWidget* w, GdkEventConfigure* ev, gpointer) {
  VentanaNativa* v = ventana_de_widget(w);
  if (!v) return FALSE;
  Shell::Impl* impl = v->impl;
  int ax = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "rk-x"));
  int ay = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "rk-y"));
  if (ev->x != ax || ev->y != ay) impl->notificar(v->etiqueta, EventoVentana::Movida);
  impl->notificar(v->etiqueta, EventoVentana::Redimensionada);
  g_object_set_data(G_OBJECT(w), "rk-x", GINT_TO_POINTER(ev->x));
  g_object_set_data(G_OBJECT(w), "rk-y", GINT_TO_POINTER(ev->y));
  return FALSE;
}

gboolean al_cambiar_estado(GtkWidget* w, GdkEventWindowState* ev, gpointer) {
  VentanaNativa* v = ventana_de_widget(w);
  // These events also come for maximizing, focus and other state bits; only a change of the
  // full-screen bit matters here.
  if (!v || !(ev->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
  bool ahora = ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  // Once the requested state is reached, pantalla_completa_leer can go back to the real one. An
  // empty optional equals neither true nor false, so without a request nothing happens, and a
  // report of the opposite state leaves the request pending.
  if (v->pantalla_completa_pedida == ahora) v->pantalla_completa_pedida.reset();
  v->impl->notificar(v->etiqueta,
                     ahora ? EventoVentana::PantallaCompletaPuesta : EventoVentana::PantallaCompletaQuitada);
  return FALSE;
}

// After the window's first frame is drawn: once.
gboolean al_dibujar_primero(GtkWidget* w, cairo_t*, gpointer) {
  // The draw signal comes with each repaint, so without this Mostrada would be sent again and
  // again.
  g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(al_dibujar_primero), nullptr);
  if (VentanaNativa* v = ventana_de_widget(w)) v->impl->notificar(v->etiqueta, EventoVentana::Mostrada);
  return FALSE;
}

// Connected to both focus-in and focus-out, so the event says that the focus changed but not which
// way.
gboolean al_foco(GtkWidget* w, GdkEvent*, gpointer) {
  if (VentanaNativa* v = ventana_de_widget(w)) v->impl->notificar(v->etiqueta, EventoVentana::FocoCambiado);
  return FALSE;
}

// WebKit sends this signal when the page's script closes its window. Destroying the window
// directly skips delete-event, so CierrePedido is not sent on this path. A view outside any window
// is its own top level, hence the type check.
void al_cerrar_vista(WebKitWebView* vista, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(vista));
  if (GTK_IS_WINDOW(top)) gtk_widget_destroy(top);
}

// An automation session gets the view of the existing "main" window instead of a new one, or null
// when that window isn't open.
WebKitWebView* al_crear_vista_automatizada(WebKitAutomationSession*, gpointer datos) {
  auto* impl = static_cast<Shell::Impl*>(datos);
  auto it = impl->ventanas.find("main");
  return it == impl->ventanas.end() ? nullptr : it->second->vista;
}

void al_iniciar_automatizacion(WebKitWebContext*, WebKitAutomationSession* sesion, gpointer datos) {
  auto* impl = static_cast<Shell::Impl*>(datos);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, impl->ctx.nombre.c_str());
  webkit_application_info_set_version(info, 1, 2, 1);
  webkit_automation_session_set_application_info(sesion, info);
  webkit_application_info_unref(info);
  g_signal_connect(sesion, "create-web-view", G_CALLBACK(al_crear_vista_automatizada), impl);
}

// Hands a whole envelope to the page as the text of a refusal; the page reads the envelope
// from the Error's message. No JavaScript value is made for it on this side, so an answer
// needs nothing of the script context the call came in: WebKit drops that context after some
// seconds without messages, and a reply built in it (or a reference to it kept across the
// wait) tore the JavaScript engine down when a command answered late. It is also the cheapest
// way across: WebKit copies the text once into its own string.
void responder_sobre(WebKitScriptMessageReply* reply, const std::string& sobre) {
  // An envelope that fails the check is replaced by an error envelope, so the page's call still
  // ends.
  if (!puente_sobre_como_rechazo(sobre)) {
    webkit_script_message_reply_return_error_message(reply, puente_sobre_error(kTextoParteAusente).c_str());
    return;
  }
  webkit_script_message_reply_return_error_message(reply, sobre.c_str());
}

// Turns the page's message into JSON text and leaves the answer to whoever handles it. TRUE tells
// WebKit that the reply is dealt with here, be it now or later, which is why a reference to it is
// taken before the handler is called.
gboolean al_recibir_mensaje(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* reply,
                            gpointer datos) {
  auto* v = static_cast<VentanaNativa*>(datos);
  Shell::Impl* impl = v->impl;
  gchar* texto = jsc_value_to_json(valor, 0);
  std::string crudo = texto ? texto : "";
  g_free(texto);
  // A plain text search comes first, so ordinary messages are not parsed twice. The text may
  // merely mention the command; atender_parte then returns false and the message takes the usual
  // way.
  if (crudo.find(kComandoParte) != std::string::npos &&
      impl->atender_parte(*v, crudo, jsc_value_get_context(valor), reply))
    return TRUE;
  // Only the reply is kept until the answer: never the message's value or its context.
  webkit_script_message_reply_ref(reply);
  // The label is copied instead of the window pointer, as the window may be gone before a slow
  // command answers. The closure drops the reference taken above, so it has to run once per
  // message: a second run would release the reply twice, and none would leak it.
  auto contestar = [reply, impl, etiqueta = v->etiqueta](std::shared_ptr<const SobreTexto> sobre) {
    en_hilo_ui([reply, impl, etiqueta, sobre] {
      if (sobre->cortes.size() > 1) {
        // In parts: the page asks for the rest as soon as this one arrives.
        const std::uint64_t id = impl->sobres_en_partes.guardar(etiqueta, sobre, std::chrono::steady_clock::now());
        // Part 0 travels with a header that carries the id; later requests bring that id and an
        // index to atender_parte.
        const std::string primera = puente_parte(*sobre, 0, puente_cabecera_partes(id, *sobre));
        webkit_script_message_reply_return_error_message(reply, primera.c_str());
      } else {
        responder_sobre(reply, puente_parte(*sobre, 0));
      }
      webkit_script_message_reply_unref(reply);
    });
  };
  // There are two ways to answer: with a json value, refusal included, or with a success already
  // written as JSON text, which spares building a value tree for it. Only the second may be split
  // into several parts by its own function; the first passes no cuts.
  Respuesta respuesta(
      [contestar](bool ok, nlohmann::json valor) {
        std::string sobre = ok ? puente_sobre_ok(valor) : puente_sobre_rechazo(valor);
        contestar(std::make_shared<const SobreTexto>(puente_sobre_partir({}, std::move(sobre), {})));
      },
      [contestar](std::string valor_json) {
        contestar(std::make_shared<const SobreTexto>(puente_sobre_ok_partir(std::move(valor_json))));
      });
  impl->atender_mensaje(*v, crudo, respuesta);
  return TRUE;
}

void al_activar(GtkApplication*, gpointer datos) {
  auto* impl = static_cast<Shell::Impl*>(datos);
  // GApplication can activate more than once, but the windows and the start hook belong to the
  // first time.
  if (impl->iniciado) return;
  impl->iniciado = true;
  for (const auto& cfg : impl->ctx.ventanas) {
    if (!impl->crear_ventana(cfg)) fatal("Failed to setup app: no se pudo crear la ventana " + cfg.etiqueta);
  }
  // Runs after the configured windows exist, so the hook can already reach them by label.
  if (impl->gancho) {
    if (auto hecho = impl->gancho(*impl->dueno); !hecho) fatal("Failed to setup app: " + hecho.error());
  }
}

}  // namespace

// Builds the view, the window and their record, connects the signals, starts the load and only
// then shows the window. Null means that the label is already in use. The returned pointer is not
// the caller's to free: al_destruir deletes it with the window.
VentanaNativa* Shell::Impl::crear_ventana(const ConfigVentana& cfg) {
  if (ventanas.count(cfg.etiqueta)) return nullptr;
  WebKitWebsitePolicies* politicas =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  WebKitUserContentManager* contenido = webkit_user_content_manager_new();
  // WebKit accepts these four properties only at construction, so they can't be set afterwards as
  // the settings below are.
  auto* vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                             "user-content-manager", contenido, "website-policies",
                                             politicas, "is-controlled-by-automation",
                                             automatizado, nullptr));
  // The view holds its own reference by now.
  g_object_unref(politicas);
  WebKitSettings* ajustes = webkit_web_view_get_settings(vista);
  if (!cfg.agente_usuario.empty()) webkit_settings_set_user_agent(ajustes, cfg.agente_usuario.c_str());
  // Together with the autoplay policy above, this lets sound start without a click or a key.
  webkit_settings_set_media_playback_requires_user_gesture(ajustes, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(ajustes, FALSE);
  // The page's console reaches the program's log, its standard error (whatever the setting's
  // name says): the exact text of a failure that a guest's screen words for the guest stays
  // there for the operator.
  webkit_settings_set_enable_write_console_messages_to_stdout(ajustes, TRUE);
  // Without a GPU, GL would be emulated in software: slower than the CPU renderer, and a
  // new installation would compile shaders for a second before the first paint.
  if (!con_gpu) webkit_settings_set_hardware_acceleration_policy(ajustes, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (cfg.color_fondo) {
    GdkRGBA rgba;
    // A colour that GDK can't parse is passed over, and the view keeps its default background.
    if (gdk_rgba_parse(&rgba, cfg.color_fondo->c_str())) webkit_web_view_set_background_color(vista, &rgba);
  }

  GtkWidget* w = gtk_application_window_new(app);
  GtkWindow* win = GTK_WINDOW(w);
  gtk_window_set_title(win, cfg.titulo.c_str());
  gtk_window_set_default_size(win, cfg.ancho, cfg.alto);
  if (cfg.min_ancho > 0 || cfg.min_alto > 0) {
    GdkGeometry geo{};
    geo.min_width = cfg.min_ancho;
    geo.min_height = cfg.min_alto;
    gtk_window_set_geometry_hints(win, nullptr, &geo, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(win, cfg.redimensionable);
  gtk_window_set_decorated(win, cfg.decoraciones);
  // "No focus" is about the moment it appears: the window must not take the focus from the
  // one the operator is using, yet it can still be clicked and take keys later (Escape).
  gtk_window_set_focus_on_map(win, cfg.foco);
  // A position needs both coordinates; with only one of them it is ignored and `centrada` decides.
  if (cfg.x && cfg.y) {
    gtk_window_move(win, *cfg.x, *cfg.y);
  } else if (cfg.centrada) {
    gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  }
  std::string pagina = cfg.pagina;
  // Makes "/cola.html" and "cola.html" lead to the same address. An empty page gives the origin
  // followed by a slash.
  if (!pagina.empty() && pagina.front() == '/') pagina.erase(0, 1);
  pagina = origen() + "/" + pagina;
  // Each window gets a random key of its own. The start script hands it to the page, which returns
  // it with each message, and puente_mensaje_leer receives the window's copy to read that message
  // against.
  gchar* clave = g_uuid_string_random();
  auto* v = new VentanaNativa(this, cfg.etiqueta, win, vista, clave, pagina);
  g_free(clave);
  gtk_container_add(GTK_CONTAINER(w), espera_crear(*v));
  // The message handler and the start script have to be in place before pagina_cargar, or the
  // first page would start without its bridge.
  webkit_user_content_manager_register_script_message_handler_with_reply(contenido, "rk", nullptr);
  g_signal_connect(contenido, "script-message-with-reply-received::rk", G_CALLBACK(al_recibir_mensaje), v);
  WebKitUserScript* guion = webkit_user_script_new(
      script_inicio_pagina(cfg.etiqueta, v->clave).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenido, guion);
  webkit_user_script_unref(guion);
  // The record enters the map and is tied to its widget before the signals are connected, so
  // callbacks that look it up can find it.
  ventanas[cfg.etiqueta] = v;
  ventana_atar(*v);
  // es_ventana_simple compares this copy of the label with the map's key; g_free releases it along
  // with the view.
  g_object_set_data_full(G_OBJECT(vista), "rk-etiqueta", g_strdup(cfg.etiqueta.c_str()), g_free);
  g_signal_connect(w, "delete-event", G_CALLBACK(al_pedir_cierre), nullptr);
  g_signal_connect(w, "destroy", G_CALLBACK(al_destruir), nullptr);
  g_signal_connect(w, "configure-event", G_CALLBACK(al_configurar), nullptr);
  g_signal_connect(w, "window-state-event", G_CALLBACK(al_cambiar_estado), nullptr);
  // Connected to run after the window's default drawing, so Mostrada isn't sent before the frame
  // is drawn.
  g_signal_connect_after(w, "draw", G_CALLBACK(al_dibujar_primero), nullptr);
  g_signal_connect(w, "focus-in-event", G_CALLBACK(al_foco), nullptr);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(al_foco), nullptr);
  g_signal_connect(vista, "decide-policy", G_CALLBACK(al_decidir_politica), this);
  g_signal_connect(vista, "close", G_CALLBACK(al_cerrar_vista), nullptr);
  recuperacion_conectar(*v);
  teclas_conectar(*v);

  g_object_unref(contenido);  // the view holds it now

  pagina_cargar(*v, cfg.espera_hasta);
  // Asked before the window shows, the window manager maps it full screen at once: no frame
  // of a window with its title bar comes first.
  if (cfg.pantalla_completa) pantalla_completa_poner(*v, true);
  if (cfg.visible) gtk_widget_show_all(w);
  notificar(cfg.etiqueta, EventoVentana::Creada);
  return v;
}

// Each setter stores its piece and returns the builder for chaining. Plugins, window listeners and
// presentation channels add up, while for the other pieces the last one given replaces the
// earlier.
Constructor& Constructor::plugin(Plugin p) {
  piezas_.plugins.push_back(std::move(p));
  return *this;
}
Constructor& Constructor::oyente_ventana(OyenteVentana o) {
  piezas_.oyentes.push_back(std::move(o));
  return *this;
}
Constructor& Constructor::gancho_inicio(GanchoInicio g) {
  piezas_.gancho = std::move(g);
  return *this;
}
Constructor& Constructor::manejador_comandos(ManejadorComandos m) {
  piezas_.manejador = std::move(m);
  return *this;
}
Constructor& Constructor::teclas_ventana(TeclasVentana t) {
  piezas_.teclas_ventana = std::move(t);
  return *this;
}
Constructor& Constructor::lineas_espera(LineasEspera l) {
  piezas_.lineas_espera = std::move(l);
  return *this;
}
Constructor& Constructor::canal_presentar(comun::Descriptor escucha) {
  // An empty descriptor is not kept, so a caller without a channel can still chain this call.
  if (escucha) piezas_.canales_presentar.push_back(std::move(escucha));
  return *this;
}
Constructor& Constructor::pulso(Pulso p) {
  piezas_.pulso = std::move(p);
  return *this;
}
Constructor& Constructor::dialogos(std::unique_ptr<Dialogos> d) {
  piezas_.dialogos = std::move(d);
  return *this;
}
Constructor& Constructor::abridor(std::unique_ptr<Abridor> a) {
  piezas_.abridor = std::move(a);
  return *this;
}

// Moves the collected pieces out of the builder, which therefore serves for one shell. A missing
// display or a plugin that can't prepare itself comes back as a failure, with no shell.
comun::Resultado<std::unique_ptr<Shell>> Constructor::construir(ContextoGenerado ctx) {
  // Local storage and caches follow the program name, so it must be fixed before WebKit starts.
  g_set_prgname("rukcantarel");
  g_set_application_name(ctx.nombre.c_str());
  const bool con_gpu = hay_nodo_de_render();
  memoria_js_fijar();
  // Without a GPU nothing of ours draws with GL, yet GTK would load and probe the software
  // GL driver while it opens the display, before the window can show. Only GTK's own start
  // reads this, so the programs we start never see it.
  const bool sin_gl = !con_gpu && !g_getenv("GDK_GL");
  // A GDK_GL already in the environment makes `sin_gl` false, so that value is neither changed nor
  // removed.
  if (sin_gl) g_setenv("GDK_GL", "disable", TRUE);
  const bool pantalla = gtk_init_check(nullptr, nullptr);
  if (sin_gl) g_unsetenv("GDK_GL");
  if (!pantalla) return comun::Fallo{"no se pudo abrir la pantalla"};
  auto impl = std::make_unique<Shell::Impl>();
  impl->ctx = std::move(ctx);
  // Impl derives from PiezasShell, so this one assignment takes over all the collected pieces.
  static_cast<PiezasShell&>(*impl) = std::move(piezas_);
  // Plugins join the shell one by one, once each has prepared itself.
  std::vector<Plugin> plugins = std::exchange(impl->plugins, {});
  if (!impl->dialogos) impl->dialogos = dialogos_gtk();
  if (!impl->abridor) impl->abridor = abridor_escritorio();
  // With no id and NON_UNIQUE, GApplication looks for no running instance, so each start activates
  // in its own process.
  impl->app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  impl->con_gpu = con_gpu;
  impl->web = webkit_web_context_new();
  // The variable only has to be present, whatever its value. crear_ventana hands the same flag to
  // each view, as WebKit wants automated views marked at construction.
  impl->automatizado = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  if (impl->automatizado) {
    // Only tests drive the program: a wait on the window's thread stops it there.
    comun::hilo_ventana_estricto(true);
    webkit_web_context_set_automation_allowed(impl->web, TRUE);
    g_signal_connect(impl->web, "automation-started", G_CALLBACK(al_iniciar_automatizacion), impl.get());
  }
  esquema_registrar(impl->web, impl->ctx);
  if (impl->ctx.icono.rgba) {
    // The pixbuf uses these pixels in place, without a copy or a function to free them, so they
    // have to outlive it. Rows are packed at four bytes a pixel: an icon 64 wide has rows of 256
    // bytes.
    GdkPixbuf* icono = gdk_pixbuf_new_from_data(impl->ctx.icono.rgba, GDK_COLORSPACE_RGB, TRUE, 8,
                                                impl->ctx.icono.ancho, impl->ctx.icono.alto,
                                                impl->ctx.icono.ancho * 4, nullptr, nullptr);
    gtk_window_set_default_icon(icono);
    g_object_unref(icono);
  }
  g_signal_connect(impl->app, "activate", G_CALLBACK(al_activar), impl.get());

  // Signals above already hold impl.get(); moving the unique_ptr leaves the Impl at the same
  // address, so they stay valid. `dueno` can only be set once the Shell exists.
  std::unique_ptr<Shell> shell(new Shell(std::move(impl)));
  shell->impl_->dueno = shell.get();
  // While preparar runs, the shell lists just the plugins before this one. The first failure
  // returns at once and destroys the shell.
  for (auto& p : plugins) {
    if (p.nombre.empty()) return comun::Fallo{"un plugin no tiene nombre"};
    if (p.preparar) {
      if (auto hecho = p.preparar(*shell); !hecho) return comun::Fallo{"plugin " + p.nombre + ": " + hecho.error()};
    }
    shell->impl_->plugins.push_back(std::move(p));
  }
  return shell;
}

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Shell::~Shell() {
  if (impl_) {
    if (impl_->app) g_object_unref(impl_->app);
    if (impl_->web) g_object_unref(impl_->web);
  }
}

// Blocks until the loop ends. `en_marcha` is true just for that span, and the pulse and the
// presentation channels are taken down once it is over.
int Shell::ejecutar() {
  impl_->en_marcha = true;
  presentar_escuchar(*impl_);
  guint pulso = 0;
  if (impl_->pulso.latir) {
    // g_timeout_add counts in milliseconds, so `cada` has to be held in them.
    pulso = g_timeout_add(
        static_cast<guint>(impl_->pulso.cada.count()),
        [](gpointer datos) -> gboolean {
          static_cast<Impl*>(datos)->pulso.latir();
          return G_SOURCE_CONTINUE;
        },
        impl_.get());
  }
  int codigo = g_application_run(G_APPLICATION(impl_->app), 0, nullptr);
  if (pulso) g_source_remove(pulso);
  presentar_dejar(*impl_);
  impl_->en_marcha = false;
  // A code given to salir wins over the status of the GTK loop.
  return impl_->codigo_salida.value_or(codigo);
}

// Belongs on the window's thread; pedir_salida is the way in from others. The code is stored
// before quitting because ejecutar reads it after the loop.
void Shell::salir(int codigo) {
  impl_->codigo_salida = codigo;
  g_application_quit(G_APPLICATION(impl_->app));
}

// True means that the exit was queued, not that it has happened. False means that the loop isn't
// running, so nothing was asked.
bool Shell::pedir_salida(int codigo) {
  if (!impl_->en_marcha) return false;
  en_hilo_ui([this, codigo] { salir(codigo); });
  return true;
}

const ContextoGenerado& Shell::contexto() const { return impl_->ctx; }

// True only when the map's key and the label stored on the view agree; an unknown window or a view
// without a label gives false.
bool Shell::es_ventana_simple(const std::string& etiqueta) {
  auto it = impl_->ventanas.find(etiqueta);
  if (it == impl_->ventanas.end()) return false;
  const char* de_vista = static_cast<const char*>(g_object_get_data(G_OBJECT(it->second->vista), "rk-etiqueta"));
  return de_vista && etiqueta == de_vista;
}

bool Shell::pedir_cierre(const std::string& etiqueta) {
  auto it = impl_->ventanas.find(etiqueta);
  if (it == impl_->ventanas.end()) return false;
  // Acts like the user closing the window, by way of delete-event, so CierrePedido comes first.
  // True means asked, not yet closed.
  gtk_window_close(it->second->ventana);
  return true;
}

bool Shell::registrar_estado_(std::type_index tipo, std::shared_ptr<void> valor) {
  std::lock_guard<std::mutex> l(impl_->estados_m);
  // emplace keeps the first value of a type and gives false for a second, so a state already
  // handed out is never replaced.
  return impl_->estados.emplace(tipo, std::move(valor)).second;
}

std::shared_ptr<void> Shell::estado_(std::type_index tipo) const {
  std::lock_guard<std::mutex> l(impl_->estados_m);
  auto it = impl_->estados.find(tipo);
  // The shared pointer is copied under the lock, so the caller's state stays alive after it is
  // released. The lock doesn't cover use of the state itself.
  return it == impl_->estados.end() ? nullptr : it->second;
}

// An empty label means all windows. With no callback passed, the script's result and its errors
// are dropped.
void Shell::Impl::evaluar(const std::string& etiqueta, const std::string& script) {
  for (auto& [nombre, v] : ventanas) {
    if (!etiqueta.empty() && nombre != etiqueta) continue;
    webkit_web_view_evaluate_javascript(v->vista, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

// False leaves the reply untouched, and al_recibir_mensaje goes on with the ordinary path. True
// means that a reply was sent, with either the part or an error.
bool Shell::Impl::atender_parte(VentanaNativa& v, const std::string& texto, JSCContext* js,
                                WebKitScriptMessageReply* reply) {
  const char* uri = webkit_web_view_get_uri(v.vista);
  auto leido = puente_mensaje_leer(texto, uri ? uri : "", v.clave, origen());
  if (!leido || leido->cmd != kComandoParte || !leido->origen_propio) return false;
  const nlohmann::json& a = leido->args;
  auto id = a.find("id");
  auto indice = a.find("indice");
  std::optional<std::string> parte;
  // Negative or fractional numbers and text fail these checks before get could convert them or
  // throw; such a request is answered like one for an absent part.
  if (id != a.end() && id->is_number_unsigned() && indice != a.end() && indice->is_number_unsigned())
    parte = sobres_en_partes.tomar(v.etiqueta, id->get<std::uint64_t>(), indice->get<std::size_t>());
  if (parte) {
    webkit_script_message_reply_return_error_message(reply, parte->c_str());
  } else {
    // The one answer given as a value, which the page tells from a part by that. Made while
    // the message is being handled, in its context, which lives at least as long.
    JSCValue* r = jsc_value_new_string(js, puente_sobre_error(kTextoParteAusente).c_str());
    webkit_script_message_reply_return_value(reply, r);
    g_object_unref(r);
  }
  return true;
}

// Routes a message by its command: the "plugin:" prefix leads to the plugins, anything else to the
// application's handler. Refusals are answered here; once a handler accepts the call, the answer
// is its duty.
void Shell::Impl::atender_mensaje(VentanaNativa& v, const std::string& texto, Respuesta respuesta) {
  const char* uri = webkit_web_view_get_uri(v.vista);
  auto leido = puente_mensaje_leer(texto, uri ? uri : "", v.clave, origen());
  if (!leido) {
    respuesta.rechazar(leido.error());
    return;
  }
  MensajePagina& m = *leido;
  if (m.cmd.rfind("plugin:", 0) == 0) {
    // Access is decided before any plugin sees the command, so a refused call has no effect there.
    if (!acceso_permitido(m.cmd, v.etiqueta, v.etiqueta, m.origen_propio)) {
      respuesta.rechazar(texto_no_permitido(m.cmd));
    } else if (!plugin_atender(*this, v, m.cmd, m.args, respuesta)) {
      respuesta.rechazar(texto_comando_no_encontrado(m.cmd));
    }
    return;
  }
  // Application commands need no grant, but only our own pages may send them.
  if (!m.origen_propio) {
    respuesta.rechazar(texto_no_permitido(m.cmd));
    return;
  }
  // The command is copied, not moved, because the refusal below still needs it. A handler should
  // return false only if it hasn't answered, since a refusal follows.
  Llamada llamada{m.cmd, std::move(m.args), v.etiqueta, respuesta, dueno};
  if (!manejador || !manejador(std::move(llamada))) {
    respuesta.rechazar(texto_comando_no_encontrado(m.cmd));
  }
}

void Shell::emitir(const std::string& evento, const nlohmann::json& datos) {
  // The script is written on the caller's thread, so `datos` need not outlive the call. Windows
  // are looked up when the closure runs, not now.
  auto script = std::make_shared<std::string>(script_evento(evento, datos));
  Impl* impl = impl_.get();
  en_hilo_ui([impl, script] { impl->evaluar("", *script); });
}

void Shell::emitir_a(const std::string& ventana, const std::string& evento, const nlohmann::json& datos) {
  // evaluar takes an empty label as all windows, so without this check an event meant for one
  // would reach them all.
  if (ventana.empty()) return;
  auto script = std::make_shared<std::string>(script_evento(evento, datos));
  Impl* impl = impl_.get();
  en_hilo_ui([impl, ventana, script] { impl->evaluar(ventana, *script); });
}

comun::Resultado<Canal> Shell::canal(const std::string& ventana, const nlohmann::json& valor, std::string_view clave,
                                     std::string_view comando) {
  auto leido = canal_id_leer(valor, clave, comando);
  if (!leido) return leido.fallo();
  Impl* impl = impl_.get();
  // The first closure sends a message with its index, the second the end of the channel. Both look
  // the window up by label when they run, so output for a closed window goes nowhere. They hold
  // `impl` as a plain pointer, so the channel must not be used after the Shell is gone.
  return Canal(*leido,
               [impl, ventana](std::uint32_t id, std::uint64_t indice, const nlohmann::json& mensaje) {
                 auto script = std::make_shared<std::string>(script_canal(id, indice, mensaje));
                 en_hilo_ui([impl, ventana, script] { impl->evaluar(ventana, *script); });
               },
               [impl, ventana](std::uint32_t id, std::uint64_t indice) {
                 auto script = std::make_shared<std::string>(script_canal_fin(id, indice));
                 en_hilo_ui([impl, ventana, script] { impl->evaluar(ventana, *script); });
               });
}

bool Shell::Impl::pantalla_completa_leer(const VentanaNativa& v) {
  // A pending request comes before the real state, so a read right after a change gives the
  // requested value although the window manager hasn't acted yet. Without a GdkWindow, before the
  // window is realized, the answer is false.
  if (v.pantalla_completa_pedida) return *v.pantalla_completa_pedida;
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(v.ventana));
  return gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN);
}

void Shell::Impl::pantalla_completa_poner(VentanaNativa& v, bool valor) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(v.ventana));
  bool real = gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN);
  // Asking for true in a normal window stores true until the state event confirms it. Asking for
  // false before that finds the real state still false, so the request is cleared and reads give
  // false.
  if (real == valor) {
    v.pantalla_completa_pedida.reset();
  } else {
    v.pantalla_completa_pedida = valor;
  }
  // GTK is called even when the real state already matches, because an earlier opposite request
  // may still be on its way.
  valor ? gtk_window_fullscreen(v.ventana) : gtk_window_unfullscreen(v.ventana);
}

std::optional<bool> Shell::ventana_en_pantalla_completa(const std::string& etiqueta) const {
  VentanaNativa* v = impl_->buscar(etiqueta);
  // An unknown window gives no value, which callers can tell from false.
  if (!v) return std::nullopt;
  return Impl::pantalla_completa_leer(*v);
}

comun::Resultado<void> Shell::ventana_poner_pantalla_completa(const std::string& etiqueta, bool valor) {
  VentanaNativa* v = impl_->buscar(etiqueta);
  if (!v) return comun::Fallo{kTextoNoEsVentana};
  Impl::pantalla_completa_poner(*v, valor);
  return {};
}

comun::Resultado<void> Shell::abrir_con_sistema(const std::string& ruta) { return impl_->abridor->abrir(ruta); }

}  // namespace rk::shell
