#pragma once
#include <string>
#include <string_view>

namespace rk::stream {

// Percent-decoding of the path part of a media address: only a '%' followed by two hex digits
// is decoded, '+' stays '+', and the bytes are read as UTF-8 with U+FFFD for invalid sequences.
std::string ruta_decodificar(std::string_view texto);

// Percent-encoding of a file path for a media address: '/' separates segments and stays; in
// each segment A-Z a-z 0-9 - . _ ~ stay and every other byte becomes %XX (upper case).
std::string ruta_codificar(std::string_view ruta);

// The address of one local file: the base address, '/', and the encoded path. An absolute path
// therefore gives two slashes after the token.
std::string url_local_texto(std::string_view base, std::string_view ruta);

}  // namespace rk::stream
