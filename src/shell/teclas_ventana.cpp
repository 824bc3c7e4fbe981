#include "shell/teclas_ventana.h"

#include <chrono>
#include <utility>

#include "shell/shell_interno.h"

// After the program's own headers: Xlib defines plain words as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

namespace rk::shell {

namespace {

// Kernel key codes (linux/input-event-codes.h) and the web platform's names for them.
constexpr std::pair<unsigned, std::string_view> kCodigos[] = {
    {1, "Escape"},        {2, "Digit1"},       {3, "Digit2"},        {4, "Digit3"},
    {5, "Digit4"},        {6, "Digit5"},       {7, "Digit6"},        {8, "Digit7"},
    {9, "Digit8"},        {10, "Digit9"},      {11, "Digit0"},       {12, "Minus"},
    {13, "Equal"},        {14, "Backspace"},   {15, "Tab"},          {16, "KeyQ"},
    {17, "KeyW"},         {18, "KeyE"},        {19, "KeyR"},         {20, "KeyT"},
    {21, "KeyY"},         {22, "KeyU"},        {23, "KeyI"},         {24, "KeyO"},
    {25, "KeyP"},         {26, "BracketLeft"}, {27, "BracketRight"}, {28, "Enter"},
    {30, "KeyA"},         {31, "KeyS"},        {32, "KeyD"},         {33, "KeyF"},
    {34, "KeyG"},         {35, "KeyH"},        {36, "KeyJ"},         {37, "KeyK"},
    {38, "KeyL"},         {39, "Semicolon"},   {40, "Quote"},        {41, "Backquote"},
    {43, "Backslash"},    {44, "KeyZ"},        {45, "KeyX"},         {46, "KeyC"},
    {47, "KeyV"},         {48, "KeyB"},        {49, "KeyN"},         {50, "KeyM"},
    {51, "Comma"},        {52, "Period"},      {53, "Slash"},        {55, "NumpadMultiply"},
    {57, "Space"},        {58, "CapsLock"},    {59, "F1"},           {60, "F2"},
    {61, "F3"},           {62, "F4"},          {63, "F5"},           {64, "F6"},
    {65, "F7"},           {66, "F8"},          {67, "F9"},           {68, "F10"},
    {69, "NumLock"},      {70, "ScrollLock"},  {71, "Numpad7"},      {72, "Numpad8"},
    {73, "Numpad9"},      {74, "NumpadSubtract"}, {75, "Numpad4"},   {76, "Numpad5"},
    {77, "Numpad6"},      {78, "NumpadAdd"},   {79, "Numpad1"},      {80, "Numpad2"},
    {81, "Numpad3"},      {82, "Numpad0"},     {83, "NumpadDecimal"}, {86, "IntlBackslash"},
    {87, "F11"},          {88, "F12"},         {89, "IntlRo"},       {96, "NumpadEnter"},
    {98, "NumpadDivide"}, {99, "PrintScreen"}, {102, "Home"},        {103, "ArrowUp"},
    {104, "PageUp"},      {105, "ArrowLeft"},  {106, "ArrowRight"},  {107, "End"},
    {108, "ArrowDown"},   {109, "PageDown"},   {110, "Insert"},      {111, "Delete"},
    {117, "NumpadEqual"}, {119, "Pause"},      {121, "NumpadComma"}, {124, "IntlYen"},
    {127, "ContextMenu"}, {183, "F13"},        {184, "F14"},         {185, "F15"},
    {186, "F16"},         {187, "F17"},        {188, "F18"},         {189, "F19"},
    {190, "F20"},         {191, "F21"},        {192, "F22"},         {193, "F23"},
    {194, "F24"},
};

// X key codes start at 8: the kernel's code 1 (Escape) is 9.
constexpr unsigned kDesplazamientoX = 8;

// As the page does for a key the platform names no code: a letter or a digit by its value.
std::string codigo_de_evento(const GdkEventKey* ev) {
  std::string codigo(codigo_tecla(ev->hardware_keycode));
  if (!codigo.empty()) return codigo;
  const gunichar c = gdk_keyval_to_unicode(ev->keyval);
  if (c >= 'a' && c <= 'z') return std::string("Key") + static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return std::string("Key") + static_cast<char>(c);
  if (c >= '0' && c <= '9') return std::string("Digit") + static_cast<char>(c);
  return {};
}

// A dead key (the first half of an accented letter) names no action.
bool es_tecla_muerta(guint keyval) { return keyval >= GDK_KEY_dead_grave && keyval <= 0xfe93; }

// The X server's word on each key press, for every window of the program (one display). UI
// thread only: GDK runs its filters there.
struct EscuchaX {
  RepeticionesX repeticiones;
  int xinput = -1;  // the input extension's opcode; -1 until the filter is set
};
EscuchaX& escucha_x() {
  static EscuchaX e;
  return e;
}

GdkFilterReturn anotar_x(GdkXEvent* crudo, GdkEvent*, gpointer) {
  auto* x = static_cast<XEvent*>(crudo);
  EscuchaX& e = escucha_x();
  if (x->type == GenericEvent && x->xcookie.extension == e.xinput && x->xcookie.evtype == XI_KeyPress &&
      x->xcookie.data) {
    const auto* ev = static_cast<const XIDeviceEvent*>(x->xcookie.data);
    e.repeticiones.anotar(static_cast<unsigned>(ev->detail), static_cast<std::uint32_t>(ev->time),
                          (ev->flags & XIKeyRepeat) != 0);
  }
  return GDK_FILTER_CONTINUE;
}

// Once, on an X display with the input extension (GDK reads keys through it); elsewhere a held
// key is told by the window's own count.
void escuchar_x(GtkWidget* w) {
  EscuchaX& e = escucha_x();
  GdkDisplay* d = gtk_widget_get_display(w);
  if (e.xinput >= 0 || !GDK_IS_X11_DISPLAY(d)) return;
  int opcode = 0, evento = 0, error = 0;
  if (!XQueryExtension(gdk_x11_display_get_xdisplay(d), "XInputExtension", &opcode, &evento, &error)) return;
  e.xinput = opcode;
  gdk_window_add_filter(nullptr, anotar_x, nullptr);
}

gboolean al_pulsar(GtkWidget* w, GdkEventKey* ev, gpointer) {
  VentanaNativa* v = ventana_de_widget(w);
  if (!v) return FALSE;
  Shell::Impl* impl = v->impl;
  const bool repetida =
      v->teclas_abajo.pulsada(ev->hardware_keycode, escucha_x().repeticiones.de(ev->hardware_keycode, ev->time));
  bool programa = false;
  if (impl->teclas_ventana.tecla && !es_tecla_muerta(ev->keyval)) {
    TeclaVentana t;
    // Meta as the web view reports it: only a Meta modifier of its own. Super (Mod4 on common
    // key maps) is no Meta to the page, so "Meta+KeyC" here would be "KeyC" there.
    t.combinacion = combinacion_tecla(codigo_de_evento(ev), ev->state & GDK_CONTROL_MASK, ev->state & GDK_MOD1_MASK,
                                      ev->state & GDK_SHIFT_MASK, ev->state & GDK_META_MASK);
    // A key the window cannot name still goes to the tap (empty combination), modifiers apart:
    // the page may name it and take it for a coin acceptor's.
    if (!t.combinacion.empty() || !ev->is_modifier) {
      t.repetida = repetida;
      t.texto = v->teclas_texto;
      t.cuando = v->momento_tecla.de(ev->time, std::chrono::steady_clock::now());
      programa = impl->teclas_ventana.tecla(*impl->dueno, v->etiqueta, t);
    }
  }
  if (!v->teclas_abajo.quedarse(ev->hardware_keycode, programa)) return FALSE;
  // A key kept (a coin): the waiting screen, if the page is lost, is drawn again. It counts only
  // coins on disk, so a coin shows there once its writer put it there and drew it again.
  if (programa && !repetida) impl->dueno->espera_refrescar(v->etiqueta);
  return TRUE;
}

gboolean al_soltar(GtkWidget* w, GdkEventKey* ev, gpointer) {
  VentanaNativa* v = ventana_de_widget(w);
  return v && v->teclas_abajo.soltada(ev->hardware_keycode) ? TRUE : FALSE;
}

// A key released while the window had no focus is never seen released.
gboolean al_perder_foco(GtkWidget* w, GdkEvent*, gpointer) {
  if (VentanaNativa* v = ventana_de_widget(w)) v->teclas_abajo.foco_perdido();
  return FALSE;
}

}  // namespace

std::string_view codigo_tecla(unsigned codigo_x) {
  if (codigo_x <= kDesplazamientoX) return {};
  const unsigned evdev = codigo_x - kDesplazamientoX;
  for (const auto& [n, nombre] : kCodigos) {
    if (n == evdev) return nombre;
  }
  return {};
}

std::chrono::steady_clock::time_point MomentoTecla::de(std::uint32_t estampa_x,
                                                       std::chrono::steady_clock::time_point ahora) {
  using std::chrono::milliseconds;
  if (estampa_x == 0) return ahora;
  const std::int64_t ahora_ms =
      std::chrono::duration_cast<milliseconds>(ahora.time_since_epoch()).count();
  const std::int64_t desfase = ahora_ms - static_cast<std::int64_t>(estampa_x);
  // Handled more than a minute after its stamp is no delay: the stamps wrapped or the X server
  // started again, and the clocks are matched anew.
  if (!desfase_ms_ || desfase < *desfase_ms_ || desfase - *desfase_ms_ > 60000) desfase_ms_ = desfase;
  return std::chrono::steady_clock::time_point(milliseconds(static_cast<std::int64_t>(estampa_x) + *desfase_ms_));
}

void RepeticionesX::anotar(unsigned codigo_x, std::uint32_t estampa_x, bool repetida) {
  if (estampa_x == 0) return;
  notas_[siguiente_] = {codigo_x, estampa_x, repetida};
  siguiente_ = (siguiente_ + 1) % notas_.size();
}

std::optional<bool> RepeticionesX::de(unsigned codigo_x, std::uint32_t estampa_x) const {
  if (estampa_x == 0) return std::nullopt;
  for (const Nota& n : notas_) {
    if (n.estampa == estampa_x && n.codigo == codigo_x) return n.repetida;
  }
  return std::nullopt;
}

bool TeclasAbajo::pulsada(unsigned codigo_x, std::optional<bool> repeticion_x) {
  auto it = abajo_.find(codigo_x);
  const bool repetida = repeticion_x ? *repeticion_x : it != abajo_.end() && !it->second.incierta;
  if (!repetida || it == abajo_.end()) {
    abajo_[codigo_x] = Abajo{};
  } else {
    it->second.incierta = false;
  }
  return repetida;
}

bool TeclasAbajo::quedarse(unsigned codigo_x, bool programa) {
  Abajo& a = abajo_[codigo_x];
  if (!a.de_la_ventana) a.de_la_ventana = programa;
  return programa || *a.de_la_ventana;
}

bool TeclasAbajo::soltada(unsigned codigo_x) {
  auto it = abajo_.find(codigo_x);
  if (it == abajo_.end()) return false;
  const bool de_la_ventana = it->second.de_la_ventana.value_or(false);
  abajo_.erase(it);
  return de_la_ventana;
}

void TeclasAbajo::foco_perdido() {
  for (auto& [codigo, a] : abajo_) a.incierta = true;
}

std::string combinacion_tecla(std::string_view codigo, bool ctrl, bool alt, bool shift, bool meta) {
  if (codigo.empty()) return {};
  std::string r;
  if (ctrl) r += "Ctrl+";
  if (alt) r += "Alt+";
  if (shift) r += "Shift+";
  if (meta) r += "Meta+";
  r += codigo;
  return r;
}

void teclas_conectar(VentanaNativa& v) {
  escuchar_x(GTK_WIDGET(v.ventana));
  // Connected on the window, so they run before the view, which has the focus, sees the key.
  g_signal_connect(v.ventana, "key-press-event", G_CALLBACK(al_pulsar), nullptr);
  g_signal_connect(v.ventana, "key-release-event", G_CALLBACK(al_soltar), nullptr);
  g_signal_connect(v.ventana, "focus-out-event", G_CALLBACK(al_perder_foco), nullptr);
}

void teclas_pagina_ida(VentanaNativa& v) {
  v.teclas_texto = false;
  if (v.impl->teclas_ventana.pagina_ida) v.impl->teclas_ventana.pagina_ida(*v.impl->dueno, v.etiqueta);
}

void Shell::teclas_texto(const std::string& etiqueta, bool texto) {
  if (VentanaNativa* v = impl_->buscar(etiqueta)) v->teclas_texto = texto;
}

}  // namespace rk::shell
