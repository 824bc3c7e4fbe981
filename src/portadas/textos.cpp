/*
 * Brings artist and album texts to the form that is kept and the form that is compared. Both walk
 * the text by code point in por_caracter and leave the spacing to palabras_unir. The comparable
 * form lower-cases before folding accents, because plegar knows only small letters.
 * artista_generico checks its list against that same form.
 */
#include "portadas/textos.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>

#include "comun/utf8.h"

namespace rk::portadas {
namespace {

bool es_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Code points of a text; an ill-formed sequence is one U+FFFD.
template <class Hacer>
void por_caracter(std::string_view texto, Hacer hacer) {
  for (std::size_t i = 0; i < texto.size();) {
    char32_t c;
    // The return value is the number of bytes consumed, which moves i on; hacer ends the walk by
    // returning false.
    i += comun::utf8_siguiente(texto, i, c);
    if (!hacer(c == comun::kUtf8Invalido ? char32_t{0xFFFD} : c)) return;
  }
}

std::string palabras_unir(std::string_view texto) {
  std::string salida;
  for (std::string_view p : comun::texto_palabras(texto)) {
    if (!salida.empty()) salida += ' ';
    salida += p;
  }
  return salida;
}

// The full lower-case mapping of one character, without context (a capital sigma is always
// σ), appended to `salida` as code points.
void minusculas_anadir(char32_t c, std::u32string& salida) {
  if (c < 0x80) {
    salida += (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return;
  }
  UChar entrada[2];
  int32_t largo = 0;
  UBool error_u16 = false;
  U16_APPEND(entrada, largo, 2, static_cast<UChar32>(c), error_u16);
  // Room for mappings that grow: U+0130 alone becomes two code points.
  UChar bajada[8];
  UErrorCode e = U_ZERO_ERROR;
  const int32_t n = u_strToLower(bajada, 8, entrada, largo, "", &e);
  // A character ICU cannot map is kept as it came, so none is lost.
  if (U_FAILURE(e) || error_u16) {
    salida += c;
    return;
  }
  for (int32_t i = 0; i < n;) {
    UChar32 cp;
    U16_NEXT(bajada, i, n, cp);
    salida += static_cast<char32_t>(cp);
  }
}

char32_t plegar(char32_t c) {
  switch (c) {
    case U'à': case U'á': case U'â': case U'ä': return U'a';
    case U'è': case U'é': case U'ê': case U'ë': return U'e';
    case U'ì': case U'í': case U'î': case U'ï': return U'i';
    case U'ñ': return U'n';
    case U'ò': case U'ó': case U'ô': case U'ö': return U'o';
    case U'ù': case U'ú': case U'û': case U'ü': return U'u';
    default: return c;
  }
}

bool alfanumerico(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  // Letters of other scripts pass, and so do numbers such as "²" and "Ⅳ".
  const auto tipo = u_charType(static_cast<UChar32>(c));
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || tipo == U_DECIMAL_DIGIT_NUMBER ||
         tipo == U_LETTER_NUMBER || tipo == U_OTHER_NUMBER;
}

// Entries are compared as they stand, so a new one must already be in comparable form: "Música"
// would never match, "musica" does.
constexpr std::array<std::string_view, 11> kGenericos = {
    "music", "audio", "video", "musica", "varios", "unknown", "karaoke", "sin artista", "varios artistas",
    "various artists", "artista desconocido"};

}  // namespace

std::string texto_portada_normalizar(std::string_view texto) {
  std::string limpio;
  std::size_t contados = 0;
  por_caracter(texto, [&](char32_t c) {
    // Tabs and line breaks are controls too and leave no space behind: "a", tab, "b" becomes "ab".
    if (es_control(c)) return true;
    // Tested before adding, so the 180th character still enters. Spaces count towards the limit,
    // and joining the words afterwards can only shorten the text.
    if (contados == kLargoTextoPortada) return false;
    comun::utf8_anadir(limpio, c);
    ++contados;
    return true;
  });
  return palabras_unir(limpio);
}

std::string texto_comparable(std::string_view texto) {
  std::u32string bajo;
  por_caracter(texto, [&](char32_t c) {
    minusculas_anadir(c, bajo);
    return true;
  });
  std::string salida;
  for (char32_t c : bajo) {
    const char32_t base = plegar(c);
    // A folded letter needs no further test; any other character must be alphanumeric to stay. "é"
    // gives "e", "ß" stays, "!" gives a space.
    comun::utf8_anadir(salida, base != c || alfanumerico(c) ? base : U' ');
  }
  return palabras_unir(salida);
}

bool artista_generico(std::string_view artista_normalizado) {
  const std::string comparable = texto_comparable(artista_normalizado);
  // A text of punctuation alone, such as "!!!", ends up empty here and is generic; a lone
  // non-ASCII letter takes two bytes or more and passes.
  if (comparable.size() < 2) return true;
  for (std::string_view g : kGenericos)
    if (comparable == g) return true;
  return false;
}

}  // namespace rk::portadas
