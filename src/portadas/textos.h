#pragma once
// The two forms every artist and album text takes before a cover lookup uses it, and the
// placeholder artists that are never looked up. Every caller: normalise both texts, refuse a
// generic artist (no image), then key the two normalised texts (clave.h).
#include <string>
#include <string_view>

namespace rk::portadas {

// At most this many characters survive normalising (counted after dropping controls).
inline constexpr std::size_t kLargoTextoPortada = 180;

// Control characters (U+0000..U+001F, U+007F..U+009F) dropped, the first 180 characters
// kept, runs of Unicode white space made one space, no space at either end.
std::string texto_portada_normalizar(std::string_view texto);

// The form names are compared in: full Unicode lower-casing per character (U+0130 becomes
// "i" and U+0307), the 21 accented letters à á â ä è é ê ë ì í î ï ñ ò ó ô ö ù ú û ü folded to
// their ASCII base, every other character that is neither alphabetic nor numeric made a
// space, and the words joined by single spaces. "Él, la Niña!" gives "el la nina".
std::string texto_comparable(std::string_view texto);

// True for a normalised artist whose comparable form is shorter than 2 bytes or one of the
// placeholder names ("varios artistas", "unknown", "karaoke"...).
bool artista_generico(std::string_view artista_normalizado);

}  // namespace rk::portadas
