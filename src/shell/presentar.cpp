// The window forward at another start's request (comun/instancia.h). The caller is read on the
// loop, a few bytes as they come, and hung up on when it says anything but the request or
// nothing in time: the window's thread never waits on it.
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "comun/instancia.h"
#include "shell/shell_interno.h"

namespace rk::shell {
namespace {

constexpr std::size_t kLlamadasMaximas = 4;
constexpr guint kLimiteLlamadaMs = 2000;

void llamada_quitar(LlamadaPresentar* l) {
  if (l->lectura) g_source_remove(l->lectura);
  if (l->limite) g_source_remove(l->limite);
  auto& todas = l->impl->presentar_llamadas;
  todas.erase(std::remove_if(todas.begin(), todas.end(), [l](const auto& p) { return p.get() == l; }), todas.end());
}

// "main" forward and the caller told so; nothing when there is no window to show (the program
// is ending), and the caller goes on waiting for the folder.
void presentar(Shell::Impl& impl, int fd) {
  VentanaNativa* v = impl.buscar("main");
  if (!v) return;
  // With the X server's time the window manager takes it as a fresh request, not an old one.
  guint32 momento = GDK_CURRENT_TIME;
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(v->ventana));
  if (g && GDK_IS_X11_WINDOW(g)) momento = gdk_x11_get_server_time(g);
  gtk_window_present_with_time(v->ventana, momento);
  std::fprintf(stderr, "rukcantarel: otra apertura del programa pidió su ventana; se trae al frente\n");
  ::send(fd, comun::kRespuestaPresentada.data(), comun::kRespuestaPresentada.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

gboolean al_leer(gint fd, GIOCondition, gpointer datos) {
  auto* l = static_cast<LlamadaPresentar*>(datos);
  const std::string_view peticion = comun::kPeticionPresentar;
  for (;;) {
    char bufer[32];
    const ssize_t n = ::recv(fd, bufer, std::min(sizeof bufer, peticion.size() - l->leido.size()), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    bool fin = n <= 0;
    if (!fin) {
      l->leido.append(bufer, static_cast<std::size_t>(n));
      fin = peticion.substr(0, l->leido.size()) != l->leido;
      if (!fin && l->leido.size() == peticion.size()) {
        presentar(*l->impl, fd);
        fin = true;
      }
    }
    if (fin) {
      l->lectura = 0;
      llamada_quitar(l);
      return G_SOURCE_REMOVE;
    }
  }
}

gboolean al_vencer(gpointer datos) {
  auto* l = static_cast<LlamadaPresentar*>(datos);
  l->limite = 0;
  llamada_quitar(l);
  return G_SOURCE_REMOVE;
}

gboolean al_llamar(gint fd, GIOCondition, gpointer datos) {
  auto* impl = static_cast<Shell::Impl*>(datos);
  while (auto c = comun::canal_aceptar(fd)) {
    // More callers at once than any desktop makes: the rest are hung up on.
    if (impl->presentar_llamadas.size() >= kLlamadasMaximas) continue;
    auto l = std::make_unique<LlamadaPresentar>();
    l->impl = impl;
    l->fd = std::move(*c);
    l->lectura = g_unix_fd_add(l->fd.fd(), G_IO_IN, al_leer, l.get());
    l->limite = g_timeout_add(kLimiteLlamadaMs, al_vencer, l.get());
    impl->presentar_llamadas.push_back(std::move(l));
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void presentar_escuchar(Shell::Impl& impl) {
  if (!impl.presentar_fuentes.empty()) return;
  for (const auto& canal : impl.canales_presentar)
    impl.presentar_fuentes.push_back(g_unix_fd_add(canal.fd(), G_IO_IN, al_llamar, &impl));
}

void presentar_dejar(Shell::Impl& impl) {
  for (guint fuente : impl.presentar_fuentes) g_source_remove(fuente);
  impl.presentar_fuentes.clear();
  while (!impl.presentar_llamadas.empty()) llamada_quitar(impl.presentar_llamadas.back().get());
  impl.canales_presentar.clear();
}

}  // namespace rk::shell
