/*
 * Splits a text into views of its own bytes, decoding one character at a time, so the caller must
 * keep the text alive while it uses the words.
 */
#include "stream/texto_http.h"

#include <cstdint>

#include "comun/utf8.h"

namespace rk::stream {
std::vector<std::string_view> palabras(std::string_view texto) {
  std::vector<std::string_view> salida;
  size_t inicio = std::string_view::npos;
  for (size_t i = 0; i < texto.size();) {
    char32_t c;
    size_t largo = comun::utf8_siguiente(texto, i, c);
    if (c != comun::kUtf8Invalido && comun::espacio_unicode(c)) {
      if (inicio != std::string_view::npos) salida.push_back(texto.substr(inicio, i - inicio));
      inicio = std::string_view::npos;
    } else if (inicio == std::string_view::npos) {
      inicio = i;
    }
    i += largo;
  }
  // The last word may have no white space after it to close it.
  if (inicio != std::string_view::npos) salida.push_back(texto.substr(inicio));
  return salida;
}

}  // namespace rk::stream
