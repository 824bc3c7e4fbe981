#include "comun/proceso.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "comun/descriptor.h"
#include "comun/error_sistema.h"
#include "comun/hilo_ventana.h"

extern char** environ;

namespace rk::comun {
namespace {

using Reloj = std::chrono::steady_clock;

// Once the program has exited, output that something it left running still holds is read
// for this long at most.
constexpr std::chrono::milliseconds kGraciaTrasSalir{500};
// A killed program is collected for this long before a thread of its own is left to it
// (one stuck in the kernel, on a dead disk, dies only when that call returns).
constexpr std::chrono::milliseconds kRecogerMatado{2000};

// Whether the child ended by `hasta`; when it did, `estado` holds its wait status.
bool hijo_esperar(pid_t pid, const Descriptor& fin_hijo, Reloj::time_point hasta, int& estado) {
  while (true) {
    pid_t r = ::waitpid(pid, &estado, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) {
      estado = -1;  // not an exit: the status is unknown
      return errno == ECHILD;  // collected by someone else: nothing left to wait for
    }
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - Reloj::now()).count();
    if (resta <= 0) return false;
    if (fin_hijo) {
      struct pollfd p = {fin_hijo.fd(), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(resta, 60000)));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(resta, 5)));
    }
  }
}

void hijo_recoger(pid_t pid, const Descriptor& fin_hijo) {
  int estado = 0;
  if (hijo_esperar(pid, fin_hijo, Reloj::now() + kRecogerMatado, estado)) return;
  std::thread([pid] {
    int e = 0;
    while (::waitpid(pid, &e, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

std::string segundos_texto(std::chrono::milliseconds limite) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(limite + std::chrono::milliseconds(999)).count();
  return std::to_string(s) + (s == 1 ? " segundo" : " segundos");
}

bool ejecutable(const std::string& ruta) {
  struct stat st{};
  return ::stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(ruta.c_str(), X_OK) == 0;
}

// Argument and environment vectors are built before any fork: the child may only make
// async-signal-safe calls.
struct Vectores {
  std::vector<std::string> textos_args;
  std::vector<std::string> textos_env;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

Vectores vectores(const std::string& programa, const std::vector<std::string>& argumentos,
                  const std::vector<std::string>& entorno_extra) {
  Vectores v;
  v.textos_args.push_back(programa);
  v.textos_args.insert(v.textos_args.end(), argumentos.begin(), argumentos.end());
  for (char** e = environ; e && *e; ++e) {
    std::string entrada(*e);
    std::string nombre = entrada.substr(0, entrada.find('='));
    bool reemplazada = false;
    for (const auto& extra : entorno_extra)
      if (extra.substr(0, extra.find('=')) == nombre) reemplazada = true;
    if (!reemplazada) v.textos_env.push_back(std::move(entrada));
  }
  v.textos_env.insert(v.textos_env.end(), entorno_extra.begin(), entorno_extra.end());
  for (auto& t : v.textos_args) v.argv.push_back(t.data());
  v.argv.push_back(nullptr);
  for (auto& t : v.textos_env) v.envp.push_back(t.data());
  v.envp.push_back(nullptr);
  return v;
}

}  // namespace

std::string texto_proceso_vencido(const std::string& programa, std::chrono::milliseconds limite) {
  return "El programa " + programa + " no terminó en " + segundos_texto(limite) + " y se detuvo.";
}

std::string texto_salida_excesiva(const std::string& programa, std::size_t maximo) {
  constexpr std::size_t kMb = 1024 * 1024;
  return "El programa " + programa + " escribió más de " + std::to_string((maximo + kMb - 1) / kMb) +
         " MB y se detuvo.";
}

std::string texto_arranque_vencido(const std::string& programa, std::chrono::milliseconds limite) {
  return "El programa " + programa + " no arrancó en " + segundos_texto(limite) + ".";
}

std::optional<std::string> programa_buscar(const std::string& nombre) {
  if (nombre.empty()) return std::nullopt;
  if (nombre.find('/') != std::string::npos) {
    if (ejecutable(nombre)) return nombre;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string lista = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t inicio = 0;
  while (true) {
    std::size_t fin = lista.find(':', inicio);
    std::string carpeta = lista.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio);
    std::string ruta = (carpeta.empty() ? std::string(".") : carpeta) + "/" + nombre;
    if (ejecutable(ruta)) return ruta;
    if (fin == std::string::npos) break;
    inicio = fin + 1;
  }
  return std::nullopt;
}

Resultado<ProcesoTerminado> proceso_ejecutar(const std::string& programa, const std::vector<std::string>& argumentos,
                                             const OpcionesProceso& opciones, std::source_location donde) {
  espera_vigilar(("programa " + programa).c_str(), donde);
  const Reloj::time_point limite = Reloj::now() + opciones.limite;
  auto ruta = programa_buscar(programa);
  if (!ruta) return Fallo{kTextoProgramaNoEncontrado, ENOENT};
  Vectores v = vectores(programa, argumentos, opciones.entorno_extra);

  auto salida = tuberia_crear();
  if (!salida) return salida.fallo();
  auto errores = tuberia_crear();
  if (!errores) return errores.fallo();

  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&acciones, salida->escritura.fd(), 1);
  posix_spawn_file_actions_adddup2(&acciones, errores->escritura.fd(), 2);
  posix_spawn_file_actions_addclosefrom_np(&acciones, 3);
  posix_spawnattr_t atributos;
  posix_spawnattr_init(&atributos);
  sigset_t vacio, por_defecto;
  sigemptyset(&vacio);
  sigemptyset(&por_defecto);
  sigaddset(&por_defecto, SIGPIPE);
  posix_spawnattr_setsigmask(&atributos, &vacio);
  posix_spawnattr_setsigdefault(&atributos, &por_defecto);
  // A group of its own: a time-out also reaches whatever the program started (a script's
  // sleep would otherwise keep our pipes open).
  posix_spawnattr_setpgroup(&atributos, 0);
  posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  pid_t pid = -1;
  int r = ::posix_spawn(&pid, ruta->c_str(), &acciones, &atributos, v.argv.data(), v.envp.data());
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&atributos);
  // Our copies of the writing ends go, so the reads below end when the child's do.
  salida->escritura = Descriptor();
  errores->escritura = Descriptor();
  if (r != 0) return fallo_sistema(r);

  // The child's end is watched with the pipes: a program that exits while something it
  // started still holds them is done once what is already there has been read.
  Descriptor fin_hijo(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  ProcesoTerminado fin;
  Descriptor* lecturas[2] = {&salida->lectura, &errores->lectura};
  struct pollfd fds[3] = {{salida->lectura.fd(), POLLIN, 0}, {errores->lectura.fd(), POLLIN, 0}, {fin_hijo.fd(), POLLIN, 0}};
  std::string* destinos[2] = {&fin.salida, &fin.errores};
  int abiertos = 2;
  Reloj::time_point hasta = limite;
  bool excedida = false;
  char bufer[8192];
  while (abiertos > 0 && !excedida) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - Reloj::now()).count();
    if (resta <= 0) break;
    // Both streams are drained together so a child filling one pipe never blocks.
    int n = ::poll(fds, 3, static_cast<int>(std::min<long long>(resta, 60000)));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t leidos = ::read(fds[i].fd, bufer, sizeof bufer);
      if (leidos > 0) {
        destinos[i]->append(bufer, static_cast<std::size_t>(leidos));
        // Nothing the program says past this is read: memory stays bounded however much it writes.
        excedida = fin.salida.size() + fin.errores.size() > opciones.salida_maxima;
        if (excedida) break;
      } else if (leidos == 0 || errno != EINTR) {
        *lecturas[i] = Descriptor();
        fds[i].fd = -1;
        --abiertos;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      fds[2].fd = -1;
      hasta = std::min(limite, Reloj::now() + kGraciaTrasSalir);
    }
  }

  int estado = 0;
  if (!excedida && hijo_esperar(pid, fin_hijo, abiertos == 0 ? limite : Reloj::now(), estado)) {
    fin.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return fin;
  }
  ::kill(-pid, SIGKILL);
  hijo_recoger(pid, fin_hijo);
  if (excedida) return Fallo{texto_salida_excesiva(programa, opciones.salida_maxima), EFBIG};
  return Fallo{texto_proceso_vencido(programa, opciones.limite), ETIMEDOUT};
}

Resultado<void> proceso_desprender(const std::string& programa, const std::vector<std::string>& argumentos,
                                   std::chrono::milliseconds limite, std::source_location donde) {
  espera_vigilar(("programa " + programa).c_str(), donde);
  const Reloj::time_point hasta = Reloj::now() + limite;
  auto ruta = programa_buscar(programa);
  if (!ruta) return Fallo{kTextoProgramaNoEncontrado, ENOENT};
  Vectores v = vectores(programa, argumentos, {});
  const char* destino = ruta->c_str();

  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  auto aviso = tuberia_crear();
  if (!aviso) return aviso.fallo();
  const int escribir_aviso = aviso->escritura.fd();

  pid_t intermedio = ::fork();
  if (intermedio < 0) return fallo_sistema(errno);
  if (intermedio == 0) {
    // Only async-signal-safe calls from here on: no destructor runs in the children.
    ::setsid();
    pid_t nieto = ::fork();
    if (nieto < 0) {
      int e = errno;
      (void)!::write(escribir_aviso, &e, sizeof e);
      ::_exit(1);
    }
    if (nieto > 0) ::_exit(0);
    int nulo = ::open("/dev/null", O_RDWR);
    if (nulo >= 0) {
      ::dup2(nulo, 0);
      ::dup2(nulo, 1);
      ::dup2(nulo, 2);
      if (nulo > 2) ::close(nulo);
    }
    sigset_t vacio;
    sigemptyset(&vacio);
    ::sigprocmask(SIG_SETMASK, &vacio, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(destino, v.argv.data(), v.envp.data());
    int e = errno;
    (void)!::write(escribir_aviso, &e, sizeof e);
    ::_exit(127);
  }

  aviso->escritura = Descriptor();
  // The intermediate child only forks and exits.
  int estado = 0;
  while (::waitpid(intermedio, &estado, 0) < 0 && errno == EINTR) {
  }
  // The exec closes the pipe (close-on-exec); an exec from a stalled disk may not come soon.
  int error = 0;
  ssize_t n = -1;
  while (true) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - Reloj::now()).count();
    if (resta <= 0) return Fallo{texto_arranque_vencido(programa, limite), ETIMEDOUT};
    struct pollfd p = {aviso->lectura.fd(), POLLIN, 0};
    int listo = ::poll(&p, 1, static_cast<int>(std::min<long long>(resta, 60000)));
    if (listo < 0 && errno != EINTR) return fallo_sistema(errno);
    if (listo <= 0) continue;
    n = ::read(aviso->lectura.fd(), &error, sizeof error);
    if (n >= 0 || errno != EINTR) break;
  }
  if (n == 0) return {};
  return fallo_sistema(n == static_cast<ssize_t>(sizeof error) ? error : EIO);
}

}  // namespace rk::comun
