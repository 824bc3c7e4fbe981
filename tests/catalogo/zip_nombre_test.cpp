#include "catalogo/zip_nombre.h"

#include <gtest/gtest.h>

namespace rk::catalogo {
namespace {

// Names without the UTF-8 flag: what Linux tools write (UTF-8) is read as UTF-8, what
// DOS and old Windows tools write (code page 437) stays code page 437.
TEST(ZipNombre, SinBanderaUtf8ValidoEsUtf8YLoDemasCp437) {
  struct Caso {
    const char* bytes;
    bool bandera;
    const char* texto;
  } casos[] = {
      {"cancion \xc3\xb1.ogg", false, "cancion ñ.ogg"},              // Info-ZIP on Linux
      {"Canci\xc3\xb3n/Coraz\xc3\xb3n.mp3", false, "Canción/Corazón.mp3"},
      {"cancion \xa4.ogg", false, "cancion ñ.ogg"},                  // the same title from DOS
      {"\x80\xa4\xe1", false, "Çñß"},
      {"tema.mp3", false, "tema.mp3"},                              // plain ASCII either way
      {"ma\xc3", false, "ma├"},                                      // a cut sequence: code page 437
      {"\xed\xa0\x80.mp3", false, "φáÇ.mp3"},                       // a surrogate is not UTF-8
      {"\xf4\x90\x80\x80", false, "⌠ÉÇÇ"},                           // above U+10FFFF neither
      {"ma\xc3", true, "ma\uFFFD"},                                  // with the flag: repaired UTF-8
      {"cancion \xa4.ogg", true, "cancion \uFFFD.ogg"},
  };
  for (const auto& c : casos) EXPECT_EQ(zip_nombre_decodificar(c.bytes, c.bandera), c.texto) << c.bytes;
}

}  // namespace
}  // namespace rk::catalogo
