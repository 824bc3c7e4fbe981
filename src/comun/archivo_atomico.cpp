#include "comun/archivo_atomico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "comun/descriptor.h"
#include "comun/error_sistema.h"
#include "comun/hashes.h"
#include "comun/hilo_ventana.h"

namespace rk::comun {

namespace {

std::atomic<GanchoSincronizar> g_gancho_sincronizar{nullptr};

void sincronizar_carpeta(const std::filesystem::path& carpeta) {
  Descriptor d(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d) ::fsync(d.fd());  // some filesystems refuse fsync on folders; durability only
}

std::filesystem::path carpeta_de(const std::filesystem::path& destino) {
  std::filesystem::path carpeta = destino.parent_path();
  return carpeta.empty() ? std::filesystem::path(".") : carpeta;
}

struct Temporal {
  Descriptor d;
  std::filesystem::path ruta;
};

// A new, uniquely named temporary file beside `destino`, holding `contenido`.
Resultado<Temporal> temporal_escribir(const std::filesystem::path& destino, std::string_view contenido, mode_t modo) {
  const std::filesystem::path carpeta = carpeta_de(destino);
  const std::string nombre = destino.filename().string();
  Temporal t;
  for (int intento = 0; intento < 16 && !t.d; ++intento) {
    t.ruta = carpeta / ("." + nombre + "." + id_aleatorio_hex(16) + ".tmp");
    t.d = Descriptor(::open(t.ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, modo));
    if (!t.d && errno != EEXIST) return fallo_sistema(errno);
  }
  if (!t.d) return fallo_sistema(EEXIST);
  if (auto hecho = escribir_todo(t.d.fd(), contenido); !hecho) {
    ::unlink(t.ruta.c_str());
    return hecho.fallo();
  }
  return t;
}

}  // namespace

void archivo_atomico_gancho_sincronizar(GanchoSincronizar gancho) { g_gancho_sincronizar.store(gancho); }

Resultado<void> archivo_escribir_atomico(const std::filesystem::path& destino, std::string_view contenido, mode_t modo,
                                         std::source_location donde) {
  espera_vigilar("escritura duradera", donde);
  auto t = temporal_escribir(destino, contenido, modo);
  if (!t) return t.fallo();
  Resultado<void> hecho;
  if (auto gancho = g_gancho_sincronizar.load()) gancho(destino);
  if (::fsync(t->d.fd()) != 0) hecho = fallo_sistema(errno);
  if (auto cerrado = t->d.cerrar(); hecho && !cerrado) hecho = cerrado;
  if (hecho && ::rename(t->ruta.c_str(), destino.c_str()) != 0) hecho = fallo_sistema(errno);
  if (!hecho) {
    ::unlink(t->ruta.c_str());
    return hecho;
  }
  // The new file is in place; a failed folder flush only weakens durability.
  sincronizar_carpeta(carpeta_de(destino));
  return {};
}

Resultado<void> archivo_escribir_reconstruible(const std::filesystem::path& destino, std::string_view contenido,
                                               mode_t modo, std::source_location donde) {
  espera_vigilar("escritura de archivo", donde);
  // A free name is written in place: one change of the folder instead of two (a temporary
  // name and a rename), which counts when a scan writes thousands into one folder. Readers
  // tell a file still being written by its size, as they tell one cut by a power failure.
  if (Descriptor d(::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, modo)); d) {
    struct stat nuestro {};
    Resultado<void> hecho;
    if (::fstat(d.fd(), &nuestro) != 0) hecho = fallo_sistema(errno);
    if (hecho) hecho = escribir_todo(d.fd(), contenido);
    if (auto cerrado = d.cerrar(); hecho && !cerrado) hecho = cerrado;
    if (!hecho) {
      // Unless another writer has put its own file under the name meanwhile.
      struct stat ahora {};
      if (::stat(destino.c_str(), &ahora) == 0 && ahora.st_dev == nuestro.st_dev && ahora.st_ino == nuestro.st_ino)
        ::unlink(destino.c_str());
    }
    return hecho;
  } else if (errno != EEXIST) {
    return fallo_sistema(errno);
  }
  auto t = temporal_escribir(destino, contenido, modo);
  if (!t) return t.fallo();
  Resultado<void> hecho = t->d.cerrar();
  if (hecho && ::rename(t->ruta.c_str(), destino.c_str()) != 0) hecho = fallo_sistema(errno);
  if (!hecho) ::unlink(t->ruta.c_str());
  return hecho;
}

namespace {

// The writer's temporary name ".{name}.{16 hex}.tmp"; `nombre` empty: of any file.
bool es_temporal(std::string_view archivo, std::string_view nombre) {
  constexpr std::string_view sufijo = ".tmp";
  constexpr std::size_t kDigitos = 16;
  if (archivo.size() < 1 + 1 + kDigitos + sufijo.size() + 1 || archivo.front() != '.' || !archivo.ends_with(sufijo))
    return false;
  const std::string_view resto = archivo.substr(0, archivo.size() - sufijo.size());
  const std::string_view digitos = resto.substr(resto.size() - kDigitos);
  if (digitos.find_first_not_of("0123456789abcdef") != std::string_view::npos) return false;
  const std::string_view cabeza = resto.substr(0, resto.size() - kDigitos);  // ".{name}."
  if (cabeza.size() < 3 || cabeza.back() != '.') return false;
  return nombre.empty() || cabeza.substr(1, cabeza.size() - 2) == nombre;
}

std::size_t temporales_quitar(const std::filesystem::path& carpeta, std::string_view nombre) {
  std::size_t quitados = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    if (!es_temporal(it->path().filename().string(), nombre)) continue;
    // unlink never removes a folder, whatever its name.
    if (::unlink(it->path().c_str()) == 0) ++quitados;
  }
  return quitados;
}

}  // namespace

std::size_t archivo_atomico_limpiar_restos(const std::filesystem::path& destino) {
  std::filesystem::path carpeta = destino.parent_path();
  if (carpeta.empty()) carpeta = ".";
  const std::string nombre = destino.filename().string();
  if (nombre.empty()) return 0;
  return temporales_quitar(carpeta, nombre);
}

std::size_t archivo_atomico_limpiar_carpeta(const std::filesystem::path& carpeta) {
  return temporales_quitar(carpeta, {});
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
