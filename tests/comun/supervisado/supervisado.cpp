// A program of the tests' own under the real supervisor: `supervisado <case> <file>` is the
// parent, which runs this same program as its child with the same arguments. Each child appends
// its pid to the file, then ends as the case says for that run.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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

}  // namespace

int main(int argc, char** argv) {
  namespace s = rk::comun;
  if (argc != 3) return 2;
  const std::string caso = argv[1];
  // The folder whose lock the parent holds for its children in the case "cerrojo".
  const std::filesystem::path carpeta = std::filesystem::path(argv[2]).parent_path() / "ajustes";
  if (!s::supervisado_reconocer()) {
    std::optional<s::Cerrojo> cerrojo;
    if (caso == "cerrojo") {
      if (auto c = s::Cerrojo::abrir(carpeta)) cerrojo = std::move(*c);
    }
    s::supervisor_ejecutar(std::filesystem::read_symlink("/proc/self/exe").string(), cerrojo ? &*cerrojo : nullptr);
  }
  // The faults the cases make leave no core files behind.
  const rlimit sin_volcado{0, 0};
  ::setrlimit(RLIMIT_CORE, &sin_volcado);
  const int vez = corridas(argv[2]) + 1;
  { std::ofstream(argv[2], std::ios::app) << ::getpid() << "\n"; }
  if (caso == "falla-en-marcha-y-sale") {
    if (vez == 1) {
      s::supervisor_en_marcha();
      ::raise(SIGTRAP);
    }
    // The run that came back is told why, and that it need not wait.
    auto v = s::supervisor_vuelta();
    return v && v->senal == SIGTRAP && v->recientes == 1 && v->espera.count() == 0 ? 7 : 8;
  }
  if (caso == "falla-dos-veces-y-sale") {
    if (vez <= 2) {
      s::supervisor_en_marcha();
      ::raise(vez == 1 ? SIGTRAP : SIGSEGV);
    }
    // The second fall's wait is the window's own: it started at once, told how long to wait.
    auto v = s::supervisor_vuelta();
    return v && v->senal == SIGSEGV && v->recientes == 2 && v->espera.count() == 5 ? 7 : 8;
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
