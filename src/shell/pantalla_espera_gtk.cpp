/*
 * Draws the waiting screen over a window's web view and keeps its countdown current. espera_crear
 * stacks the hidden drawing area on the view, espera_mostrar reveals it and starts a one-second
 * timer, and espera_quitar stops the timer and hides it. Text and drawing are kept apart:
 * espera_actualizar rewrites `espera_textos` and queues a redraw, and al_dibujar lays out what
 * that list holds by then. The first text in the list is the countdown, the others are extra
 * lines.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "shell/pantalla_espera.h"
#include "shell/shell_interno.h"

namespace rk::shell {

namespace {

// Light type on a plain dark grey: high contrast, and unlike the skins' blues and browns, so
// it never reads as the jukebox.
constexpr GdkRGBA kFondo{0.125, 0.125, 0.125, 1};  // #202020
constexpr GdkRGBA kTexto{1, 1, 1, 1};
constexpr GdkRGBA kCuando{1, 0.820, 0.400, 1};  // #ffd166

// One laid-out text. It owns a reference to `layout`, which soltar must drop; `color` points at
// one of the constants above.
struct Renglon {
  PangoLayout* layout;
  const GdkRGBA* color;
  double antes;  // space above it
};

// The screen's texts at a scale of their sizes, wrapped to `ancho`; answers their total height.
double componer(GtkWidget* w, const VentanaNativa& v, const LetrasEspera& l, double escala, int ancho,
                std::vector<Renglon>& r) {
  auto poner = [&](const std::string& texto, double px, bool negrita, const GdkRGBA* color, double antes) {
    PangoLayout* layout = gtk_widget_create_pango_layout(w, texto.c_str());
    PangoFontDescription* letra = pango_font_description_from_string("Sans");
    // Pango lengths count 1024 to the pixel. The size is absolute, so it follows the window and
    // not the screen's dots per inch.
    pango_font_description_set_absolute_size(letra, px * escala * PANGO_SCALE);
    if (negrita) pango_font_description_set_weight(letra, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, letra);
    pango_font_description_free(letra);
    pango_layout_set_width(layout, ancho * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    r.push_back({layout, color, r.empty() ? 0 : antes * escala});
  };
  poner(kEsperaTitulo, l.titulo, true, &kTexto, 0);
  for (std::size_t i = 0; i < v.espera_textos.size(); ++i) {
    if (i == 0) {
      poner(v.espera_textos[i], l.cuando, true, &kCuando, 0.5 * l.cuando);
    } else {
      poner(v.espera_textos[i], l.lineas, false, &kTexto, (i == 1 ? 1.2 : 0.4) * l.lineas);
    }
  }
  double alto = 0;
  for (const Renglon& x : r) {
    int a = 0;
    pango_layout_get_pixel_size(x.layout, nullptr, &a);
    alto += x.antes + a;
  }
  return alto;
}

void soltar(std::vector<Renglon>& r) {
  for (Renglon& x : r) g_object_unref(x.layout);
  r.clear();
}

gboolean al_dibujar(GtkWidget* w, cairo_t* cr, gpointer) {
  gdk_cairo_set_source_rgba(cr, &kFondo);
  cairo_paint(cr);
  VentanaNativa* v = ventana_de_widget(w);
  if (!v) return TRUE;
  const int ancho = gtk_widget_get_allocated_width(w);
  const int alto = gtk_widget_get_allocated_height(w);
  const int ancho_texto = static_cast<int>(ancho * 0.9);
  const LetrasEspera letras = espera_letras(ancho, alto);
  // The whole block shrinks until it fits the window: many lines or a small window are never
  // cut off.
  std::vector<Renglon> r;
  double total = componer(w, *v, letras, 1, ancho_texto, r);
  // The texts are laid out again at each scale because a smaller type also wraps differently, so
  // the height cannot just be multiplied. The scales run 0.9, 0.81 and so on, fifteen at most,
  // down to about 0.206.
  for (double escala = 0.9; total > alto * 0.9 && escala > 0.2; escala *= 0.9) {
    soltar(r);
    total = componer(w, *v, letras, escala, ancho_texto, r);
  }
  double y = (alto - total) / 2;
  for (const Renglon& x : r) {
    y += x.antes;
    gdk_cairo_set_source_rgba(cr, x.color);
    // Centres the text column: in a 1280 px window it is 1152 px wide and starts at x = 64.
    cairo_move_to(cr, (ancho - ancho_texto) / 2.0, y);
    pango_cairo_show_layout(cr, x.layout);
    int a = 0;
    pango_layout_get_pixel_size(x.layout, nullptr, &a);
    y += a;
  }
  soltar(r);
  return TRUE;
}

gboolean al_tic(gpointer datos) {
  espera_actualizar(*static_cast<VentanaNativa*>(datos));
  return G_SOURCE_CONTINUE;
}

}  // namespace

GtkWidget* espera_crear(VentanaNativa& v) {
  GtkWidget* capas = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(capas), GTK_WIDGET(v.vista));
  v.espera = gtk_drawing_area_new();
  gtk_widget_set_can_focus(v.espera, FALSE);
  // Shown only while the page is lost, not with the rest of the window.
  gtk_widget_set_no_show_all(v.espera, TRUE);
  g_signal_connect(v.espera, "draw", G_CALLBACK(al_dibujar), nullptr);
  gtk_overlay_add_overlay(GTK_OVERLAY(capas), v.espera);
  return capas;
}

void espera_mostrar(VentanaNativa& v) {
  if (!gtk_widget_get_visible(v.espera)) {
    std::fprintf(stderr, "rukcantarel: la ventana %s muestra su pantalla de espera hasta que vuelva su página\n",
                 v.etiqueta.c_str());
    std::fflush(stderr);
    gtk_widget_show(v.espera);
  }
  // Ticks from now, so the countdown to a new reload time changes on its whole seconds.
  if (v.espera_tic) g_source_remove(v.espera_tic);
  // The timer keeps the window's address, so it must be removed before the window is freed.
  v.espera_tic = g_timeout_add(1000, al_tic, &v);
  // Comes after the show, since espera_actualizar does nothing while the screen is hidden. It
  // fills in the texts now instead of a second later.
  espera_actualizar(v);
}

void espera_actualizar(VentanaNativa& v) {
  if (!gtk_widget_get_visible(v.espera)) return;
  using Reloj = RecuperacionPagina::Reloj;
  // With no reload time set the wait is zero, which espera_cuando words as "Cargando…"; a time
  // already past gives a negative wait and the same text.
  auto falta = v.recarga_en ? *v.recarga_en - Reloj::now() : Reloj::duration::zero();
  v.espera_textos = {espera_cuando(falta)};
  if (v.impl->lineas_espera) {
    for (std::string& l : v.impl->lineas_espera(*v.impl->dueno, v.etiqueta)) v.espera_textos.push_back(std::move(l));
  }
  gtk_widget_queue_draw(v.espera);
}

void espera_quitar(VentanaNativa& v) {
  if (v.espera_tic) g_source_remove(v.espera_tic);
  v.espera_tic = 0;
  // The timer is stopped in any case, but the log line is only for a screen that was really
  // showing.
  if (!gtk_widget_get_visible(v.espera)) return;
  gtk_widget_hide(v.espera);
  std::fprintf(stderr, "rukcantarel: la ventana %s quita su pantalla de espera: su página volvió a cargar\n",
               v.etiqueta.c_str());
  std::fflush(stderr);
}

void Shell::espera_refrescar(const std::string& etiqueta) {
  Impl* impl = impl_.get();
  // The label is copied and looked up inside the task, because the window may be gone by the time
  // it runs.
  en_hilo_ui([impl, etiqueta] {
    if (VentanaNativa* v = impl->buscar(etiqueta)) espera_actualizar(*v);
  });
}

}  // namespace rk::shell
