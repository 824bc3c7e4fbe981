#include "comun/supervisor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <errno.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern char** environ;

namespace rk::comun {
namespace {

constexpr int kSenalesFin[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// What the child writes to the parent.
constexpr char kEnMarcha = 'L';
constexpr char kDefinitivo = 'F';
constexpr char kSinExec = 'X';

// In the child: the pipe's end towards the parent, and why this run began.
int g_aviso = -1;
std::optional<Vuelta> g_vuelta;

// In the parent: the child now running, and a termination request received.
volatile sig_atomic_t g_hijo = 0;
volatile sig_atomic_t g_fin = 0;

void al_pedir_fin(int senal) {
  g_fin = senal;
  if (g_hijo > 0) ::kill(static_cast<pid_t>(g_hijo), senal);
}

void avisar(int fd, char c) {
  if (fd < 0) return;
  ssize_t r;
  do {
    r = ::write(fd, &c, 1);
  } while (r < 0 && errno == EINTR);
}

sigset_t senales_fin() {
  sigset_t s;
  sigemptyset(&s);
  for (int n : kSenalesFin) sigaddset(&s, n);
  return s;
}

// The child is told through its environment who watches it: "<parent's pid>:<pipe's
// descriptor>:<signal>:<recent falls>" (the last two 0 on the first start). It is no setting of
// the program's: the parent puts it only in its child's environment, and the child takes it out
// at once, so nothing the program starts sees it, and one left over never names its parent.
constexpr const char* kVariable = "RUKCANTAREL_VIGILANTE";

bool hijo_reconocer() {
  const char* v = std::getenv(kVariable);
  if (!v) return false;
  long padre = 0, fd = -1, senal = 0, recientes = 0;
  const bool leida = std::sscanf(v, "%ld:%ld:%ld:%ld", &padre, &fd, &senal, &recientes) == 4;
  ::unsetenv(kVariable);
  struct stat st {};
  if (!leida || padre != ::getppid() || fd < 3 || ::fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode))
    return false;
  // No program this one starts holds it.
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  // Started from /proc/self/exe (its file replaced by an update) it would be named "exe".
  ::prctl(PR_SET_NAME, program_invocation_short_name);
  g_aviso = static_cast<int>(fd);
  if (senal > 0) g_vuelta = Vuelta{static_cast<int>(senal), static_cast<int>(recientes)};
  return true;
}

// The program's own command line, handed to each child as it came.
std::vector<std::string> linea_de_ordenes() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string todo((std::istreambuf_iterator<char>(f)), {});
  std::vector<std::string> r;
  for (std::size_t i = 0; i < todo.size();) {
    const std::size_t fin = todo.find('\0', i);
    r.push_back(todo.substr(i, fin == std::string::npos ? std::string::npos : fin - i));
    if (fin == std::string::npos) break;
    i = fin + 1;
  }
  if (r.empty()) r.push_back("rukcantarel");
  return r;
}

// Ends the parent as its child ended: the same exit code, or the same signal (without a core
// of the parent's own: the child's, if any, is the one that tells something).
[[noreturn]] void terminar_como(int estado) {
  std::fflush(nullptr);
  if (WIFSIGNALED(estado)) {
    const int senal = WTERMSIG(estado);
    const rlimit sin_volcado{0, 0};
    ::setrlimit(RLIMIT_CORE, &sin_volcado);
    ::signal(senal, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, senal);
    ::sigprocmask(SIG_UNBLOCK, &s, nullptr);
    ::raise(senal);
    ::_exit(128 + senal);
  }
  ::_exit(WIFEXITED(estado) ? WEXITSTATUS(estado) : 1);
}

// What the child said before it ended.
void avisos_leer(int fd, FinHijo& fin, bool& sin_exec) {
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  char buf[16];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == kEnMarcha) fin.en_marcha = true;
      if (buf[i] == kDefinitivo) fin.definitivo = true;
      if (buf[i] == kSinExec) sin_exec = true;
    }
  }
}

// The pause before the next start, with the termination requests blocked: one that arrives
// ends the parent with that signal at once.
void pausar(std::chrono::seconds espera, const sigset_t& fin) {
  const auto hasta = std::chrono::steady_clock::now() + espera;
  for (;;) {
    const auto falta = hasta - std::chrono::steady_clock::now();
    if (falta <= std::chrono::steady_clock::duration::zero()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(falta).count();
    const timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    const int senal = ::sigtimedwait(&fin, nullptr, &t);
    if (senal > 0) terminar_como(senal);  // a signal's number is the wait status of a death by it
  }
}

}  // namespace

bool senal_pide_fin(int senal) {
  for (int n : kSenalesFin)
    if (n == senal) return true;
  return false;
}

std::string senal_nombre(int senal) {
  const char* abreviatura = ::sigabbrev_np(senal);
  return abreviatura ? std::string("SIG") + abreviatura : "señal " + std::to_string(senal);
}

Desenlace supervisor_decidir(const FinHijo& fin) {
  if (!WIFSIGNALED(fin.estado)) return Desenlace::Terminar;
  if (!fin.en_marcha || fin.definitivo || fin.fin_pedido) return Desenlace::Terminar;
  return senal_pide_fin(WTERMSIG(fin.estado)) ? Desenlace::Terminar : Desenlace::Volver;
}

void supervisor_ejecutar() {
  if (hijo_reconocer()) return;

  // The child is the program started anew from its file: a copy of this process would lack the
  // threads the libraries started as they loaded (the web engine's allocator has one).
  const pid_t padre = ::getpid();
  const std::vector<std::string> orden = linea_de_ordenes();
  // The program's file by its name, so the child bears it; the running file itself when an
  // update has replaced it since.
  const std::string archivo = [] {
    std::error_code ec;
    auto r = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : r.string();
  }();
  const sigset_t fin = senales_fin();
  sigset_t antes;
  // Blocked around each start, so a request that comes meanwhile waits for the child's pid.
  ::sigprocmask(SIG_BLOCK, &fin, &antes);
  struct sigaction accion {};
  accion.sa_handler = al_pedir_fin;
  sigemptyset(&accion.sa_mask);
  struct sigaction previas[std::size(kSenalesFin)];
  for (std::size_t i = 0; i < std::size(kSenalesFin); ++i) ::sigaction(kSenalesFin[i], &accion, &previas[i]);
  auto como_antes = [&] {
    for (std::size_t i = 0; i < std::size(kSenalesFin); ++i) ::sigaction(kSenalesFin[i], &previas[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &antes, nullptr);
  };

  Caidas caidas;
  Vuelta vuelta{0, 0};
  for (bool primera = true;; primera = false) {
    int tubo[2];
    pid_t hijo = -1;
    int error = 0;
    if (::pipe2(tubo, O_CLOEXEC) == 0) {
      // Everything the child needs is made before the fork: after it, the child only makes calls
      // that are safe in a copy of a process with other threads.
      std::vector<std::string> entorno;
      for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kVariable, std::strlen(kVariable)) != 0 || (*e)[std::strlen(kVariable)] != '=')
          entorno.emplace_back(*e);
      entorno.push_back(std::string(kVariable) + "=" + std::to_string(padre) + ":" + std::to_string(tubo[1]) + ":" +
                        std::to_string(vuelta.senal) + ":" + std::to_string(vuelta.recientes));
      std::vector<char*> envp, argv;
      for (auto& e : entorno) envp.push_back(e.data());
      envp.push_back(nullptr);
      std::vector<std::string> args = orden;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      hijo = ::fork();
      if (hijo == 0) {
        // A request that comes before the exec ends this child as it would the program.
        for (std::size_t i = 0; i < std::size(kSenalesFin); ++i) ::sigaction(kSenalesFin[i], &previas[i], nullptr);
        ::sigprocmask(SIG_SETMASK, &antes, nullptr);
        // Dies with the parent; if the parent is already gone, at once.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != padre) ::raise(SIGKILL);
        ::fcntl(tubo[1], F_SETFD, 0);
        if (!archivo.empty()) ::execve(archivo.c_str(), argv.data(), envp.data());
        ::execve("/proc/self/exe", argv.data(), envp.data());
        avisar(tubo[1], kSinExec);
        ::_exit(127);
      }
      error = errno;
      if (hijo == -1) {
        ::close(tubo[0]);
        ::close(tubo[1]);
      }
    } else {
      error = errno;
    }
    if (hijo == -1) {
      if (primera) {
        // Better a program that cannot come back than none.
        std::fprintf(stderr, "rukcantarel: no se pudo vigilar el programa (%s); corre sin volver a abrirse\n",
                     std::strerror(error));
        std::fflush(stderr);
        como_antes();
        return;
      }
      const auto espera = caidas.registrar(Caidas::Reloj::now());
      std::fprintf(stderr, "rukcantarel: no se pudo volver a abrir el programa (%s); se intenta otra vez en %lld s\n",
                   std::strerror(error), static_cast<long long>(espera.count()));
      std::fflush(stderr);
      pausar(espera, fin);
      continue;
    }

    ::close(tubo[1]);
    g_hijo = hijo;
    ::sigprocmask(SIG_UNBLOCK, &fin, nullptr);
    FinHijo f;
    while (::waitpid(hijo, &f.estado, 0) == -1) {
      if (errno != EINTR) {
        f.estado = 1 << 8;  // cannot happen with our own child; ends as a failed exit
        break;
      }
    }
    ::sigprocmask(SIG_BLOCK, &fin, nullptr);
    g_hijo = 0;
    f.fin_pedido = g_fin != 0;
    bool sin_exec = false;
    avisos_leer(tubo[0], f, sin_exec);
    ::close(tubo[0]);

    if (sin_exec && primera && !f.fin_pedido) {
      std::fprintf(stderr, "rukcantarel: no se pudo vigilar el programa (no se pudo volver a ejecutar); "
                           "corre sin volver a abrirse\n");
      std::fflush(stderr);
      como_antes();
      return;
    }
    if (supervisor_decidir(f) == Desenlace::Terminar) {
      if (WIFSIGNALED(f.estado) && !f.fin_pedido && !senal_pide_fin(WTERMSIG(f.estado))) {
        std::fprintf(stderr, "rukcantarel: el programa terminó por la señal %s (%s) %s; no se vuelve a abrir\n",
                     senal_nombre(WTERMSIG(f.estado)).c_str(), ::strsignal(WTERMSIG(f.estado)),
                     f.en_marcha ? "en un fallo que lo detiene del todo" : "antes de terminar de arrancar");
      }
      terminar_como(f.estado);
    }
    const int senal = WTERMSIG(f.estado);
    const auto espera = caidas.registrar(Caidas::Reloj::now());
    const int n = caidas.recientes();
    vuelta = Vuelta{senal, n};
    std::fprintf(stderr,
                 "rukcantarel: el programa terminó por la señal %s (%s; %d %s en %d min); se vuelve a abrir en %lld s\n",
                 senal_nombre(senal).c_str(), ::strsignal(senal), n, n == 1 ? "vez" : "veces",
                 static_cast<int>(Caidas::kVentana.count()), static_cast<long long>(espera.count()));
    std::fflush(stderr);
    pausar(espera, fin);
  }
}

void supervisor_en_marcha() { avisar(g_aviso, kEnMarcha); }

void supervisor_fin_definitivo() { avisar(g_aviso, kDefinitivo); }

std::optional<Vuelta> supervisor_vuelta() { return g_vuelta; }

}  // namespace rk::comun
