/*
 * Computes CRC-32 four bytes at a time with tables built at compile time, then finishes the last
 * zero to three bytes singly.
 */
#include "catalogo/zip_crc32.h"

#include <array>

namespace rk::catalogo {

namespace {

constexpr std::array<std::array<std::uint32_t, 256>, 4> tablas_crear() {
  std::array<std::array<std::uint32_t, 256>, 4> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  // t[k][i] is the effect of byte i followed by k zero bytes.
  for (std::uint32_t i = 0; i < 256; ++i) {
    for (int k = 1; k < 4; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

constexpr auto kTablas = tablas_crear();

}  // namespace

std::uint32_t zip_crc32(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  // The inversion here undoes the one on return, which is what lets chunks be chained.
  std::uint32_t c = ~crc;
  // Four bytes per step; extraction speed is bounded by this on stored entries.
  while (n >= 4) {
    c ^= static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    // The first byte in memory has three more after it, so it uses table 3; the last uses table 0.
    c = kTablas[3][c & 0xFF] ^ kTablas[2][(c >> 8) & 0xFF] ^ kTablas[1][(c >> 16) & 0xFF] ^
        kTablas[0][c >> 24];
    p += 4;
    n -= 4;
  }
  while (n--) c = kTablas[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace rk::catalogo
