/*
 * Reads unsigned integers digit by digit and floating numbers through from_chars; both refuse a
 * text that is not a number to its last character.
 */
#include "comun/decimal.h"

#include <charconv>
#include <limits>

namespace rk::comun {

std::optional<std::uint64_t> decimal_leer(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow wraps silently. After 1844674407370955161
    // a 5 still fits, giving 2^64 - 1, and a 6 is refused.
    if (n > (max - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::optional<double> decimal_flotante_leer(std::string_view s) {
  // from_chars takes a leading '-' but not a '+', and no second sign after either.
  bool negativo = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negativo = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  double valor = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), valor, std::chars_format::general);
  // from_chars stops quietly at what it cannot use: "1.5x" gives 1.5 with ptr at the x.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return negativo ? -valor : valor;
}

}  // namespace rk::comun
