/*
 * Fixes the length of the server's random tokens at 24 digits.
 */
#include "stream/token_hex.h"

#include "comun/hashes.h"

namespace rk::stream {

std::string token_hex_generar() { return comun::id_aleatorio_hex(24); }

}  // namespace rk::stream
