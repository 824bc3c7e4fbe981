#include "stream/respuestas.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <memory>

#include "comun/descriptor.h"
#include "comun/error_sistema.h"

namespace rk::stream {
namespace {

// sendfile has no flag against SIGPIPE: the signal is blocked for this thread while the body
// goes out, and one that the copy itself raised is taken off the thread before unblocking.
class SinSigpipe {
 public:
  SinSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &antes_);
    sigset_t pendientes;
    sigpending(&pendientes);
    ya_pendiente_ = sigismember(&pendientes, SIGPIPE) == 1;
  }
  ~SinSigpipe() {
    if (!ya_pendiente_) {
      sigset_t pendientes;
      sigpending(&pendientes);
      if (sigismember(&pendientes, SIGPIPE) == 1) {
        timespec cero{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &cero) == -1 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &antes_, nullptr);
  }
  SinSigpipe(const SinSigpipe&) = delete;
  SinSigpipe& operator=(const SinSigpipe&) = delete;

 private:
  sigset_t pipe_, antes_;
  bool ya_pendiente_ = false;
};

// The portable copy: one buffer per connection, read then written.
comun::Resultado<void> copiar_leyendo(Conexion& conexion, int archivo, off_t desde,
                                      std::uint64_t restante) {
  auto buffer = std::make_unique<char[]>(kPiezaCuerpo);
  while (restante > 0) {
    size_t pedir = static_cast<size_t>(std::min<std::uint64_t>(restante, kPiezaCuerpo));
    ssize_t n = ::pread(archivo, buffer.get(), pedir, desde);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return comun::fallo_sistema(errno);
    if (n == 0) return {};  // the file shrank
    if (auto hecho = conexion.escribir({buffer.get(), static_cast<size_t>(n)}); !hecho) return hecho;
    desde += n;
    restante -= static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace

std::string respuesta_error_texto(int codigo, std::string_view razon, std::string_view cuerpo) {
  std::string t = "HTTP/1.1 " + std::to_string(codigo) + " " + std::string(razon) +
                  "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "Access-Control-Allow-Origin: *\r\n"
                  "Content-Length: " +
                  std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n\r\n";
  t += cuerpo;
  return t;
}

std::string respuesta_416_texto(std::uint64_t tamano) {
  return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
         std::to_string(tamano) +
         "\r\nAccess-Control-Allow-Origin: *\r\n"
         "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

std::string cabeza_archivo_texto(std::string_view tipo, std::uint64_t tamano,
                                 const std::optional<Rango>& rango, std::string_view extra) {
  std::uint64_t longitud = rango ? rango->second - rango->first + 1 : tamano;
  std::string t = rango ? "HTTP/1.1 206 Partial Content" : "HTTP/1.1 200 OK";
  t += "\r\nContent-Type: ";
  t += tipo;
  t += "\r\nContent-Length: " + std::to_string(longitud) +
       "\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n";
  t += extra;
  if (rango) {
    t += "Content-Range: bytes " + std::to_string(rango->first) + "-" +
         std::to_string(rango->second) + "/" + std::to_string(tamano) + "\r\n";
  }
  t += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  return t;
}

comun::Resultado<void> respuesta_error_escribir(Conexion& conexion, int codigo, std::string_view razon,
                                                 std::string_view cuerpo) {
  return conexion.escribir(respuesta_error_texto(codigo, razon, cuerpo));
}

comun::Resultado<void> respuesta_416_escribir(Conexion& conexion, std::uint64_t tamano) {
  return conexion.escribir(respuesta_416_texto(tamano));
}

comun::Resultado<void> cuerpo_archivo_enviar(Conexion& conexion, const std::string& ruta,
                                             std::uint64_t inicio, std::uint64_t longitud) {
  // The name may have been replaced since its metadata was read: never wait on a FIFO that
  // took its place, and send only from a regular file.
  comun::Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!archivo) return comun::fallo_sistema(errno);
  struct stat info;
  if (::fstat(archivo.fd(), &info) != 0) return comun::fallo_sistema(errno);
  if (!S_ISREG(info.st_mode)) return comun::Fallo{"no es un archivo regular"};
  if (inicio > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return comun::fallo_sistema(EINVAL);
  }
  off_t desde = static_cast<off_t>(inicio);
  std::uint64_t restante = longitud;
  // The kernel copies page-cache pages straight to the socket; the pieces stay 131,072 bytes
  // so a slow page holds back at most one piece.
  SinSigpipe sin_sigpipe;
  while (restante > 0) {
    size_t pedir = static_cast<size_t>(std::min<std::uint64_t>(restante, kPiezaCuerpo));
    ssize_t n = ::sendfile(conexion.descriptor(), archivo.fd(), &desde, pedir);
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EINVAL || errno == ENOSYS) && restante == longitud) {
        return copiar_leyendo(conexion, archivo.fd(), desde, restante);
      }
      return comun::fallo_sistema(errno);
    }
    if (n == 0) return {};  // the file shrank
    restante -= static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace rk::stream
