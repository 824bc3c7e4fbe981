#include <cstdio>
#include <string>

#include "shell/recuperacion_pagina.h"
#include "shell/shell_interno.h"

namespace rk::shell {

namespace {

using Fase = RecuperacionPagina::Fase;

MotivoPerdida motivo_de(WebKitWebProcessTerminationReason r) {
  switch (r) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return MotivoPerdida::Memoria;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return MotivoPerdida::Terminado;
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  return MotivoPerdida::Fallo;
}

void quitar_guion(VentanaNativa& v) {
  if (!v.guion_recuperacion) return;
  webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(v.vista),
                                            v.guion_recuperacion);
  webkit_user_script_unref(v.guion_recuperacion);
  v.guion_recuperacion = nullptr;
}

void quitar_fuente(guint& id) {
  if (id) g_source_remove(id);
  id = 0;
}

gboolean al_vencer_limite(gpointer datos);

void limite_armar(VentanaNativa& v, std::chrono::seconds limite) {
  quitar_fuente(v.limite_carga);
  v.limite_carga = g_timeout_add_seconds(static_cast<guint>(limite.count()), al_vencer_limite, &v);
}

// The page shows again: the waiting screen and the marker go.
void recuperada(VentanaNativa& v) {
  quitar_fuente(v.limite_carga);
  quitar_guion(v);
  espera_quitar(v);
}

void cargar(VentanaNativa& v) {
  limite_armar(v, v.recuperacion.cargar());
  v.recarga_en.reset();
  espera_actualizar(v);
  const char* uri = webkit_web_view_get_uri(v.vista);
  if (uri && *uri) {
    webkit_web_view_reload(v.vista);
  } else {
    webkit_web_view_load_uri(v.vista, v.pagina.c_str());
  }
}

gboolean recargar(gpointer datos) {
  auto* v = static_cast<VentanaNativa*>(datos);
  v->recarga = 0;
  cargar(*v);
  return G_SOURCE_REMOVE;
}

// The page is lost: one log line with `causa` and `detalle`, then the waiting screen counts
// down to the reload on the course's wait.
void perder(VentanaNativa& v, MotivoPerdida motivo, const std::string& causa, const std::string& detalle) {
  const auto ahora = RecuperacionPagina::Reloj::now();
  const auto espera = v.recuperacion.perder(ahora);
  const int n = v.recuperacion.recientes();
  std::fprintf(stderr, "rukcantarel: %s (%s; %d %s en %d min); se vuelve a cargar en %lld s\n", causa.c_str(),
               detalle.c_str(), n, n == 1 ? "vez" : "veces", static_cast<int>(comun::Caidas::kVentana.count()),
               static_cast<long long>(espera.count()));
  std::fflush(stderr);

  teclas_pagina_ida(v);
  quitar_guion(v);
  std::string guion = script_recuperacion(motivo, n, espera);
  v.guion_recuperacion = webkit_user_script_new(guion.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(v.vista), v.guion_recuperacion);

  quitar_fuente(v.recarga);
  quitar_fuente(v.limite_carga);
  quitar_fuente(v.fallo_carga);
  v.recarga = g_timeout_add(static_cast<guint>(espera.count() * 1000), recargar, &v);
  v.recarga_en = ahora + espera;
  espera_mostrar(v);
}

std::string pagina_de(const VentanaNativa& v) { return "la página de la ventana " + v.etiqueta; }

void al_perder_proceso(WebKitWebView* vista, WebKitWebProcessTerminationReason razon, gpointer) {
  VentanaNativa* v = ventana_de_widget(GTK_WIDGET(vista));
  if (!v) return;
  const MotivoPerdida motivo = motivo_de(razon);
  perder(*v, motivo, "se perdió el proceso de " + pagina_de(*v), motivo_describir(motivo).texto);
}

gboolean al_vencer_limite(gpointer datos) {
  auto* v = static_cast<VentanaNativa*>(datos);
  v->limite_carga = 0;
  switch (v->recuperacion.vencer()) {
    case RecuperacionPagina::Vencimiento::Atascada: {
      const auto limite = static_cast<long long>(RecuperacionPagina::kLimiteConfirmar.count());
      std::fprintf(stderr, "rukcantarel: %s no empezó a mostrarse en %lld s; se termina su proceso web\n",
                   pagina_de(*v).c_str(), limite);
      std::fflush(stderr);
      // Its loss brings the page back; a view with no process to end counts the load as failed.
      webkit_web_view_terminate_web_process(v->vista);
      if (v->recuperacion.fase() == Fase::Pedida)
        perder(*v, MotivoPerdida::Carga, "no se pudo cargar " + pagina_de(*v),
               "no empezó a mostrarse en " + std::to_string(limite) + " s");
      break;
    }
    case RecuperacionPagina::Vencimiento::Mostrar:
      std::fprintf(stderr, "rukcantarel: %s no terminó de cargar en %lld s; se muestra como está\n",
                   pagina_de(*v).c_str(), static_cast<long long>(RecuperacionPagina::kLimiteTerminar.count()));
      std::fflush(stderr);
      recuperada(*v);
      break;
    case RecuperacionPagina::Vencimiento::Nada:
      break;
  }
  return G_SOURCE_REMOVE;
}

// Counted once the events of this turn are in: when a load fails because its process died, the
// loss of the process is what counts.
gboolean al_fallo_diferido(gpointer datos) {
  auto* v = static_cast<VentanaNativa*>(datos);
  v->fallo_carga = 0;
  if (v->recuperacion.fallar()) perder(*v, MotivoPerdida::Carga, "no se pudo cargar " + pagina_de(*v), v->fallo_texto);
  return G_SOURCE_REMOVE;
}

gboolean al_fallar_carga(WebKitWebView* vista, WebKitLoadEvent, gchar*, GError* error, gpointer) {
  VentanaNativa* v = ventana_de_widget(GTK_WIDGET(vista));
  if (!v || !v->recuperacion.fallar()) return FALSE;
  // Another load took its place, which commits or fails on its own.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
  v->fallo_texto = error && error->message ? error->message : "sin motivo";
  if (!v->fallo_carga) v->fallo_carga = g_idle_add(al_fallo_diferido, v);
  // No error page of the view's own: the waiting screen says what comes next.
  return TRUE;
}

// The marker stays only for the load that brings the page back: a later navigation is an
// ordinary one. Events of the load that died with the process must not clear it early.
void al_cambiar_carga(WebKitWebView* vista, WebKitLoadEvent evento, gpointer) {
  VentanaNativa* v = ventana_de_widget(GTK_WIDGET(vista));
  if (!v) return;
  // Another page in its place: the one that said how its keys read is gone.
  if (evento == WEBKIT_LOAD_COMMITTED) teclas_pagina_ida(*v);
  if (evento == WEBKIT_LOAD_COMMITTED && v->recuperacion.confirmar()) {
    limite_armar(*v, RecuperacionPagina::kLimiteTerminar);
  } else if (evento == WEBKIT_LOAD_FINISHED && v->recuperacion.terminar()) {
    recuperada(*v);
  }
}

}  // namespace

VentanaNativa::~VentanaNativa() {
  quitar_fuente(recarga);
  quitar_fuente(limite_carga);
  quitar_fuente(fallo_carga);
  quitar_fuente(espera_tic);
  if (guion_recuperacion) webkit_user_script_unref(guion_recuperacion);
}

void recuperacion_conectar(VentanaNativa& v) {
  g_signal_connect(v.vista, "web-process-terminated", G_CALLBACK(al_perder_proceso), nullptr);
  g_signal_connect(v.vista, "load-changed", G_CALLBACK(al_cambiar_carga), nullptr);
  g_signal_connect(v.vista, "load-failed", G_CALLBACK(al_fallar_carga), nullptr);
}

void pagina_cargar(VentanaNativa& v, std::optional<RecuperacionPagina::Reloj::time_point> hasta) {
  if (!hasta) return cargar(v);
  const auto falta = std::chrono::ceil<std::chrono::milliseconds>(*hasta - RecuperacionPagina::Reloj::now());
  if (falta.count() > 0) {
    v.recarga = g_timeout_add(static_cast<guint>(falta.count()), recargar, &v);
    v.recarga_en = *hasta;
  } else {
    cargar(v);
  }
  // Until the page has loaded, not a blank view: the page that comes back starts from nothing.
  espera_mostrar(v);
}

}  // namespace rk::shell
