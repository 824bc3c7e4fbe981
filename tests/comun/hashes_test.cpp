/*
 * Checks SHA-256, SipHash-1-3, random identifiers, UUID readers, strict Base64 and Ed25519
 * verification against fixed answers. Binary inputs are written as hex and turned into bytes by
 * one helper, which the SipHash and Ed25519 tests share. Hashes are compared both through the
 * low-level call and through the wrappers that frame their input, so a change in the framing shows
 * up as a different digest. Random values have no fixed answer, so their length, alphabet, shape
 * and lack of repeats are checked instead.
 */
#include "comun/hashes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "comun/base64.h"
#include "comun/ed25519.h"

namespace rk::comun {
namespace {

// Turns each pair of digits into one byte: "616263ff" gives the four bytes 61 62 63 ff. An odd
// last digit is dropped, and a pair that does not start with a hex digit makes std::stoi throw, so
// it is meant for the well-formed constants here.
std::string desde_hex(std::string_view hex) {
  std::string salida;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    salida.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return salida;
}

TEST(Sha256, VectoresConocidos) {
  struct Caso { std::string entrada; const char* esperado; };
  const Caso casos[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(sha256_hex(c.entrada), c.esperado) << c.entrada.substr(0, 20);
    // Fed in uneven pieces, as a transfer delivers them.
    Sha256 h;
    // The pieces grow as 1, 4, 13, 40 and so on, because i advances by the old n before n changes.
    // substr shortens the last one: the 56-byte text is fed as 1, 4, 13 and 38. The empty input
    // never enters the loop, so it checks a digest with nothing added.
    for (std::size_t i = 0, n = 1; i < c.entrada.size(); i += n, n = n * 3 + 1) h.agregar(std::string_view(c.entrada).substr(i, n));
    EXPECT_EQ(h.hex(), c.esperado) << c.entrada.substr(0, 20);
  }
}

// Zero-key SipHash-1-3 over exactly the given bytes; lengths around the 8-byte
// block boundary exercise the tail and the length byte.
TEST(SipHash13, VectoresConocidos) {
  struct Caso { const char* hex; const char* esperado; };
  const Caso casos[] = {
      {"616263ff", "ef09e0f4895a251d"},
      {"0300000000000000ffd8ff", "d26c8438d57062cb"},
      {"7632ff616263ffff", "558c8e86aa678ccf"},
      {"61", "407448d2b89b1813"},
      {"00010203040506", "2f098ab0c751325a"},
      {"0001020304050607", "ead411e67ebe2eea"},
      {"000102030405060708090a0b0c0d0e", "f30eb725bb91c9ea"},
      {"000102030405060708090a0b0c0d0e0f", "8972188433a5c5b7"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e"
       "2f303132333435363738393a3b3c3d3e",
       "385d3e39e5f37359"},
  };
  for (const auto& c : casos) EXPECT_EQ(siphash13_hex(desde_hex(c.hex)), c.esperado) << c.hex;
}

// Ties the wrappers to the raw vectors above by expecting the same digests. These digests may name
// things that outlive a run, so the framing bytes count as much as the hash.
TEST(SipHash13, EntradasArmadasPorLosUsos) {
  // The text form adds a closing 0xff byte: "abc" is hashed as 61 62 63 ff, the first vector
  // above.
  EXPECT_EQ(siphash13_texto_hex("abc"), "ef09e0f4895a251d");
  // The bytes form puts the length first, as eight little-endian bytes: 03 00 00 00 00 00 00 00,
  // then ff d8 ff.
  EXPECT_EQ(siphash13_bytes_hex(std::string("\xFF\xD8\xFF", 3)), "d26c8438d57062cb");
  // The literal is split because a hex escape takes in every hex digit that follows, so "\xFFabc"
  // would be read as one oversized character. The explicit 8 is the full count of bytes.
  EXPECT_EQ(siphash13_hex(std::string("v2\xFF" "abc\xFF\xFF", 8)), "558c8e86aa678ccf");
  // Small values are padded with zeros to 16 digits.
  EXPECT_EQ(hex16(0x1f), "000000000000001f");
}

TEST(IdAleatorio, LargoYAlfabeto) {
  for (std::size_t digitos : {16u, 24u, 64u}) {
    std::set<std::string> vistos;
    for (int i = 0; i < 50; ++i) {
      std::string id = id_aleatorio_hex(digitos);
      ASSERT_EQ(id.size(), digitos);
      EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
      vistos.insert(id);
    }
    // The set drops repeats, so 50 entries mean 50 different ids. Even 16 digits are 64 bits, so a
    // chance repeat among 50 is negligible.
    EXPECT_EQ(vistos.size(), 50u);
  }
}

// A request id a server checks: version 4, the RFC variant, lower-case 8-4-4-4-12.
TEST(IdAleatorio, UuidVersion4) {
  // The fixed 4 opening the third group is the version. The fourth group opens with 8, 9, a or b
  // because the variant's top two bits are 10, which leaves the binary values 1000 to 1011.
  const std::regex forma("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> vistos;
  for (int i = 0; i < 50; ++i) {
    std::string id = uuid_aleatorio();
    EXPECT_TRUE(std::regex_match(id, forma)) << id;
    // The generator and the strict reader must agree, or our own ids would be refused when read
    // back.
    EXPECT_TRUE(uuid_v4_valido(id)) << id;
    vistos.insert(id);
  }
  EXPECT_EQ(vistos.size(), 50u);
}

// The two readers of a UUID: a request id read from disk must be one of ours to go to the
// server (version 4, variant 10, lower case); an outside service's id (a MusicBrainz release
// group) only needs the shape, of any version and case.
TEST(IdAleatorio, FormaDeUnUuid) {
  struct Caso {
    const char* texto;
    bool v4;
    bool forma;
  };
  for (const Caso& c : {
           Caso{"3f0c1a2b-1111-4222-8333-444455556666", true, true},
           Caso{"3f0c1a2b-1111-4222-b333-444455556666", true, true},
           Caso{"6b3c1a52-2f0e-1f7a-9d51-0a1b2c3d4e01", false, true},  // version 1
           Caso{"3f0c1a2b-1111-3222-8333-444455556666", false, true},  // version 3
           Caso{"3f0c1a2b-1111-4222-c333-444455556666", false, true},  // variant 11
           Caso{"3F0C1A2B-1111-4222-8333-444455556666", false, true},  // upper case
           Caso{"6B3C1A52-2f0e-4F7A-9d51-0A1B2C3D4E01", false, true},  // mixed case
           Caso{"", false, false},
           Caso{"abc", false, false},
           Caso{"3f0c1a2b-1111-4222-8333-44445555666", false, false},    // one short
           Caso{"3f0c1a2b-1111-4222-8333-4444555566667", false, false},  // one over
           Caso{"3f0c1a2b11114222833344445555666", false, false},
           Caso{"3f0c1a2ba1111-4222-8333-444455556666", false, false},   // a digit where '-' goes
           Caso{"3f0c1a2b-1111-4222-8333-44445555666g", false, false},
           Caso{"3f0c1a2b-1111-4222-8333-44445555666 ", false, false},
           Caso{"<img src=x onerror=alert(1)>", false, false},
       }) {
    // Both readers get the same text; in this table whatever passes the strict one also passes the
    // loose one, and never the other way round alone.
    EXPECT_EQ(uuid_v4_valido(c.texto), c.v4) << c.texto;
    EXPECT_EQ(uuid_valido(c.texto), c.forma) << c.texto;
  }
}

// The pieces the update signature check stands on: canonical Base64 and Ed25519 through
// OpenSSL, checked with the test vectors of RFC 8032 (section 7.1).
TEST(Base64, Estricta) {
  // Empty text decodes to an empty string, which is a success and not the same as nullopt.
  // Canonical means one spelling per value: in "QQ==" the second Q is 010000, whose last four bits
  // are unused and zero, while the R of "QR==" is 010001 and leaves a 1 there. In the same way the
  // J of "QUJ=" is 001001, with its last two bits unused.
  const std::pair<const char*, std::optional<std::string>> casos[] = {
      {"", std::string()},
      {"QQ==", std::string("A")},
      {"QUI=", std::string("AB")},
      {"QUJD", std::string("ABC")},
      {"+/+/", std::string("\xFB\xFF\xBF", 3)},
      {"QR==", std::nullopt},   // unused bits not zero
      {"QUJ=", std::nullopt},
      {"QQ", std::nullopt},     // padding required
      {"QQ=", std::nullopt},
      {"Q===", std::nullopt},
      {"QQ==QQ==", std::nullopt},
      {"QU JD", std::nullopt},
      {"QUJD\n", std::nullopt},
      {"-_-_", std::nullopt},   // the URL alphabet is another one
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(base64_decodificar(texto), esperado) << texto;
}

// All four fields are hex text. Decoded, both keys are 32 bytes and the signature 64; the message
// may be empty.
struct Vector {
  const char* secreta;
  const char* publica;
  const char* mensaje;
  const char* firma;
};

// RFC 8032, 7.1: TEST 1, 2, 3 and SHA(abc).
const Vector kVectores[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    {"833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17ad9bef1177331a704"},
};

TEST(Ed25519, VectoresRfc8032) {
  for (const auto& v : kVectores) {
    const std::string publica = desde_hex(v.publica), mensaje = desde_hex(v.mensaje), firma = desde_hex(v.firma);
    EXPECT_TRUE(ed25519_verificar(publica, mensaje, firma)) << v.publica;

    std::string otra = firma;
    // Flips a single bit in the first half of the signature; the length stays right, so only the
    // cryptographic check can refuse it.
    otra[10] ^= 0x01;
    EXPECT_FALSE(ed25519_verificar(publica, mensaje, otra)) << v.publica;
    EXPECT_FALSE(ed25519_verificar(publica, mensaje + "x", firma)) << v.publica;
    // From here on the lengths are wrong: a signature of 63 bytes, a public key of 31 and an empty
    // signature must give false.
    EXPECT_FALSE(ed25519_verificar(publica, mensaje, firma.substr(0, 63))) << v.publica;
    EXPECT_FALSE(ed25519_verificar(publica.substr(0, 31), mensaje, firma)) << v.publica;
    EXPECT_FALSE(ed25519_verificar(publica, mensaje, "")) << v.publica;

    // The vector's secret key gives the same signature (Ed25519 signs deterministically).
    const std::string secreta = desde_hex(v.secreta);
    // OpenSSL takes the 32-byte secret as it is and derives the public key from it. The unique_ptr
    // frees the key even when an ASSERT leaves the test early.
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pk(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(secreta.data()),
                                     secreta.size()),
        EVP_PKEY_free);
    ASSERT_TRUE(pk);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named, because Ed25519 does its own hashing and OpenSSL refuses one chosen by
    // the caller.
    ASSERT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pk.get()), 1);
    unsigned char hecha[64];
    // Goes in as the room in the buffer and comes back as the bytes written.
    std::size_t largo = sizeof hecha;
    // Signs in a single call, since OpenSSL has no piecewise update for plain Ed25519.
    ASSERT_EQ(EVP_DigestSign(ctx.get(), hecha, &largo, reinterpret_cast<const unsigned char*>(mensaje.data()),
                             mensaje.size()),
              1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(hecha), largo), firma) << v.publica;
  }
}

}  // namespace
}  // namespace rk::comun
