#pragma once
#include <string>

namespace rk::stream {

// 24 lower-case hex digits from the system's cryptographic source: the media server's token,
// remote-media ids and the names of partial files.
std::string token_hex_generar();

}  // namespace rk::stream
