#pragma once
// Unsigned decimal numbers as HTTP headers write them (byte ranges, lengths).
#include <cstdint>
#include <optional>
#include <string_view>

namespace rk::comun {

// Digits only, with one optional leading '+'; none for an empty text, a lone sign, any other
// character (white space included) or a value above 2^64 - 1.
std::optional<std::uint64_t> decimal_leer(std::string_view texto);

}  // namespace rk::comun
