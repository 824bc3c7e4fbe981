/*
 * Reads a byte range of a file in order through a buffer. leer, leer_exacto and saltar drain the
 * buffer and call rellenar only once it is empty, so posicion_ is the offset of the next refill,
 * not of the next byte handed out.
 */
#include "catalogo/zip_lectura.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rk::catalogo {

// A range that ends before it starts becomes an empty one.
ZipLectura::ZipLectura(int fd, std::uint64_t desde, std::uint64_t hasta)
    : fd_(fd), posicion_(desde), hasta_(std::max(desde, hasta)) {}

bool ZipLectura::rellenar() {
  // An error is final: later refills fail without touching the file.
  if (error_ || posicion_ >= hasta_) return false;
  std::size_t quiero = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), hasta_ - posicion_));
  ssize_t n;
  do {
    n = ::pread(fd_, buffer_.data(), quiero, static_cast<off_t>(posicion_));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // A file that ends before the range does is as broken as a failed read.
    error_ = true;
    return false;
  }
  inicio_ = 0;
  fin_ = static_cast<std::size_t>(n);
  posicion_ += static_cast<std::uint64_t>(n);
  return true;
}

// May give fewer than n bytes. Returns 0 at the end of the range and -1 after an error.
std::ptrdiff_t ZipLectura::leer(unsigned char* destino, std::size_t n) {
  if (n == 0) return 0;
  if (inicio_ == fin_ && !rellenar()) return error_ ? -1 : 0;
  std::size_t k = std::min(n, fin_ - inicio_);
  std::memcpy(destino, buffer_.data() + inicio_, k);
  inicio_ += k;
  return static_cast<std::ptrdiff_t>(k);
}

bool ZipLectura::leer_exacto(unsigned char* destino, std::size_t n) {
  while (n > 0) {
    std::ptrdiff_t k = leer(destino, n);
    if (k <= 0) return false;
    destino += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// Skipped bytes are still read, so skipping past the range fails.
bool ZipLectura::saltar(std::uint64_t n) {
  while (n > 0) {
    if (inicio_ == fin_ && !rellenar()) return false;
    std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, fin_ - inicio_));
    inicio_ += k;
    n -= k;
  }
  return true;
}

}  // namespace rk::catalogo
