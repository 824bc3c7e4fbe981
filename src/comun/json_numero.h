#pragma once
// Floating-point numbers in JSON text: how they are written and read back.

#include <optional>
#include <string>
#include <string_view>

namespace rk::comun {

// Written form: the shortest decimal that reads back as the same double. From
// 0.00001 up to (excluding) 1e16 in plain notation with at least one fractional
// digit (0.9, 100.0, 0.001); otherwise d[.ddd]e±N (1e+16, 1.5e-7). Zero is 0.0,
// -0.0 keeps its sign. Not finite: "null". Appended to `salida`.
void json_flotante_agregar(std::string& salida, double valor);

// Plain notation, never an exponent, at least one fractional digit (1e300 gives
// "1" followed by 300 zeros and ".0"): the form refusals quote.
std::string json_flotante_llano(double valor);

// A JSON number token to the nearest double; a value too small for a double
// becomes zero, one too large is refused (nullopt).
std::optional<double> json_flotante_analizar(std::string_view token);

}  // namespace rk::comun
