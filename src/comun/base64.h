#pragma once
// Base64 with the standard alphabet (RFC 4648, "+" and "/"), read strictly: padding to a
// multiple of four characters, "=" only at the end, no white space or line breaks, and the
// unused bits of the last character zero, so each byte string has exactly one accepted form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rk::comun {

// The decoded bytes, or none for text that is not canonical Base64. "" decodes to "".
std::optional<std::string> base64_decodificar(std::string_view texto);

}  // namespace rk::comun
