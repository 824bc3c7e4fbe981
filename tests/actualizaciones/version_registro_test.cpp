// The update record as the server sends it, and the order that decides whether an offer is
// newer than the running build.
#include <gtest/gtest.h>

#include <string>

#include "actualizaciones/orden_version.h"
#include "actualizaciones/version_registro.h"
#include "comun/version.h"

namespace rk::actualizaciones {
namespace {

// Both texts must parse: one that does not fails the test through EXPECT_TRUE and then yields
// false, so neither optional is read while empty and a caller expecting false still sees the
// failure.
bool mas_nueva(std::string_view oferta, std::string_view actual) {
  auto a = version_semantica_analizar(oferta), b = version_semantica_analizar(actual);
  EXPECT_TRUE(a && b) << oferta << " / " << actual;
  return a && b && version_comparar(*a, *b) > 0;
}

TEST(OrdenVersion, FrenteAUnaVersionPublicada) {
  // Build metadata counts in this order, which is why 1.2.1+1 is an offer over 1.2.1.
  for (const char* v : {"1.2.2", "1.3.0-rc.1", "1.2.1+1", "2.0.0", "1.2.10"}) EXPECT_TRUE(mas_nueva(v, "1.2.1")) << v;
  // An equal version is not newer, and a prerelease stays below its release even with metadata:
  // 1.2.1-alpha+zzz loses to 1.2.1.
  for (const char* v : {"1.2.1", "1.2.1-rc.9", "1.2.0", "0.9.9", "1.2.1-alpha+zzz"}) EXPECT_FALSE(mas_nueva(v, "1.2.1")) << v;
  EXPECT_FALSE(mas_nueva(comun::kVersion, comun::kVersion)) << "the running version reads and ranks";
}

// SemVer precedence ignores build metadata, but here it breaks ties. All-digit identifiers compare
// by value, so +2 is below +10, and equal values with different zeros still differ: +01 is below
// +1. The twenty-digit prerelease exceeds 64 bits yet must rank above 2 and below a letter.
TEST(OrdenVersion, PreviaYCompilacion) {
  // Each pair: the first ranks strictly below the second.
  const std::pair<const char*, const char*> menores[] = {
      {"1.0.0-alpha", "1.0.0-alpha.1"},   {"1.0.0-alpha.1", "1.0.0-alpha.beta"}, {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-beta.2"},     {"1.0.0-beta.2", "1.0.0-beta.11"},     {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},            {"1.0.0-rc.1", "1.0.0-rc.1+b"},        {"1.0.0", "1.0.0+0"},
      {"1.0.0+2", "1.0.0+10"},            {"1.0.0+01", "1.0.0+1"},                {"1.0.0+9", "1.0.0+a"},
      {"1.0.0+a", "1.0.0+a.0"},           {"1.0.0+B", "1.0.0+a"},                 {"1.0.0-99999999999999999999", "1.0.0-a"},
      {"1.0.0-2", "1.0.0-99999999999999999999"},
  };
  for (const auto& [a, b] : menores) {
    EXPECT_TRUE(mas_nueva(b, a)) << a << " < " << b;
    // The reverse is checked as well, since a comparison that came out positive both ways would
    // pass the line above.
    EXPECT_FALSE(mas_nueva(a, b)) << a << " < " << b;
  }
  EXPECT_FALSE(mas_nueva("1.0.0+001", "1.0.0+001"));
}

TEST(OrdenVersion, SoloSemVerEstricto) {
  // Leading zeros are refused in the three core numbers and in all-digit prerelease identifiers.
  // 18446744073709551616 is 2^64, one more than an unsigned 64-bit number holds, and must fail
  // instead of wrapping to 0.
  for (const char* v : {"v1.3.0", "1.3", "1.3.0.0", " 1.3.0", "1.3.0 ", "01.3.0", "1.03.0", "1.3.0-", "1.3.0+",
                        "1.3.0-01", "1.3.0-a..b", "1.3.0+a_b", "1.3.0-é", "18446744073709551616.0.0", ""})
    EXPECT_FALSE(version_semantica_analizar(v)) << v;
  // 0a is not all digits, so its zero is allowed, and build identifiers may start with zeros.
  for (const char* v : {"18446744073709551615.0.0", "1.3.0-0a", "1.3.0+001", "1.3.0-x-y.--+b-c", "0.0.0"})
    EXPECT_TRUE(version_semantica_analizar(v)) << v;
}

TEST(VersionRegistro, Lectura) {
  // The unknown key otra and the blanks around the object must not stop the reading.
  auto v = version_leer(R"( {"version":"1.3.0","notas":["a","b"],"fecha":"hoy","url":"u","sha256":"s","tamano":12,
                             "formato":"deb","firma":"f","otra":{"x":[1]}} )");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(*v, (Version{"1.3.0", {"a", "b"}, "hoy", "u", "s", 12, "deb", "f"}));

  auto solo = version_leer(R"({"version":"1.2.1"})");
  ASSERT_TRUE(solo);
  EXPECT_EQ(*solo, Version{"1.2.1"});
  // For tamano, null reads the same as an absent key; the list below refuses null for version,
  // notas and fecha.
  EXPECT_FALSE(version_leer(R"({"version":"1.3.0","tamano":null})")->tamano);

  const char* invalidas[] = {
      R"({"version":"1.3.0","tamano":12.5})",
      R"({"version":"1.3.0","tamano":-1})",
      R"({"version":"1.3.0","tamano":"12"})",
      R"({"version":"1.3.0","tamano":18446744073709551616})",
      R"({"version":"1.3.0","version":"1.3.1"})",
      R"({"version":"1.3.0"} x)",
      R"({"version":"1.3.0"}{})",
      R"({"notas":[]})",
      R"({"version":null})",
      R"({"version":"1.3.0","notas":null})",
      R"({"version":"1.3.0","notas":["a",1]})",
      R"({"version":"1.3.0","notas":"a"})",
      R"({"version":"1.3.0","fecha":null})",
      R"(["1.3.0"])",
      "",
      "null",
  };
  for (const char* t : invalidas) EXPECT_FALSE(version_leer(t)) << t;
  // This is 2^64 - 1, the largest size accepted; passing it through a double would round it to
  // 2^64.
  EXPECT_EQ(version_leer(R"({"version":"1.3.0","tamano":18446744073709551615})")->tamano, 18446744073709551615ULL);
}

TEST(VersionRegistro, EscrituraConLasOchoClaves) {
  // Comparing the text fixes the key order too, and absent values are still written: an empty
  // list, empty strings, or null for tamano.
  EXPECT_EQ(comun::json_escribir(Version{"1.3.0"}),
            R"({"version":"1.3.0","notas":[],"fecha":"","url":"","sha256":"","tamano":null,"formato":"","firma":""})");
  ConsultaVersion c{"1.2.1", "linux", "x86_64", Version{"1.3.0", {"n"}, "", "", "", 7, "deb", ""}};
  EXPECT_EQ(comun::json_escribir(c),
            R"({"versionActual":"1.2.1","plataforma":"linux","arquitectura":"x86_64","disponible":{"version":"1.3.0",)"
            R"("notas":["n"],"fecha":"","url":"","sha256":"","tamano":7,"formato":"deb","firma":""}})");
  // Without an offer the key stays, with null as its value.
  c.disponible.reset();
  EXPECT_EQ(comun::json_escribir(c),
            R"({"versionActual":"1.2.1","plataforma":"linux","arquitectura":"x86_64","disponible":null})");
}

}  // namespace
}  // namespace rk::actualizaciones
