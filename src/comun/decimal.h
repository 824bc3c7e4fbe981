#pragma once
// Decimal numbers as outside text writes them: unsigned ones as HTTP headers do (byte
// ranges, lengths), and floating ones as system files and tools print them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace rk::comun {

// Digits only, with one optional leading '+'; none for an empty text, a lone sign, any other
// character (white space included) or a value above 2^64 - 1.
std::optional<std::uint64_t> decimal_leer(std::string_view texto);

// A floating number filling the whole text: one optional sign, then digits with an optional
// fraction and exponent ("55", "-3.5", ".5", "1e3"), or "inf", "infinity" or "nan" in any
// case. None for anything else, white space included, and for a value beyond a double.
std::optional<double> decimal_flotante_leer(std::string_view texto);

}  // namespace rk::comun
