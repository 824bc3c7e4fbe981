#pragma once
#include <string>
#include <string_view>
#include <vector>

// Text rules of the media server's request reader: the request is read as UTF-8 and split
// at Unicode white space, but everything it compares is ASCII.
namespace rk::stream {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8_valido(std::string_view bytes);

// The bytes read as UTF-8, every invalid sequence (its maximal valid prefix) replaced by U+FFFD.
std::string utf8_con_reemplazo(std::string_view bytes);

// Words of a valid UTF-8 text separated by runs of Unicode white space.
std::vector<std::string_view> palabras(std::string_view texto);

// Unicode white space removed from both ends, or from the end only.
std::string_view recortar(std::string_view texto);
std::string_view recortar_final(std::string_view texto);

std::string ascii_mayusculas(std::string_view texto);
std::string ascii_minusculas(std::string_view texto);

}  // namespace rk::stream
