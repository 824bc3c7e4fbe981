/*
 * Writes a Wi-Fi key to a private file for one connection attempt and clears out files that
 * interrupted attempts left behind. Creation puts a random number after a shared prefix, and the
 * sweep finds its candidates by that same prefix, so both must keep using it. Age is the file's
 * modification time against the wall clock, hence CLOCK_REALTIME.
 */
#include "red_linux/credenciales.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "comun/descriptor.h"
#include "comun/hashes.h"
#include "comun/utf8.h"

namespace rk::red_linux {

namespace fs = std::filesystem;

void credenciales_barrer(const fs::path& carpeta, std::timespec ahora) {
  std::error_code ec;
  fs::directory_iterator it(carpeta, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path ruta = it->path();
    if (!comun::utf8_reparado(ruta.filename().native()).starts_with(kPrefijoCredencial)) continue;
    // Judged on the entry itself: a link named like a credential is never followed.
    struct stat st{};
    if (::lstat(ruta.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::timespec& m = st.st_mtim;
    if (m.tv_sec > ahora.tv_sec || (m.tv_sec == ahora.tv_sec && m.tv_nsec > ahora.tv_nsec)) continue;
    // Borrows a second when the nanoseconds run backwards, so only whole elapsed seconds count:
    // from 100.9 to 221.1 gives 121 - 1 = 120, which is not above the limit, and the file stays.
    long segundos = ahora.tv_sec - m.tv_sec - (ahora.tv_nsec < m.tv_nsec ? 1 : 0);
    if (segundos > kCredencialVidaSegundos) ::unlink(ruta.c_str());
  }
}

void credenciales_barrer(const fs::path& carpeta) {
  std::timespec ahora{};
  ::clock_gettime(CLOCK_REALTIME, &ahora);
  credenciales_barrer(carpeta, ahora);
}

comun::Resultado<fs::path> credencial_crear(const fs::path& carpeta, const std::string& clave) {
  fs::path ruta = carpeta / (kPrefijoCredencial + comun::hex16(comun::aleatorio_u64()));
  // Exclusive: a name that exists, or a link planted under it, is refused, never written through.
  comun::Descriptor fd(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return comun::Fallo{kTextoCredencialNoPreparada, errno};
  const std::string linea = "802-11-wireless-security.psk:" + clave + "\n";
  auto escrito = comun::escribir_todo(fd.fd(), linea);
  // A failed close counts as a failed write, since some file systems report a lost write only
  // then.
  auto cerrado = escrito ? fd.cerrar() : comun::Resultado<void>();
  if (!escrito || !cerrado) {
    ::unlink(ruta.c_str());
    return comun::Fallo{kTextoCredencialNoPreparada};
  }
  return ruta;
}

}  // namespace rk::red_linux
