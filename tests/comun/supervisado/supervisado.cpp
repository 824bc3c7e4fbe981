// A program of the tests' own under the real supervisor: `supervisado <case> <file>` is the
// parent, which runs this same program as its child with the same arguments. Each child appends
// its pid to the file, then ends as the case says for that run.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>

#include "comun/instancia.h"
#include "comun/supervisor.h"

namespace {

int corridas(const char* archivo) {
  std::ifstream f(archivo);
  return static_cast<int>(std::count(std::istreambuf_iterator<char>(f), {}, '\n'));
}

long long ms(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A number left by an earlier run in "<file><sufijo>".
long long leido(const char* archivo, const char* sufijo) {
  std::ifstream f(std::string(archivo) + sufijo);
  long long n = -1;
  f >> n;
  return n;
}

void dejar(const char* archivo, const char* sufijo, long long n) { std::ofstream(std::string(archivo) + sufijo) << n; }

// A run whose start went through and whose window came up, which then falls.
[[noreturn]] void caer_con_ventana(int senal) {
  rk::comun::supervisor_en_marcha();
  rk::comun::supervisor_ventana_visible();
  ::raise(senal);
  ::_exit(9);
}

}  // namespace

int main(int argc, char** argv) {
  namespace s = rk::comun;
  if (argc != 3) return 2;
  const std::string caso = argv[1];
  // The folder whose lock the parent holds for its children in the case "cerrojo".
  const std::filesystem::path carpeta = std::filesystem::path(argv[2]).parent_path() / "ajustes";
  if (!s::supervisado_reconocer()) {
    std::optional<s::Cerrojo> cerrojo;
    if (caso == "cerrojo") cerrojo = s::Cerrojo::abrir(carpeta);
    s::supervisor_ejecutar(std::filesystem::read_symlink("/proc/self/exe").string(), cerrojo ? &*cerrojo : nullptr);
  }
  // The faults the cases make leave no core files behind.
  const rlimit sin_volcado{0, 0};
  ::setrlimit(RLIMIT_CORE, &sin_volcado);
  const int vez = corridas(argv[2]) + 1;
  { std::ofstream(argv[2], std::ios::app) << ::getpid() << "\n"; }
  const auto ahora = std::chrono::steady_clock::now();
  if (caso == "falla-en-marcha-y-sale") {
    if (vez == 1) caer_con_ventana(SIGTRAP);
    // The run that came back is told why, and that it need not wait.
    auto v = s::supervisor_vuelta();
    return v && v->senal == SIGTRAP && v->recientes == 1 && v->hasta <= ahora ? 7 : 8;
  }
  if (caso == "falla-dos-veces-y-sale") {
    if (vez <= 2) caer_con_ventana(vez == 1 ? SIGTRAP : SIGSEGV);
    // The second fall's wait is the window's own: it started at once, told when to load.
    auto v = s::supervisor_vuelta();
    return v && v->senal == SIGSEGV && v->recientes == 2 && v->hasta > ahora &&
                   v->hasta <= ahora + std::chrono::seconds(5)
               ? 7
               : 8;
  }
  if (caso == "cae-durante-la-espera") {
    if (vez <= 2) caer_con_ventana(vez == 1 ? SIGTRAP : SIGSEGV);
    auto v = s::supervisor_vuelta();
    if (!v) return 8;
    if (vez == 3) {
      // Its window up, it falls while it counts down its 5 s.
      dejar(argv[2], ".hasta", ms(v->hasta));
      caer_con_ventana(SIGBUS);
    }
    // The next one was started during that wait and waits the rest of it, to the same moment.
    return v->senal == SIGBUS && v->recientes == 3 && ms(v->hasta) == leido(argv[2], ".hasta") && ahora < v->hasta
               ? 7
               : 8;
  }
  if (caso == "cae-antes-de-mostrarse") {
    if (vez == 1) caer_con_ventana(SIGTRAP);
    if (vez == 2) {
      // Started, and fallen before its window came up.
      dejar(argv[2], ".caida", ms(std::chrono::steady_clock::now()));
      s::supervisor_en_marcha();
      ::raise(SIGSEGV);
    }
    // The parent waited the second fall's 5 s itself before starting this one, which then has
    // nothing left to wait.
    auto v = s::supervisor_vuelta();
    return v && v->senal == SIGSEGV && v->recientes == 2 && ms(ahora) - leido(argv[2], ".caida") >= 5000 &&
                   v->hasta <= ahora
               ? 7
               : 8;
  }
  if (caso == "falla-al-arrancar") ::raise(SIGSEGV);
  if (caso == "sale-en-marcha") {
    s::supervisor_en_marcha();
    return 5;
  }
  if (caso == "fin-definitivo") {
    s::supervisor_en_marcha();
    s::supervisor_fin_definitivo();
    ::raise(SIGABRT);
  }
  if (caso == "sigterm-directo") {
    s::supervisor_en_marcha();
    ::raise(SIGTERM);
  }
  if (caso == "cerrojo") {
    // Each run, the one started again too, holds the folder through its parent's lock; it
    // appends its pid to "<file>.cerrojo" then, and the first one falls.
    auto toma = s::instancia_tomar(carpeta, s::supervisor_cerrojo(), std::chrono::milliseconds(0));
    if (!toma || !std::holds_alternative<s::Cerrojo>(*toma)) return 9;
    { std::ofstream(std::string(argv[2]) + ".cerrojo", std::ios::app) << ::getpid() << "\n"; }
    s::supervisor_en_marcha();
    if (vez == 1) ::raise(SIGTRAP);
    for (;;) ::pause();
  }
  if (caso == "espera") {
    s::supervisor_en_marcha();
    for (;;) ::pause();
  }
  return 3;
}
