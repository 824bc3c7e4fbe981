// A keyboard and a watcher of one window, for the benchmarks that time a key to the frame
// drawn: keys go to the X server through XTest (to the focused window, as a keyboard's do),
// and every time the window's pixels change on the screen (XDamage) the time is kept, with
// the changed area and whether a watched region now differs from its picture taken before
// the key. Nothing inside the program is asked.
//
//   teclado_vigia VENTANA   (DISPLAY set; VENTANA: the X id of the program's window)
//
// Commands on standard input, one a line; answers on standard output:
//   region X Y ANCHO ALTO    the region to compare (window coordinates), pictured now → "ok"
//   tecla KEYSYM pulsar|soltar|tocar
//                            → "t MICROSEGUNDOS" (CLOCK_REALTIME, just before the key left)
//   marcas                   every change since the last "marcas":
//                            "d MICROSEGUNDOS X Y ANCHO ALTO DIFIERE" lines, then "fin N"
// The region is compared only for two seconds after it is pictured, so watching costs the
// screen little.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

long long ahora_us() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

struct Marca {
  long long t;
  int x, y, ancho, alto;
  bool difiere;
};

struct Zona {
  int x = 0, y = 0, ancho = 0, alto = 0;
  std::vector<char> foto;  // the pixels before the key
  long long hasta = 0;     // compared until then

  bool corta(int ox, int oy, int oan, int oal) const {
    return ancho > 0 && ox < x + ancho && x < ox + oan && oy < y + alto && y < oy + oal;
  }
};

std::vector<char> foto(Display* d, Window w, const Zona& r) {
  XImage* img = XGetImage(d, w, r.x, r.y, static_cast<unsigned>(r.ancho), static_cast<unsigned>(r.alto), AllPlanes,
                          ZPixmap);
  if (!img) return {};
  std::vector<char> datos(img->data, img->data + static_cast<std::size_t>(img->bytes_per_line) * img->height);
  XDestroyImage(img);
  return datos;
}

// A keycode for the keysym; one left free by the keyboard map is lent when none has it.
KeyCode codigo_de(Display* d, KeySym s) {
  KeyCode c = XKeysymToKeycode(d, s);
  if (c) return c;
  int minimo = 0, maximo = 0, por_codigo = 0;
  XDisplayKeycodes(d, &minimo, &maximo);
  KeySym* mapa = XGetKeyboardMapping(d, static_cast<KeyCode>(minimo), maximo - minimo + 1, &por_codigo);
  for (int k = maximo; k >= minimo; --k) {
    bool libre = true;
    for (int j = 0; j < por_codigo; ++j) libre = libre && mapa[(k - minimo) * por_codigo + j] == NoSymbol;
    if (!libre) continue;
    KeySym nuevo[2] = {s, s};
    XChangeKeyboardMapping(d, k, 2, nuevo, 1);
    XSync(d, False);
    XFree(mapa);
    return static_cast<KeyCode>(k);
  }
  XFree(mapa);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: teclado_vigia VENTANA\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no se pudo abrir la pantalla\n");
    return 1;
  }
  int evento_dano = 0, error_dano = 0, a = 0, b = 0, c = 0, e = 0;
  if (!XDamageQueryExtension(d, &evento_dano, &error_dano) || !XFixesQueryExtension(d, &a, &b) ||
      !XTestQueryExtension(d, &a, &b, &c, &e)) {
    std::fprintf(stderr, "faltan XDamage, XFixes o XTest\n");
    return 1;
  }
  // A key held down stays one press until it is pressed again, as the benchmark decides.
  XKeyboardControl sin_repetir{};
  sin_repetir.auto_repeat_mode = AutoRepeatModeOff;
  XChangeKeyboardControl(d, KBAutoRepeatMode, &sin_repetir);
  const Window w = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const Damage dano = XDamageCreate(d, w, XDamageReportNonEmpty);
  const XserverRegion partes = XFixesCreateRegion(d, nullptr, 0);
  XSync(d, False);

  Zona region;
  std::vector<Marca> marcas;
  auto atender = [&] {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type != evento_dano + XDamageNotify) continue;
      const long long t = ahora_us();
      XDamageSubtract(d, dano, None, partes);
      XRectangle caja{};
      int n = 0;
      XRectangle* rects = XFixesFetchRegionAndBounds(d, partes, &n, &caja);
      if (rects) XFree(rects);
      const bool difiere =
          t < region.hasta && region.corta(caja.x, caja.y, caja.width, caja.height) && foto(d, w, region) != region.foto;
      marcas.push_back({t, caja.x, caja.y, caja.width, caja.height, difiere});
    }
  };
  std::string pendiente;
  for (;;) {
    atender();
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (!(fds[1].revents & (POLLIN | POLLHUP))) continue;
    char buf[4096];
    const ssize_t leidos = ::read(STDIN_FILENO, buf, sizeof buf);
    if (leidos <= 0) break;
    pendiente.append(buf, static_cast<std::size_t>(leidos));
    for (std::size_t fin; (fin = pendiente.find('\n')) != std::string::npos;) {
      std::istringstream orden(pendiente.substr(0, fin));
      pendiente.erase(0, fin + 1);
      std::string que;
      orden >> que;
      if (que == "region") {
        orden >> region.x >> region.y >> region.ancho >> region.alto;
        region.foto = foto(d, w, region);
        region.hasta = region.foto.empty() ? 0 : ahora_us() + 2000000;
        std::printf("ok\n");
      } else if (que == "tecla") {
        std::string nombre, modo;
        orden >> nombre >> modo;
        const KeyCode k = codigo_de(d, XStringToKeysym(nombre.c_str()));
        const long long t = ahora_us();
        if (k && modo != "soltar") XTestFakeKeyEvent(d, k, True, CurrentTime);
        if (k && modo != "pulsar") XTestFakeKeyEvent(d, k, False, CurrentTime);
        XFlush(d);
        if (k) std::printf("t %lld\n", t);
        else std::printf("error sin tecla para %s\n", nombre.c_str());
      } else if (que == "marcas") {
        XSync(d, False);
        atender();
        for (const Marca& m : marcas)
          std::printf("d %lld %d %d %d %d %d\n", m.t, m.x, m.y, m.ancho, m.alto, m.difiere ? 1 : 0);
        std::printf("fin %zu\n", marcas.size());
        marcas.clear();
      } else {
        std::printf("error orden %s\n", que.c_str());
      }
      std::fflush(stdout);
    }
  }
  XCloseDisplay(d);
  return 0;
}
