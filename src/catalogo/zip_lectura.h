#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rk::catalogo {

// Sequential reader of one byte range of an open file through an 8 KiB buffer. It never reads
// past the end of its range, whatever the archive's headers claim.
class ZipLectura {
 public:
  ZipLectura(int fd, std::uint64_t desde, std::uint64_t hasta);

  // Copies up to n bytes; answers how many, 0 at the end of the range, -1 on a read error.
  std::ptrdiff_t leer(unsigned char* destino, std::size_t n);

  // Fills exactly n bytes; false when the range ends first or reading fails.
  bool leer_exacto(unsigned char* destino, std::size_t n);

  // Skips n bytes; false when the range ends first.
  bool saltar(std::uint64_t n);

 private:
  bool rellenar();

  int fd_;
  std::uint64_t posicion_;  // file offset of the next byte to fetch into the buffer
  std::uint64_t hasta_;
  std::array<unsigned char, 8192> buffer_{};
  std::size_t inicio_ = 0;
  std::size_t fin_ = 0;
  bool error_ = false;
};

}  // namespace rk::catalogo
