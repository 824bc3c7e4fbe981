#include "stream/texto_http.h"

#include <cstdint>

namespace rk::stream {
namespace {

// Length of the valid UTF-8 sequence at i (1 to 4), or 0 when it is invalid; `valido` then
// holds how many bytes form its maximal valid prefix (at least 1).
size_t secuencia(std::string_view s, size_t i, size_t& valido) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  valido = 1;
  if (c < 0x80) return 1;
  size_t largo;
  unsigned char min2 = 0x80, max2 = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    largo = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    largo = 3;
    if (c == 0xE0) min2 = 0xA0;
    if (c == 0xED) max2 = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    largo = 4;
    if (c == 0xF0) min2 = 0x90;
    if (c == 0xF4) max2 = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < largo; ++k) {
    if (i + k >= s.size()) return 0;
    unsigned char d = b(i + k);
    unsigned char lo = k == 1 ? min2 : 0x80, hi = k == 1 ? max2 : 0xBF;
    if (d < lo || d > hi) return 0;
    valido = k + 1;
  }
  return largo;
}

char32_t punto_codigo(std::string_view s, size_t i, size_t largo) {
  auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  switch (largo) {
    case 1: return b(i);
    case 2: return ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F);
    case 3: return ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    default:
      return ((b(i) & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
             (b(i + 3) & 0x3F);
  }
}

bool es_blanco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Length of the code point at i; invalid bytes count as one non-blank unit.
size_t largo_en(std::string_view s, size_t i, char32_t& c) {
  size_t valido;
  size_t largo = secuencia(s, i, valido);
  if (largo == 0) {
    c = 0xFFFD;
    return 1;
  }
  c = punto_codigo(s, i, largo);
  return largo;
}

}  // namespace

bool utf8_valido(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t valido;
    size_t largo = secuencia(bytes, i, valido);
    if (largo == 0) return false;
    i += largo;
  }
  return true;
}

std::string utf8_con_reemplazo(std::string_view bytes) {
  std::string salida;
  salida.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t valido;
    size_t largo = secuencia(bytes, i, valido);
    if (largo == 0) {
      salida += "\xEF\xBF\xBD";
      i += valido;
    } else {
      salida.append(bytes.substr(i, largo));
      i += largo;
    }
  }
  return salida;
}

std::vector<std::string_view> palabras(std::string_view texto) {
  std::vector<std::string_view> salida;
  size_t inicio = std::string_view::npos;
  for (size_t i = 0; i < texto.size();) {
    char32_t c;
    size_t largo = largo_en(texto, i, c);
    if (es_blanco(c)) {
      if (inicio != std::string_view::npos) salida.push_back(texto.substr(inicio, i - inicio));
      inicio = std::string_view::npos;
    } else if (inicio == std::string_view::npos) {
      inicio = i;
    }
    i += largo;
  }
  if (inicio != std::string_view::npos) salida.push_back(texto.substr(inicio));
  return salida;
}

std::string_view recortar_final(std::string_view texto) {
  size_t fin = 0;  // end of the last non-blank code point
  for (size_t i = 0; i < texto.size();) {
    char32_t c;
    size_t largo = largo_en(texto, i, c);
    i += largo;
    if (!es_blanco(c)) fin = i;
  }
  return texto.substr(0, fin);
}

std::string_view recortar(std::string_view texto) {
  size_t i = 0;
  while (i < texto.size()) {
    char32_t c;
    size_t largo = largo_en(texto, i, c);
    if (!es_blanco(c)) break;
    i += largo;
  }
  return recortar_final(texto.substr(i));
}

std::string ascii_mayusculas(std::string_view texto) {
  std::string s(texto);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string ascii_minusculas(std::string_view texto) {
  std::string s(texto);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace rk::stream
