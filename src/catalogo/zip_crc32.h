#pragma once

#include <cstddef>
#include <cstdint>

namespace rk::catalogo {

// CRC-32 of zip entries (reflected polynomial 0xEDB88320). Start with 0 and feed the
// previous result back in to checksum a stream in chunks.
std::uint32_t zip_crc32(std::uint32_t crc, const unsigned char* datos, std::size_t n);

}  // namespace rk::catalogo
