// The floor for the start-up benchmark: the least a WebKitGTK program can do to show a
// page like our loading screen. One 1280 x 820 window, one web view with the same hardware
// acceleration rule as ours, a page inline with a blue gradient and a line of white text.
// No bundle, no start-up step, no bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/aceleracion.h"

namespace {

const char* kPagina =
    "<!doctype html><html><head><meta charset='utf-8'><style>"
    "html,body{margin:0;height:100%;background:linear-gradient(135deg,#3ba2f0,#0a49a0);"
    "font-family:system-ui,sans-serif;color:#f4f7ff}"
    "div{position:absolute;top:45%;width:100%;text-align:center;font-size:28px;font-weight:700}"
    "</style></head><body><div>Preparando tu cantarel</div></body></html>";

void al_activar(GtkApplication* app, gpointer) {
  GtkWidget* w = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(w), 1280, 820);
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  auto* vista = WEBKIT_WEB_VIEW(webkit_web_view_new());
  if (!rk::shell::hay_nodo_de_render()) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(vista),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(vista));
  webkit_web_view_load_html(vista, kPagina, "about:blank");
  gtk_widget_show_all(w);
}

}  // namespace

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(al_activar), nullptr);
  int r = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return r;
}
