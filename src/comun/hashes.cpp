/*
 * Computes SHA-256 and SipHash-1-3 digests and draws random ids, mostly returned as lower-case
 * hex. OpenSSL supplies SHA-256 and the random bytes, and a failure it reports there aborts the
 * process; SipHash is worked out here on 64-bit words. The text and byte-buffer helpers first
 * frame a copy of their input, then share the same hash and hex steps, so a change to either
 * framing changes the resulting ids.
 */
#include "comun/hashes.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace rk::comun {

namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string a_hex(const unsigned char* datos, std::size_t n) {
  std::string salida(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    salida[2 * i] = kHex[datos[i] >> 4];
    salida[2 * i + 1] = kHex[datos[i] & 0x0F];
  }
  return salida;
}

// b must stay between 1 and 63: with 0, the right shift would be by 64 bits, which is undefined.
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct EstadoSip {
  // Initial words with an all-zero key.
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  // Each step uses the results of those before it, so their order is part of the hash.
  void ronda() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  // The word enters v3 before the round and v0 after it; this single round per word is the 1 in
  // SipHash-1-3.
  void bloque(std::uint64_t m) {
    v3 ^= m;
    ronda();
    v0 ^= m;
  }
};

// Builds the number byte by byte, so the host's byte order does not matter: bytes 01 02 give
// 0x0201. n may be 0, which gives 0, but not above 8, where the shift would reach 64 bits.
std::uint64_t leer_le(const unsigned char* p, std::size_t n) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{p[i]} << (8 * i);
  return m;
}

}  // namespace

std::string sha256_hex(std::string_view datos) {
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_Digest(datos.data(), datos.size(), resumen, &largo, EVP_sha256(), nullptr) != 1) {
    std::fputs("SHA-256 no disponible\n", stderr);
    std::abort();
  }
  return a_hex(resumen, largo);
}

namespace {
[[noreturn]] void sha256_no_disponible() {
  std::fputs("SHA-256 no disponible\n", stderr);
  std::abort();
}
}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) sha256_no_disponible();
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::agregar(std::string_view datos) {
  if (EVP_DigestUpdate(ctx_, datos.data(), datos.size()) != 1) sha256_no_disponible();
}

std::string Sha256::hex() {
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_DigestFinal_ex(ctx_, resumen, &largo) != 1) sha256_no_disponible();
  return a_hex(resumen, largo);
}

std::uint64_t siphash13(std::string_view datos) {
  const auto* p = reinterpret_cast<const unsigned char*>(datos.data());
  const std::size_t n = datos.size();
  EstadoSip s;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) s.bloque(leer_le(p + i, 8));
  // The last word holds the 0 to 7 leftover bytes, with the length modulo 256 in its top byte:
  // "abc" gives 0x0300000000636261. It is hashed even when no bytes are left over.
  const std::uint64_t ultimo = leer_le(p + i, n - i) | (std::uint64_t{n & 0xFF} << 56);
  s.bloque(ultimo);
  // Sets the finish apart from the input words; the three rounds after it are the 3 in
  // SipHash-1-3.
  s.v2 ^= 0xFF;
  s.ronda();
  s.ronda();
  s.ronda();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string hex16(std::uint64_t valor) {
  std::string salida(16, '0');
  // Fills from the right, lowest four bits first, so 0x1a becomes fourteen zeros and then "1a".
  for (int i = 15; i >= 0; --i) {
    salida[static_cast<std::size_t>(i)] = kHex[valor & 0x0F];
    valor >>= 4;
  }
  return salida;
}

std::string siphash13_hex(std::string_view datos) { return hex16(siphash13(datos)); }

std::string siphash13_texto_hex(std::string_view texto) {
  std::string entrada;
  entrada.reserve(texto.size() + 1);
  entrada.append(texto);
  // Valid UTF-8 never contains 0xFF, so the end mark cannot be confused with text.
  entrada.push_back('\xFF');
  return siphash13_hex(entrada);
}

std::string siphash13_bytes_hex(std::string_view bytes) {
  std::string entrada;
  entrada.reserve(bytes.size() + 8);
  std::uint64_t largo = bytes.size();
  // Lowest byte first: a length of 3 becomes 03 followed by seven zero bytes.
  for (int i = 0; i < 8; ++i) entrada.push_back(static_cast<char>((largo >> (8 * i)) & 0xFF));
  entrada.append(bytes);
  return siphash13_hex(entrada);
}

namespace {
void aleatorio_llenar(unsigned char* destino, std::size_t n) {
  // n must fit an int, the type RAND_bytes takes for its count.
  if (RAND_bytes(destino, static_cast<int>(n)) != 1) {
    std::fputs("la fuente de azar del sistema falló\n", stderr);
    std::abort();
  }
}
}  // namespace

std::string id_aleatorio_hex(std::size_t digitos) {
  // Rounded up for odd counts: 5 digits draw 3 bytes, which give 6 digits, and the resize below
  // drops the last.
  std::string bytes((digitos + 1) / 2, '\0');
  aleatorio_llenar(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  std::string salida = a_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  salida.resize(digitos);
  return salida;
}

std::uint64_t aleatorio_u64() {
  unsigned char b[8];
  aleatorio_llenar(b, sizeof b);
  return leer_le(b, 8);
}

std::string uuid_aleatorio() {
  unsigned char b[16];
  aleatorio_llenar(b, sizeof b);
  // Byte 6 keeps its low half under a 4, so 0xAB becomes 0x4B; byte 8 keeps six bits under binary
  // 10, so 0xFF becomes 0xBF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  std::string h = a_hex(b, sizeof b);
  return h.substr(0, 8) + '-' + h.substr(8, 4) + '-' + h.substr(12, 4) + '-' + h.substr(16, 4) + '-' + h.substr(20);
}

namespace {

// 8-4-4-4-12 hex digits, upper case letters only when `mayusculas`.
bool forma_uuid(std::string_view t, bool mayusculas) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (mayusculas && c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool uuid_v4_valido(std::string_view t) {
  // Bytes 6 and 8 start at text positions 14 and 19, counting from 0; variant bits 10 leave only
  // 8, 9, a or b there.
  return forma_uuid(t, false) && t[14] == '4' && (t[19] == '8' || t[19] == '9' || t[19] == 'a' || t[19] == 'b');
}

bool uuid_valido(std::string_view t) { return forma_uuid(t, true); }

}  // namespace rk::comun
