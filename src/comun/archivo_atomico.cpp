#include "comun/archivo_atomico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "comun/descriptor.h"
#include "comun/error_sistema.h"
#include "comun/hashes.h"

namespace rk::comun {

namespace {

void sincronizar_carpeta(const std::filesystem::path& carpeta) {
  Descriptor d(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d) ::fsync(d.fd());  // some filesystems refuse fsync on folders; durability only
}

}  // namespace

Resultado<void> archivo_escribir_atomico(const std::filesystem::path& destino, std::string_view contenido, mode_t modo) {
  std::filesystem::path carpeta = destino.parent_path();
  if (carpeta.empty()) carpeta = ".";
  const std::string nombre = destino.filename().string();

  Descriptor d;
  std::filesystem::path temporal;
  for (int intento = 0; intento < 16 && !d; ++intento) {
    temporal = carpeta / ("." + nombre + "." + id_aleatorio_hex(16) + ".tmp");
    d = Descriptor(::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, modo));
    if (!d && errno != EEXIST) return fallo_sistema(errno);
  }
  if (!d) return fallo_sistema(EEXIST);

  auto hecho = escribir_todo(d.fd(), contenido);
  if (hecho && ::fsync(d.fd()) != 0) hecho = fallo_sistema(errno);
  if (auto cerrado = d.cerrar(); hecho && !cerrado) hecho = cerrado;
  if (hecho && ::rename(temporal.c_str(), destino.c_str()) != 0) hecho = fallo_sistema(errno);
  if (!hecho) {
    ::unlink(temporal.c_str());
    return hecho;
  }
  // The new file is in place; a failed folder flush only weakens durability.
  sincronizar_carpeta(carpeta);
  return {};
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

Resultado<void> carpeta_crear(const std::filesystem::path& carpeta) {
  if (carpeta.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec) return fallo_sistema(ec.value());
  if (!std::filesystem::is_directory(carpeta, ec)) return fallo_sistema(ENOTDIR);
  return {};
}

}  // namespace rk::comun
