#pragma once
#include <string>
#include <string_view>

namespace rk::portadas {

// The key that names a lookup's files in the cover folder: 16 lower-case hex digits of
// SipHash-1-3 (zero keys) over "v2", 0xFF, the comparable artist, 0xFF, the comparable album,
// 0xFF. Takes the normalised texts; the album may be empty (it still has both 0xFF bytes).
// Texts that differ only in case, folded accents, punctuation or spacing share a key.
std::string portada_clave(std::string_view artista_normalizado, std::string_view album_normalizado);

}  // namespace rk::portadas
