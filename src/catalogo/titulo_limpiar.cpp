#include "catalogo/titulo_limpiar.h"

#include <array>
#include <cstdint>

namespace rk::catalogo {

namespace {

char ascii_minuscula(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string reemplazar(std::string_view texto, std::string_view patron, std::string_view por) {
  std::string r;
  r.reserve(texto.size());
  std::size_t i = 0;
  for (;;) {
    std::size_t k = texto.find(patron, i);
    if (k == std::string_view::npos) break;
    r.append(texto.substr(i, k - i));
    r.append(por);
    i = k + patron.size();
  }
  r.append(texto.substr(i));
  return r;
}

bool es_espacio_blanco(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Length of the UTF-8 sequence that starts at byte b (1 for anything unexpected).
std::size_t largo_secuencia(unsigned char b) {
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  return 1;
}

std::uint32_t punto_codigo(std::string_view s, std::size_t i, std::size_t n) {
  auto b = static_cast<unsigned char>(s[i]);
  if (n == 1) return b;
  std::uint32_t c = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

// Trims Unicode white space from both ends of a valid UTF-8 text.
std::string_view recortar_blancos(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = largo_secuencia(static_cast<unsigned char>(s[i]));
    if (i + n > s.size() || !es_espacio_blanco(punto_codigo(s, i, n))) break;
    i += n;
  }
  s.remove_prefix(i);
  while (!s.empty()) {
    std::size_t inicio = s.size() - 1;
    while (inicio > 0 && (static_cast<unsigned char>(s[inicio]) & 0xC0) == 0x80) --inicio;
    std::size_t n = s.size() - inicio;
    if (largo_secuencia(static_cast<unsigned char>(s[inicio])) != n ||
        !es_espacio_blanco(punto_codigo(s, inicio, n))) {
      break;
    }
    s.remove_suffix(n);
  }
  return s;
}

bool es_marca(char c) { return c == ',' || c == '-' || c == '.' || c == '|'; }

}  // namespace

std::string titulo_limpiar(std::string_view texto) {
  std::string t(texto);
  for (char& c : t) {
    if (c == '_') c = ' ';
  }

  static constexpr std::string_view kPalabra = "karaoke";
  std::string sin;
  sin.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    bool coincide = i + kPalabra.size() <= t.size();
    for (std::size_t k = 0; coincide && k < kPalabra.size(); ++k) {
      coincide = ascii_minuscula(t[i + k]) == kPalabra[k];
    }
    if (coincide) {
      i += kPalabra.size();
    } else {
      sin.push_back(t[i++]);
    }
  }
  t = std::move(sin);

  static constexpr std::array<std::string_view, 9> kVacios = {
      "()", "( )", "(  )", "[]", "[ ]", "[  ]", "{}", "{ }", "| |"};
  for (std::string_view patron : kVacios) t = reemplazar(t, patron, " ");

  while (t.find("  ") != std::string::npos) t = reemplazar(t, "  ", " ");

  std::string_view r = recortar_blancos(t);
  while (!r.empty() && es_marca(r.front())) r.remove_prefix(1);
  while (!r.empty() && es_marca(r.back())) r.remove_suffix(1);
  return std::string(recortar_blancos(r));
}

}  // namespace rk::catalogo
