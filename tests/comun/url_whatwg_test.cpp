// The update offer's address is checked on its parts and fetched in its written form, so the
// parser must read a text the way the URL Standard (and every browser) does.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "comun/url_whatwg.h"

namespace rk::comun {
namespace {

struct Caso {
  const char* entrada;
  const char* href;  // nullptr: not a URL
};

TEST(UrlWhatwg, FormaEscrita) {
  const Caso casos[] = {
      {"https://ondal.rukcantarel.com/descargas/rukcantarel/a.deb", "https://ondal.rukcantarel.com/descargas/rukcantarel/a.deb"},
      {"HTTPS://ONDAL.RukCantarel.COM/Descargas/X.DEB", "https://ondal.rukcantarel.com/Descargas/X.DEB"},
      {"https://h:443/a", "https://h/a"},
      {"https://h:0443/a", "https://h/a"},
      {"http://h:80/", "http://h/"},
      {"https://h:8443/a", "https://h:8443/a"},
      {"https://h:65536/", nullptr},
      {"https://h:4x3/", nullptr},
      {"https://h", "https://h/"},
      {"https://", nullptr},
      {"https:///h/a", "https://h/a"},
      {"https:h/a", "https://h/a"},
      {"  \x01https://h/a\tb\nc\r  ", "https://h/abc"},
      {"https:\\\\h\\a\\b", "https://h/a/b"},
      // Dot segments, also percent-encoded, resolved before anything looks at the path.
      {"https://h/descargas/rukcantarel/../../etc/x.deb", "https://h/etc/x.deb"},
      {"https://h/a/%2e%2E/b/./c/%2e", "https://h/b/c/"},
      {"https://h/a/.%2e", "https://h/"},
      {"https://h/a/..%2f..%2fb", "https://h/a/..%2f..%2fb"},
      {"https://h/a?", "https://h/a?"},
      {"https://h/a#", "https://h/a#"},
      {"https://h/a b/ñ?c d'#e f`", "https://h/a%20b/%C3%B1?c%20d%27#e%20f%60"},
      {"foo://h/a b?c'", "foo://h/a%20b?c'"},
      {"https://u:p@h/", "https://u:p@h/"},
      {"https://@h/", "https://h/"},
      {"https://u@/", nullptr},
      {"https://a@b@h/", "https://a%40b@h/"},
      // A backslash ends the host in special schemes: what follows is the path, not a user.
      {"https://ondal.rukcantarel.com\\@otro.example/x", "https://ondal.rukcantarel.com/@otro.example/x"},
      {"https://h h/", nullptr},
      {"https://h%2Fevil/", nullptr},
      {"https://h%41/", "https://ha/"},
      {"https://h<>/", nullptr},
      // IPv4 in every form the Standard accepts, and its limits.
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://2130706433/", "https://127.0.0.1/"},
      {"https://0177.0.0.01/", "https://127.0.0.1/"},
      {"https://1.2.3.256/", nullptr},
      {"https://1.2.3.4.5/", nullptr},
      {"https://1.2.3.4./", "https://1.2.3.4/"},
      {"https://a.b.0x/", nullptr},  // ends in a number, so all of it must be IPv4
      {"https://0x/", "https://0.0.0.0/"},
      {"https://example.1a/", "https://example.1a/"},
      // IPv6: lower case, the longest run of zeros compressed.
      {"https://[::1]:443/", "https://[::1]/"},
      {"https://[0:0:0:0:0:0:0:1]/", "https://[::1]/"},
      {"https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]/"},
      {"https://[ABCD::127.0.0.1]/", "https://[abcd::7f00:1]/"},
      {"https://[1:2:3:4:5:6:7:8:9]/", nullptr},
      {"https://[::1/", nullptr},
      // IDNA: full-width letters and other scripts map to the ASCII form.
      {"https://\xEF\xBC\xAF\xEF\xBC\xAE\xEF\xBC\xA4\xEF\xBC\xA1\xEF\xBC\xAC.rukcantarel.com/", "https://ondal.rukcantarel.com/"},
      {"https://b\xC3\xBC" "cher.de/", "https://xn--bcher-kva.de/"},
      {"https://xn--bcher-kva.de/", "https://xn--bcher-kva.de/"},
      {"https://xn--a/", nullptr},
      // Other schemes.
      {"mailto:a@b", "mailto:a@b"},
      {"file:///C|/x", "file:///C:/x"},
      {"file://localhost/x", "file:///x"},
      {"foo://h/p?q#f", "foo://h/p?q#f"},
      {"ruk:", "ruk:"},
      {"/descargas/x.deb", nullptr},
      {"nada", nullptr},
      {"1https://h/", nullptr},
      {"https://h/\xFF", nullptr},
  };
  for (const auto& c : casos) {
    auto u = url_whatwg_analizar(c.entrada);
    if (!c.href) {
      EXPECT_FALSE(u) << c.entrada << " -> " << (u ? u->href : "");
      continue;
    }
    ASSERT_TRUE(u) << c.entrada;
    EXPECT_EQ(u->href, c.href) << c.entrada;
  }
}

TEST(UrlWhatwg, Partes) {
  auto u = url_whatwg_analizar("HTTPS://usuario:clave@Ondal.RukCantarel.com:8443/a/../b.deb?x=1#frag");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->esquema, "https");
  EXPECT_EQ(u->usuario, "usuario");
  EXPECT_EQ(u->clave, "clave");
  EXPECT_EQ(u->host, "ondal.rukcantarel.com");
  EXPECT_EQ(u->puerto, std::optional<std::uint16_t>(8443));
  EXPECT_EQ(u->ruta, "/b.deb");
  EXPECT_EQ(u->consulta, "x=1");
  EXPECT_EQ(u->fragmento, "frag");

  auto v = url_whatwg_analizar("https://h/a");
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->puerto);
  EXPECT_FALSE(v->consulta);
  EXPECT_FALSE(v->fragmento);
  EXPECT_EQ(url_whatwg_analizar("https://h/a?")->consulta, "");
  EXPECT_FALSE(url_whatwg_analizar("mailto:x")->host);
}

}  // namespace
}  // namespace rk::comun
