/*
 * Decodes Base64 by shifting six bits per character into an accumulator and taking a byte out as
 * soon as eight are waiting.
 */
#include "comun/base64.h"

namespace rk::comun {
namespace {

int valor(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> base64_decodificar(std::string_view texto) {
  if (texto.size() % 4 != 0) return std::nullopt;
  std::size_t relleno = 0;
  while (relleno < 2 && relleno < texto.size() && texto[texto.size() - 1 - relleno] == '=') ++relleno;
  const std::string_view datos = texto.substr(0, texto.size() - relleno);
  std::string salida;
  salida.reserve(datos.size() * 3 / 4);
  std::uint32_t acumulado = 0;
  int bits = 0;
  for (char c : datos) {
    const int v = valor(c);
    if (v < 0) return std::nullopt;  // another '=' included
    acumulado = (acumulado << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // "TWE=" brings 18 bits: W completes 77 ('M') with 4 left, E completes 97 ('a') with 2 left,
    // both zero. "TWF=" would leave 01 and is refused below.
    if (bits >= 8) {
      bits -= 8;
      salida.push_back(static_cast<char>((acumulado >> bits) & 0xFF));
    }
  }
  // What is left over must be the zero padding bits of the last character.
  if ((acumulado & ((1u << bits) - 1)) != 0) return std::nullopt;
  return salida;
}

}  // namespace rk::comun
