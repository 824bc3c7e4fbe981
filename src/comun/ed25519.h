#pragma once
// Ed25519 signatures (RFC 8032, the plain variant: no pre-hash, no context) checked with
// OpenSSL's one-shot verification.
#include <string_view>

namespace rk::comun {

// Whether `firma` (64 bytes) is a valid signature of `mensaje` under the public key `clave`
// (32 bytes). Any other length is false.
bool ed25519_verificar(std::string_view clave, std::string_view mensaje, std::string_view firma);

}  // namespace rk::comun
