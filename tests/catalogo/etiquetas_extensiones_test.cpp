/*
 * Checks the rules that turn paths into extensions, media kinds, category names and valid UTF-8
 * text. Each test runs tables of inputs through one group of functions. The kind checks expect an
 * extension that extension_minusculas has already lowered, and a category name gets the same
 * U+FFFD replacement as ruta_texto gives.
 */
#include <gtest/gtest.h>

#include "catalogo/extensiones.h"
#include "catalogo/ruta_texto.h"

namespace rk::catalogo {
namespace {

// A dot counts when it is in the last component, is not its first character and has something
// after it: "..x" gives "x" through its second dot, while ".mp3" and "tema." give nothing. A
// trailing slash or "/." is ignored.
TEST(Extensiones, MinusculasSegunElUltimoComponente) {
  const struct {
    std::string ruta;
    std::string ext;
  } casos[] = {
      {"Tema.MP3", "mp3"},          {"/m/clip.MKV", "mkv"},      {"pista.ZIP", "zip"},
      {".mp3", ""},                 {"tema.", ""},               {"/musica/a.b.Flac", "flac"},
      {"sin_extension", ""},        {"/", ""},                   {"", ""},
      {"..", ""},                   {"/m/..", ""},               {"/m/tema.mp3/", "mp3"},
      {"/m/tema.mp3/.", "mp3"},     {"/carpeta.d/tema", ""},     {"..x", "x"},
      {"t.\xC3\x81" "AC", "\xC3\x81" "ac"},  // only ASCII letters are lowered
      {"t.mp\xFF", ""},             // not UTF-8: no extension
  };
  for (const auto& c : casos) EXPECT_EQ(extension_minusculas(c.ruta), c.ext) << c.ruta;
}

TEST(Extensiones, TiposExactos) {
  for (const char* e : {"mp3", "m4a", "aac", "wav", "ogg", "wma", "aif", "ape", "flac", "opus", "aiff", "alac"}) {
    EXPECT_TRUE(extension_es_audio(e)) << e;
    EXPECT_FALSE(extension_es_video(e)) << e;
  }
  for (const char* e : {"mp4", "m4v", "mkv", "avi", "mov", "mpg", "wmv", "flv", "webm", "mpeg"}) {
    EXPECT_TRUE(extension_es_video(e)) << e;
    EXPECT_FALSE(extension_es_audio(e)) << e;
  }
  // Matching is exact: "MP3" fails until it is lowered, and "mp" or "mp33" do not pass as near
  // matches.
  for (const char* e : {"", "zip", "cdg", "jpg", "txt", "MP3", "mp", "mp33", "\xC3\x81" "ac", "m4b"}) {
    EXPECT_FALSE(extension_es_audio(e)) << e;
    EXPECT_FALSE(extension_es_video(e)) << e;
  }
  EXPECT_TRUE(extension_es_zip(extension_minusculas("pista.ZIP")));
}

// Paths that end in no folder name of their own, such as "/", "." or "/musica/..", fall back to
// "General".
TEST(Extensiones, CategoriaDeCarpeta) {
  const struct {
    std::string carpeta;
    std::string categoria;
  } casos[] = {
      {"/musica/Rock/", "Rock"}, {"/musica/Rock", "Rock"}, {"/musica/Rock/.", "Rock"}, {"/", "General"},
      {".", "General"},          {"./", "General"},        {"", "General"},           {"/musica/..", "General"},
      {"musica", "musica"},      {"/a//b//", "b"},         {"/m/\xFFx", "\xEF\xBF\xBDx"},
  };
  for (const auto& c : casos) EXPECT_EQ(categoria_de_carpeta(c.carpeta), c.categoria) << c.carpeta;
}

TEST(RutaTexto, SecuenciasInvalidasSeReemplazan) {
  const struct {
    std::string bytes;
    std::string texto;
  } casos[] = {
      {"a\xC3\xB1o", "a\xC3\xB1o"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                       // truncated sequence: one replacement
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: each byte
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong
      {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
  };
  for (const auto& c : casos) EXPECT_EQ(ruta_texto(c.bytes), c.texto);
}

}  // namespace
}  // namespace rk::catalogo
