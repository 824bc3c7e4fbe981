/*
 * Checks a signature by turning the raw key bytes into an OpenSSL key and judging the whole
 * message in one call.
 */
#include "comun/ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace rk::comun {

bool ed25519_verificar(std::string_view clave, std::string_view mensaje, std::string_view firma) {
  if (clave.size() != 32 || firma.size() != 64) return false;
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pk(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(clave.data()),
                                  clave.size()),
      EVP_PKEY_free);
  if (!pk) return false;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 hashes internally.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pk.get()) != 1) return false;
  // Compared with 1 because OpenSSL may report errors as negative numbers, which a plain truth
  // test would accept.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(firma.data()), firma.size(),
                          reinterpret_cast<const unsigned char*>(mensaje.data()), mensaje.size()) == 1;
}

}  // namespace rk::comun
