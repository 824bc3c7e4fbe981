#include "stream/ruta_url.h"
#include "comun/utf8.h"

#include "stream/texto_http.h"

namespace rk::stream {
namespace {

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool se_queda(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string ruta_decodificar(std::string_view texto) {
  std::string bytes;
  bytes.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '%' && i + 2 < texto.size()) {
      int alto = valor_hex(texto[i + 1]), bajo = valor_hex(texto[i + 2]);
      if (alto >= 0 && bajo >= 0) {
        bytes.push_back(static_cast<char>(alto * 16 + bajo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(texto[i]);
  }
  return comun::utf8_reparado(bytes);
}

std::string ruta_codificar(std::string_view ruta) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string salida;
  salida.reserve(ruta.size() * 3);
  for (char c : ruta) {
    auto b = static_cast<unsigned char>(c);
    if (c == '/' || se_queda(b)) {
      salida.push_back(c);
    } else {
      salida.push_back('%');
      salida.push_back(hex[b >> 4]);
      salida.push_back(hex[b & 15]);
    }
  }
  return salida;
}

std::string url_local_texto(std::string_view base, std::string_view ruta) {
  std::string url(base);
  url.push_back('/');
  url += ruta_codificar(ruta);
  return url;
}

}  // namespace rk::stream
