/*
 * Compresses and decompresses whole texts in one call each, into a buffer sized beforehand from
 * the library's bound or the caller's known size.
 */
#include "comun/brotli.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstdint>

namespace rk::comun {

std::string brotli_comprimir(std::string_view texto, int calidad) {
  // Goes in as the room available and comes back as the bytes written.
  std::size_t tam = BrotliEncoderMaxCompressedSize(texto.size());
  std::string salida(tam, '\0');
  // Only a buffer too small makes it fail, and the bound above rules that out.
  BrotliEncoderCompress(calidad, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, texto.size(),
                        reinterpret_cast<const std::uint8_t*>(texto.data()), &tam,
                        reinterpret_cast<std::uint8_t*>(salida.data()));
  salida.resize(tam);
  salida.shrink_to_fit();
  return salida;
}

std::optional<std::string> brotli_descomprimir(std::string_view datos, std::size_t tamano) {
  std::string salida(tamano, '\0');
  std::size_t tam = salida.size();
  auto r = BrotliDecoderDecompress(datos.size(), reinterpret_cast<const std::uint8_t*>(datos.data()), &tam,
                                   reinterpret_cast<std::uint8_t*>(salida.data()));
  // A longer text does not fit the buffer and fails to decode; a shorter one decodes, and only tam
  // tells.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || tam != tamano) return std::nullopt;
  return salida;
}

}  // namespace rk::comun
