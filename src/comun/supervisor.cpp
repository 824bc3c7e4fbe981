#include "comun/supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "comun/descriptor.h"

extern char** environ;

namespace rk::comun {
namespace {

constexpr int kSenalesFin[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// What the child writes to the parent.
constexpr char kEnMarcha = 'L';
constexpr char kVisible = 'V';
constexpr char kDefinitivo = 'F';
constexpr char kPulso = 'P';
// How often the parent, waiting for its child, looks for a settings folder made again.
constexpr std::chrono::seconds kMirarCarpeta{5};
// How long a child ended with SIGKILL may take to go: only a wait inside the kernel that
// cannot be broken holds it longer, and then the parent goes on without it (it is reaped when
// it ends).
constexpr std::chrono::seconds kEsperaFin{10};
// How much later than asked the parent may wake before it takes it that it did not run.
constexpr std::chrono::seconds kDespierto{1};

// The child is told through its environment who watches it: "<parent's pid>:<pipe's
// descriptor>:<signal>:<recent falls>:<seconds to wait>:<folder's descriptor>:<channel's
// descriptor>:<moment the wait ends, in milliseconds of the monotonic clock>" (signal, falls and
// wait 0 on the first start, a descriptor -1 when the parent holds none). It is no setting of
// the program's: the parent puts it only in its child's environment, the child takes it out at
// once, so nothing the program starts sees it, and one left over names no parent of the reader.
constexpr const char* kVariable = "RUKCANTAREL_VIGILANTE";

// In the child: the pipe's end towards the parent, and why this run began.
int g_aviso = -1;
std::optional<Vuelta> g_vuelta;
std::optional<CerrojoHeredado> g_cerrojo;

// In the parent: the child now running, and a termination request received.
volatile sig_atomic_t g_hijo = 0;
volatile sig_atomic_t g_fin = 0;

void al_pedir_fin(int senal) {
  g_fin = senal;
  if (g_hijo > 0) {
    ::kill(static_cast<pid_t>(g_hijo), senal);
    // A stopped child acts on it only once it runs.
    ::kill(static_cast<pid_t>(g_hijo), SIGCONT);
  }
}

void avisar(char c) {
  if (g_aviso < 0) return;
  ssize_t r;
  do {
    r = ::write(g_aviso, &c, 1);
  } while (r < 0 && errno == EINTR);
}

// The parent's own command line, which each child gets after its program's name.
std::vector<std::string> argumentos_propios() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  const std::string todo((std::istreambuf_iterator<char>(f)), {});
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i < todo.size()) {
    const std::size_t fin = todo.find('\0', i);
    r.push_back(todo.substr(i, fin == std::string::npos ? std::string::npos : fin - i));
    i = fin == std::string::npos ? todo.size() : fin + 1;
  }
  if (!r.empty()) r.erase(r.begin());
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

// What the child says, as it comes: whether it said anything, and whether its loop beat. The
// descriptor is non-blocking; false in `abierto` once the child's end is closed.
struct Oido {
  bool algo = false;
  bool pulso = false;
  bool abierto = true;
};
Oido avisos_leer(int fd, FinHijo& fin) {
  Oido oido;
  char buf[64];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) oido.abierto = false;
    if (n <= 0) return oido;
    oido.algo = true;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == kEnMarcha) fin.en_marcha = true;
      if (buf[i] == kVisible) fin.visible = true;
      if (buf[i] == kDefinitivo) fin.definitivo = true;
      if (buf[i] == kPulso) oido.pulso = true;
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

// The settings folder made again at its path is taken too (Cerrojo::renovar).
void carpeta_mirar(Cerrojo& cerrojo) {
  switch (cerrojo.renovar()) {
    case Cerrojo::Renovacion::tomada:
      std::fprintf(stderr, "rukcantarel: la carpeta de ajustes %s se hizo de nuevo; queda tomada también la nueva\n",
                   cerrojo.ruta().c_str());
      break;
    case Cerrojo::Renovacion::ajena:
      std::fprintf(stderr,
                   "rukcantarel: la carpeta de ajustes %s se hizo de nuevo y otro programa la tiene tomada por "
                   "otro camino; esta rockola sigue con su ruta tomada\n",
                   cerrojo.ruta().c_str());
      break;
    case Cerrojo::Renovacion::igual:
      break;
  }
  std::fflush(stderr);
}

// Waits for the child to end, reading what it says on `aviso` as it comes, and ends it with
// SIGKILL once it has been silent for longer than its limit. `senales` reads the pending
// SIGCHLD; a termination request interrupts the wait (its handler passes it on).
FinHijo hijo_esperar(pid_t hijo, int aviso, int senales, Cerrojo* cerrojo, const LimitesSilencio& limites) {
  using Reloj = std::chrono::steady_clock;
  FinHijo f;
  bool latio = false, abierto = true;
  auto ultimo = Reloj::now();
  auto mirar = ultimo + kMirarCarpeta;
  // When the parent last woke from its wait: the rest of a turn of the loop takes no time, so a
  // turn that took long was one in which the parent was stopped.
  auto desperto = ultimo;
  std::optional<Reloj::time_point> matado;
  for (;;) {
    // Every child that ended is reaped: this one, and one the parent went on without.
    bool terminado = false;
    int estado = 0;
    pid_t r;
    while ((r = ::waitpid(-1, &estado, WNOHANG)) > 0) {
      if (r == hijo) {
        f.estado = estado;
        terminado = true;
      }
    }
    if (terminado) break;
    if (r == -1 && errno != EINTR) {
      f.estado = 1 << 8;  // cannot happen with our own child; ends as a failed exit
      break;
    }
    const auto ahora = Reloj::now();
    if (ahora - desperto > kDespierto) ultimo = std::max(ultimo, ahora);
    if (ahora >= mirar) {
      if (cerrojo) carpeta_mirar(*cerrojo);
      mirar = ahora + kMirarCarpeta;
    }
    // Until its loop beats, the child is starting.
    const auto limite = latio ? limites.silencio : limites.arranque;
    if (!matado && ahora - ultimo >= limite) {
      f.colgado = true;
      f.silencio = std::chrono::duration_cast<std::chrono::milliseconds>(ahora - ultimo);
      ::kill(hijo, SIGKILL);
      matado = ahora;
    }
    if (matado && ahora - *matado >= kEsperaFin) {
      std::fprintf(stderr,
                   "rukcantarel: el proceso de la ventana (%d) sigue ahí %lld s después de cerrarlo; se sigue sin él\n",
                   static_cast<int>(hijo), static_cast<long long>(kEsperaFin.count()));
      std::fflush(stderr);
      f.estado = SIGKILL;  // a signal's number is the wait status of a death by it
      break;
    }
    const auto hasta = std::min(mirar, matado ? *matado + kEsperaFin : ultimo + limite);
    const auto espera = std::chrono::ceil<std::chrono::milliseconds>(hasta - ahora);
    pollfd fds[] = {{senales, POLLIN, 0}, {abierto ? aviso : -1, POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(std::max<std::chrono::milliseconds::rep>(espera.count(), 0)));
    const auto despues = Reloj::now();
    desperto = despues;
    // A wait that took much longer than asked holds time in which the parent did not run (it
    // was stopped, or the whole machine was): the child, which may not have run either, is not
    // blamed for it and has its whole limit again. The same for the rest of the turn, above.
    if (despues - ahora > espera + kDespierto) ultimo = despues;
    signalfd_siginfo info;
    while (::read(senales, &info, sizeof info) > 0) {
    }
    if (abierto) {
      const Oido oido = avisos_leer(aviso, f);
      if (oido.algo) ultimo = despues;
      latio = latio || oido.pulso;
      abierto = oido.abierto;
    }
  }
  // What it said just before it ended.
  avisos_leer(aviso, f);
  return f;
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

Proxima supervisor_proxima(bool visible, std::chrono::steady_clock::time_point hasta, std::chrono::seconds espera,
                           std::chrono::steady_clock::time_point ahora) {
  if (!visible) return {espera, std::max(hasta, ahora + espera)};
  if (ahora < hasta) return {std::chrono::seconds(0), hasta};
  return {std::chrono::seconds(0), ahora + espera};
}

bool supervisado_reconocer() {
  const char* v = std::getenv(kVariable);
  if (!v) return false;
  long padre = 0, fd = -1, senal = 0, recientes = 0, espera = 0, carpeta = -1, canal = -1;
  long long hasta = 0;
  // A parent of a version before (the program updated while it ran) says no wait and no hold,
  // or its wait in seconds and no channel.
  const int campos = std::sscanf(v, "%ld:%ld:%ld:%ld:%ld:%ld:%ld:%lld", &padre, &fd, &senal, &recientes, &espera,
                                 &carpeta, &canal, &hasta);
  const bool leida = campos == 4 || campos == 6 || campos == 8;
  ::unsetenv(kVariable);
  struct stat st {};
  if (!leida || padre != ::getppid() || fd < 3 || ::fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode))
    return false;
  // No program this one starts holds it, and a write never waits (a parent of a version before
  // reads it only once this child ended: its beats are dropped when the pipe is full).
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  ::fcntl(static_cast<int>(fd), F_SETFL, ::fcntl(static_cast<int>(fd), F_GETFL) | O_NONBLOCK);
  g_aviso = static_cast<int>(fd);
  if (senal > 0) {
    const auto fin = campos == 8 ? std::chrono::steady_clock::time_point(std::chrono::milliseconds(hasta))
                                 : std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0L, espera));
    g_vuelta = Vuelta{static_cast<int>(senal), static_cast<int>(recientes), fin};
  }
  if (carpeta >= 3 || canal >= 3) g_cerrojo = CerrojoHeredado{static_cast<int>(carpeta), static_cast<int>(canal)};
  return true;
}

void supervisor_ejecutar(const std::string& programa, Cerrojo* cerrojo, const LimitesSilencio& limites) {
  const pid_t padre = ::getpid();
  const std::vector<std::string> argumentos = argumentos_propios();
  const sigset_t fin = [] {
    sigset_t s;
    sigemptyset(&s);
    for (int n : kSenalesFin) sigaddset(&s, n);
    return s;
  }();
  const sigset_t hijo_terminado = [] {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGCHLD);
    return s;
  }();
  sigset_t antes;
  // Blocked but while the child runs, so a request always finds the child's pid to pass to.
  ::sigprocmask(SIG_BLOCK, &fin, &antes);
  // Read through a descriptor, beside the child's notices.
  ::sigprocmask(SIG_BLOCK, &hijo_terminado, nullptr);
  const Descriptor senales(::signalfd(-1, &hijo_terminado, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!senales) {
    std::fprintf(stderr, "rukcantarel: no se pudo esperar a la ventana de la rockola (%s)\n", std::strerror(errno));
    std::fflush(stderr);
    ::_exit(1);
  }
  struct sigaction accion {};
  accion.sa_handler = al_pedir_fin;
  sigemptyset(&accion.sa_mask);
  struct sigaction previas[std::size(kSenalesFin)];
  for (std::size_t i = 0; i < std::size(kSenalesFin); ++i) ::sigaction(kSenalesFin[i], &accion, &previas[i]);

  Caidas caidas;
  int senal_previa = 0, recientes = 0;
  std::chrono::steady_clock::time_point hasta{};
  for (;;) {
    // Everything the child needs is made before the fork.
    int tubo[2];
    pid_t hijo = -1;
    // A folder this process cannot take is left to the child, which finds its holder or says
    // why it cannot tell.
    const auto tomado = cerrojo ? cerrojo->tomar() : Resultado<bool>(false);
    const CerrojoHeredado herencia = tomado && *tomado ? cerrojo->descriptores() : CerrojoHeredado{};
    if (::pipe2(tubo, O_CLOEXEC | O_NONBLOCK) == 0) {
      const auto ahora = std::chrono::steady_clock::now();
      const auto espera =
          std::chrono::ceil<std::chrono::seconds>(std::max(hasta - ahora, std::chrono::steady_clock::duration::zero()));
      const auto hasta_ms = std::chrono::duration_cast<std::chrono::milliseconds>(hasta.time_since_epoch());
      std::vector<std::string> entorno;
      const std::string prefijo = std::string(kVariable) + "=";
      for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, prefijo.c_str(), prefijo.size()) != 0) entorno.emplace_back(*e);
      entorno.push_back(prefijo + std::to_string(padre) + ":" + std::to_string(tubo[1]) + ":" +
                        std::to_string(senal_previa) + ":" + std::to_string(recientes) + ":" +
                        std::to_string(espera.count()) + ":" + std::to_string(herencia.carpeta) + ":" +
                        std::to_string(herencia.canal) + ":" + std::to_string(hasta_ms.count()));
      std::vector<std::string> orden{programa};
      orden.insert(orden.end(), argumentos.begin(), argumentos.end());
      std::vector<char*> envp, argv;
      for (auto& e : entorno) envp.push_back(e.data());
      envp.push_back(nullptr);
      for (auto& a : orden) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::fflush(nullptr);
      hijo = ::fork();
      if (hijo == 0) {
        // As the program was before the parent touched its signals; a request that comes
        // before the exec ends this child as it would the program.
        for (std::size_t i = 0; i < std::size(kSenalesFin); ++i) ::sigaction(kSenalesFin[i], &previas[i], nullptr);
        ::sigprocmask(SIG_SETMASK, &antes, nullptr);
        // Dies with the parent; if the parent is already gone, at once.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != padre) ::raise(SIGKILL);
        ::fcntl(tubo[1], F_SETFD, 0);
        if (herencia.carpeta >= 0) ::fcntl(herencia.carpeta, F_SETFD, 0);
        if (herencia.canal >= 0) ::fcntl(herencia.canal, F_SETFD, 0);
        ::execve(programa.c_str(), argv.data(), envp.data());
        std::fprintf(stderr, "rukcantarel: no se pudo abrir %s (%s)\n", programa.c_str(), std::strerror(errno));
        ::_exit(127);
      }
      if (hijo == -1) {
        const int e = errno;
        ::close(tubo[0]);
        ::close(tubo[1]);
        errno = e;
      }
    }
    if (hijo == -1) {
      const auto espera = caidas.registrar(Caidas::Reloj::now());
      std::fprintf(stderr, "rukcantarel: no se pudo abrir la ventana de la rockola (%s); se intenta otra vez en %lld s\n",
                   std::strerror(errno), static_cast<long long>(espera.count()));
      std::fflush(stderr);
      pausar(espera, fin);
      continue;
    }

    ::close(tubo[1]);
    g_hijo = hijo;
    ::sigprocmask(SIG_UNBLOCK, &fin, nullptr);
    FinHijo f = hijo_esperar(hijo, tubo[0], senales.fd(), cerrojo, limites);
    ::sigprocmask(SIG_BLOCK, &fin, nullptr);
    g_hijo = 0;
    f.fin_pedido = g_fin != 0;
    ::close(tubo[0]);
    const long long silencio = std::chrono::duration_cast<std::chrono::seconds>(f.silencio).count();

    if (supervisor_decidir(f) == Desenlace::Terminar) {
      // Ended as asked, even when the parent had to end it.
      if (f.fin_pedido) terminar_como(f.colgado ? static_cast<int>(g_fin) : f.estado);
      if (f.colgado && WIFSIGNALED(f.estado)) {
        std::fprintf(stderr, "rukcantarel: la ventana de la rockola dejó de responder %s y se cerró tras %lld s sin "
                     "respuesta; no se vuelve a abrir\n",
                     f.en_marcha ? "mientras el programa se cerraba" : "antes de terminar de arrancar", silencio);
      } else if (WIFSIGNALED(f.estado) && !senal_pide_fin(WTERMSIG(f.estado))) {
        std::fprintf(stderr, "rukcantarel: el programa terminó por la señal %s (%s) %s; no se vuelve a abrir\n",
                     senal_nombre(WTERMSIG(f.estado)).c_str(), ::strsignal(WTERMSIG(f.estado)),
                     f.en_marcha ? "en un fallo que lo detiene del todo" : "antes de terminar de arrancar");
      }
      terminar_como(f.estado);
    }
    const int senal = WTERMSIG(f.estado);
    const auto ahora = Caidas::Reloj::now();
    const auto espera = caidas.registrar(ahora);
    const int n = caidas.recientes();
    const Proxima proxima = supervisor_proxima(f.visible, hasta, espera, ahora);
    const std::string cayo = f.colgado ? "se colgó" : "cayó";
    std::string cuando;
    if (proxima.pausa.count() > 0) {
      cuando = cayo + " antes de mostrar su ventana: se vuelve a abrir en " + std::to_string(proxima.pausa.count()) +
               " s";
    } else if (ahora < hasta) {
      cuando = cayo + " mientras su ventana esperaba: se vuelve a abrir en 0 s, con los " +
               std::to_string(std::chrono::ceil<std::chrono::seconds>(hasta - ahora).count()) +
               " s que le faltaban a su espera";
    } else {
      cuando = "se vuelve a abrir en " + std::to_string(espera.count()) + " s";
    }
    const std::string veces = std::to_string(n) + (n == 1 ? " vez" : " veces") + " en " +
                              std::to_string(Caidas::kVentana.count()) + " min";
    if (f.colgado) {
      std::fprintf(stderr, "rukcantarel: la ventana de la rockola dejó de responder y se cerró tras %lld s sin "
                   "respuesta (%s); %s\n",
                   silencio, veces.c_str(), cuando.c_str());
    } else {
      std::fprintf(stderr, "rukcantarel: el programa terminó por la señal %s (%s; %s); %s\n",
                   senal_nombre(senal).c_str(), ::strsignal(senal), veces.c_str(), cuando.c_str());
    }
    std::fflush(stderr);
    pausar(proxima.pausa, fin);
    senal_previa = senal;
    recientes = n;
    hasta = proxima.hasta;
  }
}

std::optional<CerrojoHeredado> supervisor_cerrojo() { return g_cerrojo; }

void supervisor_en_marcha() { avisar(kEnMarcha); }

void supervisor_ventana_visible() {
  static bool dicho = false;
  if (!std::exchange(dicho, true)) avisar(kVisible);
}

void supervisor_fin_definitivo() { avisar(kDefinitivo); }

void supervisor_pulso() { avisar(kPulso); }

std::optional<Vuelta> supervisor_vuelta() { return g_vuelta; }

}  // namespace rk::comun
