#include "comun/archivo_atomico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "comun/error_sistema.h"
#include "comun/hashes.h"

namespace rk::comun {

namespace {

// A write that takes no byte; has no errno of its own.
constexpr int kSinAvance = -1;

// write() until everything is taken; EINTR is retried.
int escribir_todo(int fd, std::string_view datos) {
  const char* p = datos.data();
  std::size_t resta = datos.size();
  while (resta > 0) {
    ssize_t n = ::write(fd, p, resta);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return kSinAvance;
    p += n;
    resta -= static_cast<std::size_t>(n);
  }
  return 0;
}

int sincronizar_carpeta(const std::filesystem::path& carpeta) {
  int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;  // some filesystems refuse fsync on folders
  ::close(fd);
  return error;
}

}  // namespace

std::optional<std::string> archivo_escribir_atomico(const std::filesystem::path& destino,
                                                    std::string_view contenido, mode_t modo) {
  std::filesystem::path carpeta = destino.parent_path();
  if (carpeta.empty()) carpeta = ".";
  const std::string nombre = destino.filename().string();

  int fd = -1;
  std::filesystem::path temporal;
  for (int intento = 0; intento < 16 && fd < 0; ++intento) {
    temporal = carpeta / ("." + nombre + "." + id_aleatorio_hex(16) + ".tmp");
    fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, modo);
    if (fd < 0 && errno != EEXIST) return error_sistema(errno);
  }
  if (fd < 0) return error_sistema(EEXIST);

  int error = escribir_todo(fd, contenido);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporal.c_str(), destino.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporal.c_str());
    if (error == kSinAvance) return std::string("failed to write whole buffer");
    return error_sistema(error);
  }
  // The new file is in place; a failed folder flush only weakens durability.
  sincronizar_carpeta(carpeta);
  return std::nullopt;
}

std::size_t archivo_atomico_limpiar_restos(const std::filesystem::path& destino) {
  std::filesystem::path carpeta = destino.parent_path();
  if (carpeta.empty()) carpeta = ".";
  const std::string prefijo = "." + destino.filename().string() + ".";
  const std::string sufijo = ".tmp";
  std::size_t quitados = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    if (nombre.size() != prefijo.size() + 16 + sufijo.size() || nombre.compare(0, prefijo.size(), prefijo) != 0 ||
        nombre.compare(nombre.size() - sufijo.size(), sufijo.size(), sufijo) != 0)
      continue;
    const std::string_view digitos = std::string_view(nombre).substr(prefijo.size(), 16);
    if (digitos.find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
    // unlink never removes a folder, whatever its name.
    if (::unlink(it->path().c_str()) == 0) ++quitados;
  }
  return quitados;
}

std::optional<std::string> carpeta_crear(const std::filesystem::path& carpeta) {
  if (carpeta.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec) return error_sistema(ec.value());
  if (!std::filesystem::is_directory(carpeta, ec)) return error_sistema(ENOTDIR);
  return std::nullopt;
}

}  // namespace rk::comun
