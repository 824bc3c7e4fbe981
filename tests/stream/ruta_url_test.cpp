/*
 * Checks the text helpers behind media addresses: percent-decoding and encoding of paths, joining
 * an encoded path to a base address, and splitting, trimming and validating UTF-8 text. Every case
 * compares a direct call with a literal result, so the tests share no state and can run in any
 * order.
 */
#include "stream/ruta_url.h"
#include "comun/utf8.h"

#include <gtest/gtest.h>

namespace rk::stream {
namespace {

TEST(RutaDecodificar, SoloPorcientoConDosHexadecimales) {
  // A percent sign without two hex digits after it stays, and scanning resumes at the very next
  // byte: in "%%41" the first sign is kept and "%41" still becomes "A".
  struct {
    std::string entrada, salida;
  } casos[] = {
      {"/m%C3%BAsica/a%20b.mp3", "/música/a b.mp3"},
      {"a%2Fb", "a/b"},
      {"%zz", "%zz"},
      {"x%4", "x%4"},
      {"x%", "x%"},
      {"%%41", "%A"},
      {"%c3%b1", "ñ"},
      {"a+b", "a+b"},
      {"%FF", "\xEF\xBF\xBD"},
      // An invalid sequence is replaced by one U+FFFD per maximal valid prefix.
      {"%E2%82x", "\xEF\xBF\xBDx"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"%00", std::string(1, '\0')},
  };
  for (const auto& c : casos) EXPECT_EQ(ruta_decodificar(c.entrada), c.salida) << c.entrada;
}

TEST(RutaCodificar, GuardaSoloLosNoReservadosYLaBarra) {
  EXPECT_EQ(ruta_codificar("/música/a b.mp3"), "/m%C3%BAsica/a%20b.mp3");
  EXPECT_EQ(ruta_codificar("~a.b_c-d/ñ"), "~a.b_c-d/%C3%B1");
  EXPECT_EQ(ruta_codificar("100%+?#&=\\"), "100%25%2B%3F%23%26%3D%5C");
  EXPECT_EQ(ruta_codificar("a\nb"), "a%0Ab");
  // Decoding what was encoded gives the path back.
  std::string raro = "/tmp/Ñandú & co/¿qué?/100% #1.mp3";
  // This holds for valid UTF-8 only: a raw 0xFF byte could not come back, since decoding turns it
  // into U+FFFD.
  EXPECT_EQ(ruta_decodificar(ruta_codificar(raro)), raro);
}

TEST(UrlLocalTexto, BaseBarraYRutaCodificada) {
  const std::string base = "http://127.0.0.1:4000/0123456789abcdef01234567";
  // The joining slash is added even though the path starts with its own, hence the double slash;
  // an empty path leaves just the base and that slash.
  EXPECT_EQ(url_local_texto(base, "/música/a b.mp3"), base + "//m%C3%BAsica/a%20b.mp3");
  EXPECT_EQ(url_local_texto(base, "/media/musica/mi canción.mp3"),
            base + "//media/musica/mi%20canci%C3%B3n.mp3");
  EXPECT_EQ(url_local_texto(base, ""), base + "/");
}

TEST(TextoHttp, PalabrasYRecortesConBlancosUnicode) {
  // U+00A0 and U+3000 separate words like spaces and tabs do.
  auto p = comun::texto_palabras(" GET\xC2\xA0/x\t\tHTTP/1.1\xE3\x80\x80" "extra\r\n");
  // Stops the test before p[3] could be read out of bounds.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], "GET");
  EXPECT_EQ(p[1], "/x");
  EXPECT_EQ(p[3], "extra");
  EXPECT_TRUE(comun::texto_palabras(" \t\r\n").empty());
  // Here the blanks are U+2003 in front and U+0085 behind.
  EXPECT_EQ(comun::recortar_unicode("\xE2\x80\x83 bytes=1-2 \xC2\x85"), "bytes=1-2");
  EXPECT_EQ(comun::recortar_final_unicode(" a \r\n"), " a");
}

TEST(TextoHttp, Utf8Estricto) {
  EXPECT_TRUE(comun::utf8_valido("ñandú \xF0\x9F\x8E\xB5"));
  EXPECT_FALSE(comun::utf8_valido("\xC3"));          // cut short
  EXPECT_FALSE(comun::utf8_valido("\xC0\xAF"));      // overlong
  EXPECT_FALSE(comun::utf8_valido("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(comun::utf8_valido("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(comun::utf8_valido("\xFF"));
}

}  // namespace
}  // namespace rk::stream
