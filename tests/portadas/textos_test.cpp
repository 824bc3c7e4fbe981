// The normalised and comparable forms, the generic artists and the key.
#include <gtest/gtest.h>

#include <string>

#include "portadas/clave.h"
#include "portadas/textos.h"

namespace rk::portadas {
namespace {

TEST(TextoPortada, NormalizarQuitaControlesCortaA180YUneBlancos) {
  const std::string a200(200, 'a');
  std::string a200_con_controles;
  for (char c : a200) a200_con_controles += std::string(1, c) + "\x01";
  struct Caso {
    std::string entrada, esperado;
  };
  for (const Caso& c : {
           Caso{"\x07\t \x1F \xC2\x85 ", ""},  // controls (U+0085 among them) and spaces only
           Caso{"A\x07" "B", "AB"},
           Caso{"  A \t\n B\xE3\x80\x80" "C\xC2\xA0 ", "A B C"},  // U+3000 and U+00A0 are white space
           Caso{a200, std::string(180, 'a')},
           Caso{a200_con_controles, std::string(180, 'a')},  // dropped characters do not count
           Caso{std::string(179, 'x') + "  yz", std::string(179, 'x')},  // the cut counts spaces too
           Caso{std::string(178, 'x') + " \xC3\xB1zz", std::string(178, 'x') + " \xC3\xB1"},
           Caso{"\xC3" "A", "\xEF\xBF\xBD" "A"},  // an ill-formed byte is one U+FFFD
       }) {
    EXPECT_EQ(texto_portada_normalizar(c.entrada), c.esperado) << c.entrada;
  }
}

TEST(TextoPortada, ComparableBajaPliegaVeintiunaLetrasYSeparaLoDemas) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  };
  for (const Caso& c : {
           Caso{"  \xC3\x89l, la Ni\xC3\xB1" "a!  ", "el la nina"},
           Caso{"Rock'n'Roll", "rock n roll"},
           Caso{"\xC3\x87" "ava", "\xC3\xA7" "ava"},                       // ç is not folded
           Caso{"\xC3\x80\xC3\x81\xC3\x82\xC3\x84 \xC3\x9C", "aaaa u"},     // capitals fold after lower-casing
           Caso{"\xC3\xA3\xC3\xA5\xC3\xA6\xC3\xB8\xC3\xBD\xC3\xBF", "\xC3\xA3\xC3\xA5\xC3\xA6\xC3\xB8\xC3\xBD\xC3\xBF"},
           // U+0130 lowers to "i" and U+0307, a mark that is neither alphabetic nor numeric.
           Caso{"\xC4\xB0stanbul", "i stanbul"},
           Caso{"\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x83"},    // Σ is σ even at the end
           Caso{"AC/DC \xE2\x80\x94 \xC2\xBD \xE2\x85\xA2 \xD9\xA3", "ac dc \xC2\xBD \xE2\x85\xB2 \xD9\xA3"},
           Caso{"\xE3\x81\x82\xE3\x83\xBC", "\xE3\x81\x82\xE3\x83\xBC"},   // Japanese letters and the long-vowel mark
       }) {
    EXPECT_EQ(texto_comparable(c.entrada), c.esperado) << c.entrada;
  }
}

TEST(TextoPortada, ArtistasGenericos) {
  struct Caso {
    const char* artista;
    bool generico;
  };
  for (const Caso& c : {
           Caso{"", true}, Caso{"?", true}, Caso{"\xC3\x91", true}, Caso{"7", true},
           Caso{"M\xC3\x9aSICA", true}, Caso{"Sin-Artista", true}, Caso{"VARIOS (artistas)", true},
           Caso{"Various Artists", true}, Caso{"karaoke", true}, Caso{"Artista Desconocido", true},
           Caso{"Unknown Artist", false}, Caso{"V.A.", false}, Caso{"\xC3\x87", false}, Caso{"Ana", false},
       }) {
    EXPECT_EQ(artista_generico(texto_portada_normalizar(c.artista)), c.generico) << c.artista;
  }
}

TEST(ClavePortada, VectorYFormasQueComparten) {
  EXPECT_EQ(portada_clave("abc", ""), "558c8e86aa678ccf");
  EXPECT_EQ(portada_clave("\xC3\x91" "and\xC3\xBA", "\xC3\x89xitos"), portada_clave("nandu", "EXITOS"));
  EXPECT_EQ(portada_clave("Ni\xC3\xB1" "a", ""), portada_clave("NINA", ""));
  EXPECT_EQ(portada_clave("Los  Relámpagos!", "Mar, y sol"), portada_clave("los relampagos", "mar y sol"));
  // Different words, or the same letters split across artist and album, are different keys.
  const std::string ab = texto_portada_normalizar("A\x07" "B");
  const std::string a_b = texto_portada_normalizar("A B");
  EXPECT_NE(portada_clave(ab, ""), portada_clave(a_b, ""));
  EXPECT_NE(portada_clave("ab", "c"), portada_clave("a", "bc"));
  EXPECT_EQ(portada_clave("abc", "").size(), 16u);
}

}  // namespace
}  // namespace rk::portadas
