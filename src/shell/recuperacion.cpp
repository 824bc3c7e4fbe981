#include <cstdio>
#include <string>

#include "shell/perdidas_pagina.h"
#include "shell/shell_interno.h"

namespace rk::shell {

namespace {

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

gboolean recargar(gpointer datos) {
  auto* v = static_cast<VentanaNativa*>(datos);
  v->recarga = 0;
  v->recuperando = VentanaNativa::Recuperando::Pedida;
  v->recarga_en.reset();
  espera_actualizar(*v);
  const char* uri = webkit_web_view_get_uri(v->vista);
  if (uri && *uri) {
    webkit_web_view_reload(v->vista);
  } else {
    webkit_web_view_load_uri(v->vista, v->pagina.c_str());
  }
  return G_SOURCE_REMOVE;
}

void al_perder_proceso(WebKitWebView* vista, WebKitWebProcessTerminationReason razon, gpointer) {
  VentanaNativa* v = ventana_de_widget(GTK_WIDGET(vista));
  if (!v) return;
  MotivoPerdida motivo = motivo_de(razon);
  const auto ahora = PerdidasPagina::Reloj::now();
  auto espera = v->perdidas.registrar(ahora);
  int n = v->perdidas.recientes();
  std::fprintf(stderr,
               "rukcantarel: se perdió el proceso de la página de la ventana %s (%s; %d %s en %d min); "
               "se vuelve a cargar en %lld s\n",
               v->etiqueta.c_str(), motivo_describir(motivo).texto, n, n == 1 ? "vez" : "veces",
               static_cast<int>(PerdidasPagina::kVentana.count()), static_cast<long long>(espera.count()));
  std::fflush(stderr);

  teclas_pagina_ida(*v);
  quitar_guion(*v);
  std::string guion = script_recuperacion(motivo, v->perdidas.recientes(), espera);
  v->guion_recuperacion = webkit_user_script_new(guion.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(vista), v->guion_recuperacion);

  if (v->recarga) g_source_remove(v->recarga);
  v->recuperando = VentanaNativa::Recuperando::No;
  v->recarga = g_timeout_add(static_cast<guint>(espera.count() * 1000), recargar, v);
  v->recarga_en = ahora + espera;
  espera_mostrar(*v);
}

// The marker stays only for the load that brings the page back: a later navigation is an
// ordinary one. Events of the load that died with the process must not clear it early.
void al_cambiar_carga(WebKitWebView* vista, WebKitLoadEvent evento, gpointer) {
  VentanaNativa* v = ventana_de_widget(GTK_WIDGET(vista));
  if (!v) return;
  using R = VentanaNativa::Recuperando;
  // Another page in its place: the one that said how its keys read is gone.
  if (evento == WEBKIT_LOAD_COMMITTED) teclas_pagina_ida(*v);
  if (evento == WEBKIT_LOAD_COMMITTED && v->recuperando == R::Pedida) {
    v->recuperando = R::Confirmada;
  } else if (evento == WEBKIT_LOAD_FINISHED && v->recuperando == R::Confirmada) {
    v->recuperando = R::No;
    quitar_guion(*v);
    espera_quitar(*v);
  }
}

}  // namespace

VentanaNativa::~VentanaNativa() {
  if (recarga) g_source_remove(recarga);
  if (espera_tic) g_source_remove(espera_tic);
  if (guion_recuperacion) webkit_user_script_unref(guion_recuperacion);
}

void recuperacion_conectar(VentanaNativa& v) {
  g_signal_connect(v.vista, "web-process-terminated", G_CALLBACK(al_perder_proceso), nullptr);
  g_signal_connect(v.vista, "load-changed", G_CALLBACK(al_cambiar_carga), nullptr);
}

}  // namespace rk::shell
