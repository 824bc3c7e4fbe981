#include "catalogo/flujo_archivo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace rk::catalogo {
namespace {

// pread until `largo` bytes or the end; answers how many were read.
std::size_t leer_en(int fd, char* destino, std::size_t largo, long desde) {
  std::size_t leidos = 0;
  while (leidos < largo) {
    const ssize_t n = ::pread(fd, destino + leidos, largo - leidos, desde + static_cast<long>(leidos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    leidos += static_cast<std::size_t>(n);
  }
  return leidos;
}

// Windows of finished streams, kept for the thread's next files: a fresh 8 KiB block per
// file made the allocator sort its free lists every time, a good part of a scan's CPU.
thread_local std::vector<std::string> ventanas_libres;

}  // namespace

FlujoArchivo::FlujoArchivo(std::string ruta) : ruta_(std::move(ruta)), fd_(::open(ruta_.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ && ::fstat(fd_.fd(), &metadatos_) != 0) fd_ = comun::Descriptor();
  if (fd_) tamano_ = static_cast<long>(metadatos_.st_size);
  if (fd_ && !ventanas_libres.empty()) {
    ventana_ = std::move(ventanas_libres.back());
    ventanas_libres.pop_back();
    ventana_.clear();
  }
}

FlujoArchivo::~FlujoArchivo() {
  if (ventana_.capacity() >= kVentana && ventanas_libres.size() < 4) ventanas_libres.push_back(std::move(ventana_));
}

TagLib::ByteVector FlujoArchivo::readBlock(unsigned long largo) {
  if (!fd_ || largo == 0 || posicion_ >= tamano_) return {};
  const std::size_t n = static_cast<std::size_t>(std::min<long>(static_cast<long>(largo), tamano_ - posicion_));
  const long fin_ventana = ventana_inicio_ + static_cast<long>(ventana_.size());
  if (posicion_ < ventana_inicio_ || posicion_ + static_cast<long>(n) > fin_ventana) {
    if (n >= kVentana) {
      // A large block (a picture, a whole tag) is read straight into its place.
      TagLib::ByteVector datos(static_cast<unsigned int>(n), '\0');
      const std::size_t leidos = leer_en(fd_.fd(), datos.data(), n, posicion_);
      datos.resize(static_cast<unsigned int>(leidos));
      posicion_ += static_cast<long>(leidos);
      return datos;
    }
    ventana_.resize(kVentana);
    ventana_.resize(leer_en(fd_.fd(), ventana_.data(), kVentana, posicion_));
    ventana_inicio_ = posicion_;
  }
  const std::size_t desde = static_cast<std::size_t>(posicion_ - ventana_inicio_);
  const std::size_t dados = std::min(n, ventana_.size() - desde);
  posicion_ += static_cast<long>(dados);
  return TagLib::ByteVector(ventana_.data() + desde, static_cast<unsigned int>(dados));
}

void FlujoArchivo::seek(long desplazamiento, Position desde) {
  long base = 0;
  if (desde == Current) base = posicion_;
  else if (desde == End) base = tamano_;
  if (base + desplazamiento >= 0) posicion_ = base + desplazamiento;
}

}  // namespace rk::catalogo
