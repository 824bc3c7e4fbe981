#pragma once
// Digests and random identifiers used to name files and tokens.
//
// siphash13 hashes exactly the bytes it is given; each use builds its own input:
//   - text fingerprints (file fingerprints, karaoke folders): the text's UTF-8 bytes
//     followed by one byte 0xFF                   -> siphash13_texto_hex("abc") == "ef09e0f4895a251d"
//   - imported image ids: the content length as 8 bytes little-endian, then the
//     content                                     -> siphash13_bytes_hex("\xFF\xD8\xFF") == "d26c8438d57062cb"
//   - cover keys: "v2", 0xFF, artist, 0xFF, album, 0xFF (an empty album still
//     gets both of its 0xFF bytes)                -> artist "abc", album "" gives "558c8e86aa678ccf"
// The two helpers below build the first two inputs; cover keys are built by their owner.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace rk::comun {

// SHA-256 of the bytes, 64 lower-case hex digits.
std::string sha256_hex(std::string_view datos);

// SHA-256 fed piece by piece (a file or a transfer that is never held whole).
//   Sha256 h; h.agregar(a); h.agregar(b); h.hex() == sha256_hex(a + b)
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void agregar(std::string_view datos);
  // The digest of everything added; the object is spent afterwards.
  std::string hex();

 private:
  ::evp_md_ctx_st* ctx_;
};

// SipHash-1-3 with both 64-bit key halves zero, over exactly these bytes.
std::uint64_t siphash13(std::string_view datos);

// The same value as 16 lower-case hex digits, most significant first, zero-padded.
std::string siphash13_hex(std::string_view datos);

// Hash of a text: its bytes followed by 0xFF.
std::string siphash13_texto_hex(std::string_view texto);

// Hash of a byte buffer: its length (u64, little-endian) followed by the bytes.
std::string siphash13_bytes_hex(std::string_view bytes);

// u64 as 16 lower-case hex digits with leading zeros.
std::string hex16(std::uint64_t valor);

// Random lower-case hex digits from the system's cryptographic source. Aborts the
// process if that source fails: there is no safe fallback for tokens and ids.
std::string id_aleatorio_hex(std::size_t digitos);

// A random 64-bit number from the same source.
std::uint64_t aleatorio_u64();

// A random version-4 UUID in the form peers expect of a request id: lower case, 8-4-4-4-12.
std::string uuid_aleatorio();
// Whether `texto` is such an id: version 4, its variant bits 10, lower case, 8-4-4-4-12.
bool uuid_v4_valido(std::string_view texto);
// Whether `texto` has a UUID's shape, of any version and in either case: 36 characters, hex
// digits with '-' at 9, 14, 19 and 24 (counting from 1). An outside service's ids.
bool uuid_valido(std::string_view texto);

}  // namespace rk::comun
