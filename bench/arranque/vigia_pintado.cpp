// Starts a program on an X display and watches the screen, not the program: when its window
// is mapped, when the page's own pixels replace the empty frame (first paint) and when the
// page shows content, light text or a picture over its background (first contentful paint).
// Nothing inside the program is asked, so the figures are what a person in front of the
// screen sees.
//
//   vigia_pintado PROGRAMA   (DISPLAY set; the environment is handed to the program)
//
// Prints one line, times in milliseconds since the program was started:
//   ventana_ms=… pintado_ms=… contenido_ms=… gris_ms=… marco=#rrggbb
// gris_ms is how long the empty frame was visible (pintado_ms - ventana_ms); marco is its colour.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

using Reloj = std::chrono::steady_clock;

double ms_desde(Reloj::time_point t0) {
  return std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
}

struct Rect {
  int x = 0, y = 0, ancho = 0, alto = 0;
};

// The largest mapped top-level: the frame openbox puts around our 1280 x 820 window.
bool ventana_mapeada(Display* d, Window raiz, Rect& r) {
  Window padre, raiz_r, *hijos = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, raiz, &raiz_r, &padre, &hijos, &n)) return false;
  long mejor = 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, hijos[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput) continue;
    long area = static_cast<long>(a.width) * a.height;
    if (a.width < 600 || a.height < 400 || area <= mejor) continue;
    mejor = area;
    r = {a.x, a.y, a.width, a.height};
  }
  if (hijos) XFree(hijos);
  return mejor > 0;
}

struct Vistazo {
  bool valido = false;
  bool vacio = false;          // one flat grey, white or black: nothing of the page yet
  unsigned long color = 0;     // the colour at the centre
  long claros = 0;             // near-white pixels: text and pictures over the page's blue
};

bool neutro(unsigned long p) {
  int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
  return std::max({r, g, b}) - std::min({r, g, b}) <= 24;
}

// The middle half of the window, away from the title bar and the borders.
Vistazo mirar(Display* d, Window raiz, const Rect& r) {
  Vistazo v;
  int an = r.ancho / 2, al = r.alto / 2;
  XImage* img = XGetImage(d, raiz, r.x + r.ancho / 4, r.y + r.alto / 4, an, al, AllPlanes, ZPixmap);
  if (!img) return v;
  v.valido = true;
  v.color = XGetPixel(img, an / 2, al / 2);
  long muestras = 0, iguales = 0;
  for (int y = 0; y < al; ++y) {
    for (int x = 0; x < an; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      if ((p >> 16 & 0xff) >= 225 && (p >> 8 & 0xff) >= 225 && (p & 0xff) >= 225) ++v.claros;
      if (x % 16 == 0 && y % 16 == 0) {
        ++muestras;
        iguales += p == v.color;
      }
    }
  }
  XDestroyImage(img);
  v.vacio = iguales * 10 >= muestras * 9 && neutro(v.color);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: vigia_pintado PROGRAMA [ARGUMENTOS…]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "sin pantalla X\n");
    return 2;
  }
  // Windows come and go while we look at them; a vanished one is no error.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Window raiz = DefaultRootWindow(d);
  // The window of the previous run may take a moment to leave the screen.
  Rect r;
  for (int i = 0; ventana_mapeada(d, raiz, r); ++i) {
    if (i == 500) {
      std::fprintf(stderr, "ya hay una ventana grande en la pantalla\n");
      return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // The program's output goes nowhere: a web process that outlives it must not hold a pipe.
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  auto t0 = Reloj::now();
  if (posix_spawn(&pid, argv[1], &acciones, nullptr, argv + 1, environ) != 0) {
    std::perror("posix_spawn");
    return 2;
  }

  double ventana_ms = -1, pintado_ms = -1, contenido_ms = -1;
  unsigned long marco = 0;
  const double limite_ms = 30000;
  while (contenido_ms < 0 && ms_desde(t0) < limite_ms) {
    if (ventana_ms < 0 && ventana_mapeada(d, raiz, r)) ventana_ms = ms_desde(t0);
    if (ventana_ms >= 0) {
      Vistazo v = mirar(d, raiz, r);
      if (v.valido && v.vacio) {
        marco = v.color;
      } else if (v.valido) {
        if (pintado_ms < 0) pintado_ms = ms_desde(t0);
        // A line of text is a few hundred light pixels; the background alone has none.
        if (v.claros >= 200) contenido_ms = ms_desde(t0);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  kill(pid, SIGTERM);
  int st = 0;
  for (int i = 0; i < 500 && waitpid(pid, &st, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (waitpid(pid, &st, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
  }
  XCloseDisplay(d);
  if (contenido_ms < 0) {
    std::fprintf(stderr, "la página no mostró contenido en %.0f ms\n", limite_ms);
    return 1;
  }
  std::printf("ventana_ms=%.1f pintado_ms=%.1f contenido_ms=%.1f gris_ms=%.1f marco=#%06lx\n", ventana_ms,
              pintado_ms, contenido_ms, pintado_ms - ventana_ms, marco & 0xffffff);
  return 0;
}
