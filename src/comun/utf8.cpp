/*
 * Decodes, checks, repairs and cuts UTF-8 text. utf8_siguiente does the decoding, and the other
 * readers loop over it, moving on by the length it returns; as that is at least 1, the loops end
 * on ill-formed bytes too. The trimming and splitting functions return views into the caller's
 * bytes, which must outlive them. utf8_anadir goes the other way and encodes one code point.
 */
#include "comun/utf8.h"

namespace rk::comun {

// i must be below s.size(), as the first byte is read without a test.
std::size_t utf8_siguiente(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t largo;
  // Range of the second byte. Four lead bytes narrow it: E0 and F0 to shut out overlong forms, ED
  // surrogates, F4 values above U+10FFFF.
  unsigned char min2 = 0x80, max2 = 0xBF;
  char32_t valor;
  if (c >= 0xC2 && c <= 0xDF) {
    largo = 2;
    valor = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    largo = 3;
    valor = c & 0x0F;
    if (c == 0xE0) min2 = 0xA0;
    if (c == 0xED) max2 = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    largo = 4;
    valor = c & 0x07;
    if (c == 0xF0) min2 = 0x90;
    if (c == 0xF4) max2 = 0x8F;
  } else {
    cp = kUtf8Invalido;
    return 1;
  }
  for (std::size_t k = 1; k < largo; ++k) {
    if (i + k >= s.size()) {
      cp = kUtf8Invalido;
      return k;
    }
    const unsigned char d = b(i + k);
    const unsigned char lo = k == 1 ? min2 : 0x80, hi = k == 1 ? max2 : 0xBF;
    if (d < lo || d > hi) {
      cp = kUtf8Invalido;
      // The byte at fault is left for the next call: E2 82 41 answers 2, and 41 is then read as
      // "A".
      return k;
    }
    // C3 B1 starts with 3 and gives (3 << 6) | 0x31 = 0xF1.
    valor = (valor << 6) | (d & 0x3F);
  }
  cp = valor;
  return largo;
}

bool utf8_valido(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    i += utf8_siguiente(bytes, i, cp);
    if (cp == kUtf8Invalido) return false;
  }
  return true;
}

void utf8_anadir(std::string& s, char32_t c) {
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8_reparado(std::string_view bytes) {
  std::string salida;
  // Enough for well-formed text; a single bad byte grows to three, so the string may still
  // reallocate.
  salida.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    const std::size_t n = utf8_siguiente(bytes, i, cp);
    if (cp == kUtf8Invalido) {
      salida += "\xEF\xBF\xBD";
    } else {
      salida.append(bytes.substr(i, n));
    }
    i += n;
  }
  return salida;
}

bool espacio_unicode(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Scans from the start because the decoder can't step backwards. If the text is nothing but white
// space, fin stays 0 and the view is empty.
std::string_view recortar_final_unicode(std::string_view texto) {
  std::size_t fin = 0;  // end of the last code point that is not white space
  for (std::size_t i = 0; i < texto.size();) {
    char32_t cp;
    const std::size_t n = utf8_siguiente(texto, i, cp);
    i += n;
    if (cp == kUtf8Invalido || !espacio_unicode(cp)) fin = i;
  }
  return texto.substr(0, fin);
}

std::string_view recortar_unicode(std::string_view texto) {
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    char32_t cp;
    const std::size_t n = utf8_siguiente(texto, inicio, cp);
    if (cp == kUtf8Invalido || !espacio_unicode(cp)) break;
    inicio += n;
  }
  return recortar_final_unicode(texto.substr(inicio));
}

std::string_view texto_recortar(std::string_view texto, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t contados = 0; contados < n && i < texto.size(); ++contados) {
    char32_t cp;
    i += utf8_siguiente(texto, i, cp);
  }
  return texto.substr(0, i);
}

std::vector<std::string_view> texto_palabras(std::string_view texto) {
  std::vector<std::string_view> palabras;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < texto.size();) {
    char32_t cp;
    const std::size_t n = utf8_siguiente(texto, i, cp);
    if (cp != kUtf8Invalido && espacio_unicode(cp)) {
      // The test skips the empty piece between two neighbouring spaces. A word that runs to the
      // end of the text has no space after it and is added after the loop.
      if (i > inicio) palabras.push_back(texto.substr(inicio, i - inicio));
      inicio = i + n;
    }
    i += n;
  }
  if (texto.size() > inicio) palabras.push_back(texto.substr(inicio));
  return palabras;
}

}  // namespace rk::comun
