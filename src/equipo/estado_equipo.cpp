#include "equipo/estado_equipo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>


namespace rk::equipo {
namespace {
std::atomic<std::shared_ptr<EstadoEquipo>*> g_estado{nullptr};

std::string error_sistema(int e) { return std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")"; }

// TODO(comun): replace with the shared atomic writer once it lands.
std::optional<std::string> escribir_atomico(const std::filesystem::path& ruta, const std::string& texto, mode_t modo) {
  std::string plantilla = ruta.string() + ".XXXXXX";
  int fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
  if (fd < 0) return error_sistema(errno);
  auto fallar = [&](int e) {
    ::close(fd);
    ::unlink(plantilla.c_str());
    return std::optional<std::string>(error_sistema(e));
  };
  if (::fchmod(fd, modo) != 0) return fallar(errno);
  std::size_t hecho = 0;
  while (hecho < texto.size()) {
    ssize_t n = ::write(fd, texto.data() + hecho, texto.size() - hecho);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fallar(errno);
    }
    hecho += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fallar(errno);
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(plantilla.c_str());
    return error_sistema(e);
  }
  if (::rename(plantilla.c_str(), ruta.c_str()) != 0) {
    int e = errno;
    ::unlink(plantilla.c_str());
    return error_sistema(e);
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::string> disco_guardar(EstadoEquipo& estado) {
  std::lock_guard<std::mutex> l(estado.cerrojo);
  std::string texto = disco_texto(estado.disco);
  if (estado.ruta.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(estado.ruta.parent_path(), ec);
    if (ec) return error_sistema(ec.value());
  }
  // Holds the device key: private from the moment the file exists.
  return escribir_atomico(estado.ruta, texto, 0600);
}

bool estado_equipo_fijar(std::shared_ptr<EstadoEquipo> estado) {
  auto* nuevo = new std::shared_ptr<EstadoEquipo>(std::move(estado));
  std::shared_ptr<EstadoEquipo>* esperado = nullptr;
  if (g_estado.compare_exchange_strong(esperado, nuevo, std::memory_order_acq_rel)) return true;
  delete nuevo;
  return false;
}

std::shared_ptr<EstadoEquipo> estado_equipo() {
  auto* p = g_estado.load(std::memory_order_acquire);
  return p ? *p : nullptr;
}

}  // namespace rk::equipo
