#pragma once

#include <string>
#include <string_view>

namespace rk::catalogo {

// Text of a zip entry name as stored in the archive: with the UTF-8 flag (general-purpose
// bit 11) the bytes are UTF-8 and invalid sequences become U+FFFD. Without it, a name that
// is valid UTF-8 with bytes above 0x7F (as Linux tools write them) is UTF-8; any other is
// IBM code page 437.
std::string zip_nombre_decodificar(std::string_view bytes, bool utf8);

// The last component of an entry name as a plain file name, or empty when the name has
// none: "/" separates components, empty and "." components are skipped, and a last
// component ".." gives none.
std::string zip_nombre_archivo(std::string_view nombre);

}  // namespace rk::catalogo
