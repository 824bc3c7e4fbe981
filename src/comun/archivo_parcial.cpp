/*
 * Creates a file exclusively under a partial name, takes its bytes, then flushes, closes and
 * renames it over the destination. crear hands out an object that owns the descriptor and the
 * name; escribir appends while the descriptor is open, and terminar runs asentar before colocar.
 * armado_ says whether the name on disk is still this object's to remove, and abandonar, which the
 * destructor calls, acts on it.
 */
#include "comun/archivo_parcial.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "comun/error_sistema.h"
#include "comun/hashes.h"
#include "comun/hilo_ventana.h"

namespace rk::comun {
namespace {

constexpr int kIntentos = 16;

// The wait as the window's-thread rule names it, the same words as the whole-file writers.
const char* que_espera(ArchivoParcial::Durabilidad durabilidad) {
  return durabilidad == ArchivoParcial::Durabilidad::en_disco ? "escritura duradera" : "escritura de archivo";
}

void sincronizar_carpeta(const std::filesystem::path& carpeta) {
  Descriptor d(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d) ::fsync(d.fd());  // some filesystems refuse fsync on folders; durability only
}

}  // namespace

std::filesystem::path carpeta_de(const std::filesystem::path& ruta) {
  std::filesystem::path carpeta = ruta.parent_path();
  return carpeta.empty() ? std::filesystem::path(".") : carpeta;
}

std::filesystem::path ruta_oculta(const std::filesystem::path& destino) {
  // The destination's own folder keeps both names on one filesystem, as rename requires.
  return carpeta_de(destino) / ("." + destino.filename().string() + "." + id_aleatorio_hex(16) + ".tmp");
}

ArchivoParcial::ArchivoParcial(Descriptor archivo, std::filesystem::path ruta, std::filesystem::path destino,
                               Durabilidad durabilidad, dev_t dispositivo, ino_t nodo)
    : archivo_(std::move(archivo)),
      ruta_(std::move(ruta)),
      destino_(std::move(destino)),
      durabilidad_(durabilidad),
      dispositivo_(dispositivo),
      nodo_(nodo),
      armado_(true) {}

// Takes over the duty to remove the file: `otro` is left disarmed, so its destructor does not
// touch the disk.
ArchivoParcial::ArchivoParcial(ArchivoParcial&& otro) noexcept
    : archivo_(std::move(otro.archivo_)),
      ruta_(std::move(otro.ruta_)),
      destino_(std::move(otro.destino_)),
      durabilidad_(otro.durabilidad_),
      dispositivo_(otro.dispositivo_),
      nodo_(otro.nodo_),
      escritos_(otro.escritos_),
      armado_(std::exchange(otro.armado_, false)) {}

ArchivoParcial& ArchivoParcial::operator=(ArchivoParcial&& otro) noexcept {
  if (this != &otro) {
    // Must come first: once the fields are overwritten, the name of an unfinished file held here
    // would be lost and the file left behind.
    abandonar();
    archivo_ = std::move(otro.archivo_);
    ruta_ = std::move(otro.ruta_);
    destino_ = std::move(otro.destino_);
    durabilidad_ = otro.durabilidad_;
    dispositivo_ = otro.dispositivo_;
    nodo_ = otro.nodo_;
    escritos_ = otro.escritos_;
    armado_ = std::exchange(otro.armado_, false);
  }
  return *this;
}

Resultado<ArchivoParcial> ArchivoParcial::crear(std::filesystem::path destino, const Nombrar& nombrar, mode_t modo,
                                                Durabilidad durabilidad, std::source_location donde) {
  espera_vigilar(que_espera(durabilidad), donde);
  std::filesystem::path anterior;
  for (int intento = 0; intento < kIntentos; ++intento) {
    std::filesystem::path ruta = nombrar();
    // A namer that repeats itself has nothing else to offer, so the loop ends with EEXIST. The
    // first round has no earlier name to compare with.
    if (intento > 0 && ruta == anterior) break;
    Descriptor d(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, modo));
    if (d) {
      // Device and inode identify the file made here, so that abandonar can tell it from another
      // put later under the same name.
      struct stat info {};
      if (::fstat(d.fd(), &info) != 0) {
        // Kept before unlink, which may change errno.
        const int error = errno;
        ::unlink(ruta.c_str());
        return fallo_sistema(error);
      }
      return ArchivoParcial(std::move(d), std::move(ruta), std::move(destino), durabilidad, info.st_dev, info.st_ino);
    }
    if (errno != EEXIST) return fallo_sistema(errno);
    anterior = std::move(ruta);
  }
  return fallo_sistema(EEXIST);
}

Resultado<ArchivoParcial> ArchivoParcial::crear(std::filesystem::path destino, mode_t modo, Durabilidad durabilidad,
                                                std::source_location donde) {
  // A copy, because `destino` is moved into the other crear while the lambda still needs the path
  // at each try.
  const std::filesystem::path junto = destino;
  return crear(std::move(destino), [&] { return ruta_oculta(junto); }, modo, durabilidad, donde);
}

Resultado<void> ArchivoParcial::escribir(std::string_view datos) {
  if (!archivo_) return fallo_sistema(EBADF);
  auto hecho = escribir_todo(archivo_.fd(), datos);
  if (hecho) escritos_ += datos.size();
  return hecho;
}

Resultado<void> ArchivoParcial::asentar(std::source_location donde) {
  if (!archivo_) return fallo_sistema(EBADF);
  Resultado<void> hecho;
  if (durabilidad_ == Durabilidad::en_disco) {
    espera_vigilar(que_espera(durabilidad_), donde);
    if (::fsync(archivo_.fd()) != 0) hecho = fallo_sistema(errno);
  }
  // Closes even after a failed flush, and the flush's error is the one answered.
  if (auto cerrado = archivo_.cerrar(); hecho && !cerrado) hecho = cerrado;
  return hecho;
}

Resultado<void> ArchivoParcial::colocar(std::source_location donde) {
  if (archivo_ || !armado_) std::abort();  // only a closed file that is still ours moves
  // A file written in place already has its final name, so there is nothing to rename. A failed
  // rename leaves armado_ set, and the partial file is still removed later.
  if (ruta_ != destino_ && ::rename(ruta_.c_str(), destino_.c_str()) != 0) return fallo_sistema(errno);
  // For a file written in place ruta_ is the destination itself: left armed, the destructor would
  // delete the finished file.
  armado_ = false;
  if (durabilidad_ == Durabilidad::en_disco) {
    espera_vigilar(que_espera(durabilidad_), donde);
    sincronizar_carpeta(carpeta_de(destino_));
  }
  return {};
}

Resultado<void> ArchivoParcial::terminar(std::source_location donde) {
  if (auto hecho = asentar(donde); !hecho) return hecho;
  return colocar(donde);
}

void ArchivoParcial::abandonar() {
  (void)archivo_.cerrar();
  // A second call, or one after a move or a successful colocar, ends here.
  if (!armado_) return;
  armado_ = false;
  struct stat ahora {};
  // lstat looks at the name itself, so a link put there is not taken for the file created here.
  if (::lstat(ruta_.c_str(), &ahora) == 0 && ahora.st_dev == dispositivo_ && ahora.st_ino == nodo_)
    (void)::unlink(ruta_.c_str());
}

}  // namespace rk::comun
