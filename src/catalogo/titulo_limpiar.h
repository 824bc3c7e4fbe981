#pragma once

#include <string>
#include <string_view>

namespace rk::catalogo {

// Title for a karaoke media file's name (without its extension): underscores become spaces,
// the word "karaoke" (ASCII letters in any case) goes, empty brackets and repeated spaces
// shrink, and white space and the marks , - . | are trimmed from both ends. May be empty.
std::string titulo_limpiar(std::string_view texto);

}  // namespace rk::catalogo
