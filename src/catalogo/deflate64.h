#pragma once

#include <cstddef>
#include <functional>

namespace rk::catalogo {

// Compressed input: fills up to n bytes and answers how many it wrote, 0 at the end of the
// input, or -1 when reading failed.
using Deflate64Fuente = std::function<std::ptrdiff_t(unsigned char* destino, std::size_t n)>;

// Decompressed output, in order; answering false stops the inflation.
using Deflate64Destino = std::function<bool(const unsigned char* datos, std::size_t n)>;

enum class Deflate64Error {
  ninguno,   // the stream ended with its final block
  datos,     // malformed stream
  truncado,  // the input ended before the final block
  lectura,   // the source failed
  destino,   // the destination refused more output
};

// What a stream used, for diagnostics: the longest match and the farthest distance seen.
struct Deflate64Medidas {
  std::size_t longitud_maxima = 0;
  std::size_t distancia_maxima = 0;
  bool codigo_285 = false;  // a match coded with the 16-bit length code
};

// Inflates one Deflate64 stream (zip method 9): Deflate with a 64 KiB window, length code
// 285 meaning 3 plus 16 extra bits, and distance codes 30 and 31 (14 extra bits each)
// reaching back up to 65536 bytes. Output is handed over in chunks of at most 64 KiB, so
// memory stays bounded whatever the stream claims.
Deflate64Error deflate64_inflar(const Deflate64Fuente& fuente, const Deflate64Destino& destino,
                               Deflate64Medidas* medidas = nullptr);

}  // namespace rk::catalogo
