#pragma once
// ASCII-only case rules: protocol tokens, header names, hosts, file extensions. Letters
// outside ASCII are left alone (the catalogue's Unicode ordering uses ICU instead).
#include <string>
#include <string_view>

namespace rk::comun {

constexpr char ascii_minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_mayuscula(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The value of a hex digit (either case), or -1.
constexpr int ascii_valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline std::string ascii_minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = ascii_minuscula(c);
  return r;
}

inline std::string ascii_mayusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = ascii_mayuscula(c);
  return r;
}

constexpr bool ascii_igual_sin_mayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_minuscula(a[i]) != ascii_minuscula(b[i])) return false;
  return true;
}

}  // namespace rk::comun
