/*
 * Works on a copy of the finished download taken under its lock, so reading and starting the
 * package hold no lock. The file goes piece by piece through the same VerificacionPaquete steps as
 * the download, and a mismatch returns before anything is launched. The offer's format then picks
 * how the package is started.
 */
#include "actualizaciones/instalador.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "actualizaciones/paquete_verificacion.h"
#include "comun/descriptor.h"
#include "comun/proceso.h"

namespace rk::actualizaciones {
namespace {

comun::Resultado<void> paquete_comprobar(const DescargaLista& d) {
  comun::Descriptor archivo(::open(d.ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (!archivo) return comun::Fallo{kTextoDescargaNoDisponible};
  VerificacionPaquete verificacion(d.version);
  std::vector<char> pieza(kPiezaPaquete);
  for (;;) {
    const ssize_t n = ::read(archivo.fd(), pieza.data(), pieza.size());
    if (n < 0) {
      // A signal can interrupt the read before any byte arrives; that is no failure, so the same
      // read is tried again.
      if (errno == EINTR) continue;
      return comun::Fallo{kTextoDescargaInterrumpida};
    }
    if (n == 0) break;
    if (!verificacion.admitir(static_cast<std::uint64_t>(n))) return comun::Fallo{kTextoTamanoNoCoincide};
    verificacion.agregar({pieza.data(), static_cast<std::size_t>(n)});
  }
  // A file cut short can pass the test on each piece, so its missing bytes show only here, at the
  // end.
  if (!verificacion.completa()) return comun::Fallo{kTextoNoVerificado};
  return {};
}

}  // namespace

comun::Resultado<DescargaLista> descarga_lista_copiar(EstadoActualizador& estado) {
  std::lock_guard<std::mutex> l(estado.cerrojo_descargada);
  if (!estado.descargada) return comun::Fallo{kTextoSinDescarga};
  return *estado.descargada;
}

comun::Resultado<void> instalador_abrir(const DescargaLista& descarga, const AbrirConSistema& abrir_con_sistema) {
  if (auto r = paquete_comprobar(descarga); !r) return r;
  const std::string ruta = descarga.ruta.string();
  if (descarga.version.formato == "appimage") {
    // The download left the file at 0600, and without the execute bit it could not be started.
    if (::chmod(ruta.c_str(), 0700) != 0) return comun::Fallo{kTextoAppImageNoHabilitada};
    // A program of its own: no arguments, null streams, never waited for nor left a zombie.
    if (!comun::proceso_desprender(ruta, {})) return comun::Fallo{kTextoAppImageNoAbierta};
    return {};
  }
  // The empty function is tested first, since calling it would throw std::bad_function_call.
  if (!abrir_con_sistema || !abrir_con_sistema(ruta)) return comun::Fallo{kTextoInstaladorNoAbierto};
  return {};
}

}  // namespace rk::actualizaciones
