#include "comun/proceso.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "comun/descriptor.h"
#include "comun/error_sistema.h"

extern char** environ;

namespace rk::comun {
namespace {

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
                                             const std::vector<std::string>& entorno_extra) {
  auto ruta = programa_buscar(programa);
  if (!ruta) return Fallo{kTextoProgramaNoEncontrado, ENOENT};
  Vectores v = vectores(programa, argumentos, entorno_extra);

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
  posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int r = ::posix_spawn(&pid, ruta->c_str(), &acciones, &atributos, v.argv.data(), v.envp.data());
  posix_spawn_file_actions_destroy(&acciones);
  posix_spawnattr_destroy(&atributos);
  // Our copies of the writing ends go, so the reads below end when the child's do.
  salida->escritura = Descriptor();
  errores->escritura = Descriptor();
  if (r != 0) return fallo_sistema(r);

  ProcesoTerminado fin;
  // Both streams are drained together so a child filling one pipe never blocks.
  Descriptor* lecturas[2] = {&salida->lectura, &errores->lectura};
  struct pollfd fds[2] = {{salida->lectura.fd(), POLLIN, 0}, {errores->lectura.fd(), POLLIN, 0}};
  std::string* destinos[2] = {&fin.salida, &fin.errores};
  int abiertos = 2;
  char bufer[8192];
  while (abiertos > 0) {
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t leidos = ::read(fds[i].fd, bufer, sizeof bufer);
      if (leidos > 0) {
        destinos[i]->append(bufer, static_cast<std::size_t>(leidos));
      } else if (leidos == 0 || errno != EINTR) {
        *lecturas[i] = Descriptor();
        fds[i].fd = -1;
        --abiertos;
      }
    }
  }

  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0) {
    if (errno != EINTR) return fin;
  }
  fin.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  return fin;
}

Resultado<void> proceso_desprender(const std::string& programa, const std::vector<std::string>& argumentos) {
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
  int estado = 0;
  while (::waitpid(intermedio, &estado, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  do {
    n = ::read(aviso->lectura.fd(), &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  if (n == 0) return {};
  return fallo_sistema(n == static_cast<ssize_t>(sizeof error) ? error : EIO);
}

}  // namespace rk::comun
