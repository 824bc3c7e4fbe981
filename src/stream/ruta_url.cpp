/*
 * Turns file paths into media addresses, and the path part of an address back into text.
 */
#include "stream/ruta_url.h"

#include "comun/ascii.h"
#include "comun/porcentaje.h"
#include "comun/utf8.h"

namespace rk::stream {

std::string ruta_decodificar(std::string_view texto) {
  std::string bytes;
  bytes.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    // The bound needs both digits present: "%41" becomes 'A' (4 * 16 + 1 = 65), a trailing "%4"
    // stays as it is.
    if (texto[i] == '%' && i + 2 < texto.size()) {
      int alto = comun::ascii_valor_hex(texto[i + 1]), bajo = comun::ascii_valor_hex(texto[i + 2]);
      if (alto >= 0 && bajo >= 0) {
        bytes.push_back(static_cast<char>(alto * 16 + bajo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(texto[i]);
  }
  // Repaired last, because one character may span several escapes.
  return comun::utf8_reparado(bytes);
}

std::string ruta_codificar(std::string_view ruta) { return comun::porcentaje_codificar(ruta, true); }

std::string url_local_texto(std::string_view base, std::string_view ruta) {
  std::string url(base);
  url.push_back('/');
  url += ruta_codificar(ruta);
  return url;
}

}  // namespace rk::stream
