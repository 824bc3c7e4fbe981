/*
 * Tests the lookup and unpacking of the page's embedded files against a small table built in
 * memory. The fixture compresses three texts with Brotli and lists them with their sizes and
 * types; the tests then resolve paths to entries and unpack one, intact and damaged. Entries hold
 * raw pointers, so the compressed buffers must outlive the table.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/recursos.h"

namespace {

using rk::shell::Recurso;
using rk::shell::TablaRecursos;

std::vector<unsigned char> comprimir(const std::string& s) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(s.size()) + 16);
  // In and out: the encoder reads the capacity here and leaves the number of bytes written, to
  // which the buffer is then cut.
  size_t tam = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                                    reinterpret_cast<const uint8_t*>(s.data()), &tam, out.data()));
  out.resize(tam);
  return out;
}

class Recursos : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so the buffers must stay above the entries that point
  // into them, and the entries above the table.
  std::vector<unsigned char> pagina = comprimir("<html>pagina</html>");
  std::vector<unsigned char> guion = comprimir("console.log(1)");
  std::vector<unsigned char> ayuda = comprimir("ayuda");
  std::vector<Recurso> entradas = {
      {"/index.html", pagina.data(), pagina.size(), 19, "text/html"},
      {"/assets/app.js", guion.data(), guion.size(), 14, "text/javascript"},
      {"/ayuda/index.html", ayuda.data(), ayuda.size(), 5, "text/html"},
  };
  TablaRecursos tabla{entradas.data(), entradas.size()};
};

TEST_F(Recursos, BuscaConLasAlternativas) {
  struct Caso {
    const char* ruta;
    const char* clave;
  } casos[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html?pantalla=1", "/index.html"},
      {"/?pantalla=1", "/index.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"/assets/app.js#x", "/assets/app.js"},
      {"/ayuda", "/ayuda/index.html"},
      {"/ajustes", "/index.html"},
      {"/assets/no-existe.js", "/index.html"},
  };
  // Query and fragment are dropped before matching, a folder yields its own index.html, and any
  // other unknown path, even a missing script, falls back to /index.html.
  for (const auto& c : casos) {
    const Recurso* r = rk::shell::recurso_buscar(tabla, c.ruta);
    ASSERT_NE(r, nullptr) << c.ruta;
    EXPECT_STREQ(r->clave, c.clave) << c.ruta;
  }
}

TEST_F(Recursos, DescomprimeYDetectaDanos) {
  auto texto = rk::shell::recurso_descomprimir(entradas[0]);
  ASSERT_TRUE(texto);
  EXPECT_EQ(*texto, "<html>pagina</html>");
  Recurso mal = entradas[0];
  mal.tam_original = 5;  // a table that lies about the size must not be served
  EXPECT_FALSE(rk::shell::recurso_descomprimir(mal));
  mal = entradas[0];
  // Cuts the compressed stream to three bytes, so it ends before the text is complete.
  mal.tam = 3;
  EXPECT_FALSE(rk::shell::recurso_descomprimir(mal));
}

TEST(TablaVacia, SinPagina) {
  TablaRecursos vacia;
  EXPECT_EQ(rk::shell::recurso_buscar(vacia, "/"), nullptr);
}

}  // namespace
