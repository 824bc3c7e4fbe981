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
#include <thread>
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

// The limits of the cases "silencio-…", short so a test sees them pass.
constexpr std::chrono::seconds kSilencio{2};
constexpr std::chrono::seconds kArranque{5};

// A loop that turns: it beats every 100 ms for `cuanto` (until "<file>.fin" exists when none).
void latir(const char* archivo, std::optional<std::chrono::milliseconds> cuanto) {
  const auto hasta = std::chrono::steady_clock::now() + cuanto.value_or(std::chrono::hours(1));
  while (std::chrono::steady_clock::now() < hasta &&
         (cuanto || !std::filesystem::exists(std::string(archivo) + ".fin"))) {
    rk::comun::supervisor_pulso();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// A run that comes up, beats a while and then stops answering: stopped as the SIGSTOP
// leaves it, or blocked for good as a deadlock does. It leaves the moment in "<file>.colgada".
[[noreturn]] void colgarse(const char* archivo, bool detenido) {
  rk::comun::supervisor_en_marcha();
  rk::comun::supervisor_ventana_visible();
  latir(archivo, std::chrono::milliseconds(500));
  // Its last word, and the moment after it.
  rk::comun::supervisor_pulso();
  dejar(archivo, ".colgada", ms(std::chrono::steady_clock::now()));
  if (detenido) ::raise(SIGSTOP);
  for (;;) ::pause();
}

// The time since the run before stopped answering, in milliseconds.
long long desde_colgada(const char* archivo, std::chrono::steady_clock::time_point ahora) {
  return ms(ahora) - leido(archivo, ".colgada");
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
    s::LimitesSilencio limites;
    if (caso.starts_with("silencio-")) limites = {kArranque, kSilencio};
    s::supervisor_ejecutar(std::filesystem::read_symlink("/proc/self/exe").string(), cerrojo ? &*cerrojo : nullptr,
                           limites);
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
  if (caso == "silencio-se-cuelga") {
    const auto v = s::supervisor_vuelta();
    const auto silencio = std::chrono::duration_cast<std::chrono::milliseconds>(kSilencio).count();
    if (vez == 1) colgarse(argv[2], true);
    // Ended once its silence passed the limit, not before, and followed at once as after a
    // crash, told it died of SIGKILL.
    if (!v || v->senal != SIGKILL || desde_colgada(argv[2], ahora) < silencio) return 8;
    if (vez == 2) {
      if (v->recientes != 1 || v->hasta > ahora) return 8;
      colgarse(argv[2], false);
    }
    // The second one waits the second crash's wait, in its window.
    return v->recientes == 2 && v->hasta > ahora && v->hasta <= ahora + std::chrono::seconds(5) ? 7 : 8;
  }
  if (caso == "silencio-arranca-despacio") {
    // Silent for longer than the loop's limit (within the start's) before it runs, and again
    // before its loop's first beat; then it beats for longer than the loop's limit, and ends.
    std::this_thread::sleep_for(kSilencio + std::chrono::milliseconds(500));
    s::supervisor_en_marcha();
    std::this_thread::sleep_for(kSilencio + std::chrono::milliseconds(500));
    s::supervisor_ventana_visible();
    latir(argv[2], kSilencio * 2);
    return 7;
  }
  if (caso == "silencio-no-arranca") {
    for (;;) ::pause();
  }
  if (caso == "silencio-se-cuelga-al-arrancar") {
    if (vez == 1) {
      // Its start went through, and its loop never turns (its first turn hangs).
      s::supervisor_en_marcha();
      dejar(argv[2], ".colgada", ms(std::chrono::steady_clock::now()));
      for (;;) ::pause();
    }
    const auto v = s::supervisor_vuelta();
    const auto arranque = std::chrono::duration_cast<std::chrono::milliseconds>(kArranque).count();
    return v && v->senal == SIGKILL && v->recientes == 1 && desde_colgada(argv[2], ahora) >= arranque ? 7 : 8;
  }
  if (caso == "silencio-late") {
    // Beats until the test says to end.
    s::supervisor_en_marcha();
    s::supervisor_ventana_visible();
    latir(argv[2], std::nullopt);
    return 7;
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
