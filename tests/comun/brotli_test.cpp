/*
 * Compresses a long repetitive text and checks that it comes back equal only when the caller
 * states its exact size and the data is whole.
 */
#include "comun/brotli.h"

#include <gtest/gtest.h>

#include <string>

namespace rk::comun {
namespace {

TEST(Brotli, VuelveIgualYRechazaDatosQueNoCuadran) {
  std::string texto;
  for (int i = 0; i < 20000; ++i) texto += "{\"titulo\":\"Canción " + std::to_string(i % 97) + "\"},";
  // A zero byte and a byte that is not valid UTF-8 show that the data is handled by length, as raw
  // bytes.
  texto += std::string("\0\xff", 2);
  const std::string datos = brotli_comprimir(texto, 2);
  EXPECT_LT(datos.size() * 10, texto.size());
  EXPECT_EQ(brotli_descomprimir(datos, texto.size()), texto);
  EXPECT_EQ(brotli_descomprimir(brotli_comprimir("", 2), 0), "");

  // A size other than the text's, in either direction, and damaged or cut data.
  EXPECT_FALSE(brotli_descomprimir(datos, texto.size() - 1));
  EXPECT_FALSE(brotli_descomprimir(datos, texto.size() + 1));
  EXPECT_FALSE(brotli_descomprimir(datos.substr(0, datos.size() / 2), texto.size()));
  std::string danado = datos;
  // XOR with a nonzero mask is certain to change the byte.
  danado[danado.size() / 2] = static_cast<char>(danado[danado.size() / 2] ^ 0x5a);
  EXPECT_FALSE(brotli_descomprimir(danado, texto.size()));
}

}  // namespace
}  // namespace rk::comun
