#pragma once
// Brotli for bytes the program keeps for itself: the page's files built into it, and texts
// too big to hold as they are for long (a stored catalogue).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rk::comun {

// Quality 0 (fastest) to 11 (smallest). From 2 on the decoder is fast; 2 writes a catalogue
// of tens of MB in a few tens of ms at a tenth of its size.
std::string brotli_comprimir(std::string_view texto, int calidad);

// The bytes back, when they are exactly `tamano` bytes; none when the data is damaged or
// says otherwise.
std::optional<std::string> brotli_descomprimir(std::string_view datos, std::size_t tamano);

}  // namespace rk::comun
