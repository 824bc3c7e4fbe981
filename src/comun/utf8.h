#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) and Unicode
// White_Space, shared by every reader of outside text: file names, tags, requests, ids,
// JSON. The one decoder and encoder of the program.
namespace rk::comun {

inline constexpr char32_t kUtf8Invalido = 0xFFFFFFFF;

// Reads the code point at i. Answers how many bytes it takes; for an ill-formed sequence
// cp is kUtf8Invalido and the length is that of its maximal ill-formed subpart (at least 1).
std::size_t utf8_siguiente(std::string_view s, std::size_t i, char32_t& cp);

bool utf8_valido(std::string_view bytes);

// Appends the code point's UTF-8 form. The caller gives a scalar value (not a surrogate,
// at most U+10FFFF).
void utf8_anadir(std::string& destino, char32_t cp);

// Every ill-formed subpart becomes one U+FFFD.
std::string utf8_reparado(std::string_view bytes);

// The White_Space property.
bool espacio_unicode(char32_t cp);

// White space removed from both ends, or from the end only. Ill-formed bytes are not space.
std::string_view recortar_unicode(std::string_view texto);
std::string_view recortar_final_unicode(std::string_view texto);

// The first `n` characters (code points; an ill-formed subpart counts as one) of the text,
// never cut inside a character; a shorter text whole. No trimming, no word boundaries.
std::string_view texto_recortar(std::string_view texto, std::size_t n);

// The words of a text: the pieces between runs of White_Space, none of them empty.
std::vector<std::string_view> texto_palabras(std::string_view texto);

}  // namespace rk::comun
