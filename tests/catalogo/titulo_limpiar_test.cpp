#include "catalogo/titulo_limpiar.h"

#include <gtest/gtest.h>

namespace rk::catalogo {
namespace {

struct Caso {
  const char* antes;
  const char* despues;
};

TEST(TituloLimpiar, TablaDeNombres) {
  const Caso casos[] = {
      {"Artista - Cancion (Karaoke)", "Artista - Cancion"},
      {"Artista_-_Cancion_[KARAOKE_VERSION]", "Artista - Cancion [ VERSION]"},
      {"01 - Cancion - Karaoke", "01 - Cancion"},
      {"Mi_Cancion__(Karaoke)__", "Mi Cancion"},
      {"Cancion (karaoke) [ ]", "Cancion"},
      {"Cancion {karaoke}", "Cancion"},
      {"Cancion (Karaoke Version)", "Cancion ( Version)"},
      {"Éxito_KARAOKE", "Éxito"},
      {"KaraokeKaraoke", ""},
      {"Karakaraokeoke", "Karaoke"},
      {"kara-oke mix", "kara-oke mix"},
      {"-- Cancion --", "Cancion"},
      {"Cancion - .", "Cancion -"},
      // Bars: one space between them is an empty pair, none is not.
      {"Tema | | Otro", "Tema Otro"},
      {"Tema || Otro", "Tema || Otro"},
      // Three spaces are no empty pair; the spaces shrink afterwards.
      {"a(   )b", "a( )b"},
      // Only ASCII letters fold: a Cyrillic "а" and a Turkish dotted "İ" do not match.
      {"Tema kаraoke", "Tema kаraoke"},
      {"KARAOKİ", "KARAOKİ"},
      {"", ""},
      {"karaoke", ""},
      {"__ \t_", ""},
      {"()[]{}", ""},
      {",-.|", ""},
      // Unicode white space is trimmed at the ends, tabs inside stay.
      {"\u00A0\u3000Tema\tfinal\u2003", "Tema\tfinal"},
      {"( )( )", ""},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(titulo_limpiar(c.antes), c.despues) << "texto: \"" << c.antes << "\"";
  }
}

}  // namespace
}  // namespace rk::catalogo
