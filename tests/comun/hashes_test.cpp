#include "comun/hashes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rk::comun {
namespace {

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
  for (const auto& c : casos) EXPECT_EQ(sha256_hex(c.entrada), c.esperado) << c.entrada.substr(0, 20);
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

TEST(SipHash13, EntradasArmadasPorLosUsos) {
  EXPECT_EQ(siphash13_texto_hex("abc"), "ef09e0f4895a251d");
  EXPECT_EQ(siphash13_bytes_hex(std::string("\xFF\xD8\xFF", 3)), "d26c8438d57062cb");
  EXPECT_EQ(siphash13_hex(std::string("v2\xFF" "abc\xFF\xFF", 8)), "558c8e86aa678ccf");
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
    EXPECT_EQ(vistos.size(), 50u);
  }
}

}  // namespace
}  // namespace rk::comun
