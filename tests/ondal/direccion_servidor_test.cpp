#include "ondal/direccion_servidor.h"

#include <gtest/gtest.h>

#include "comun/ajustes.h"

namespace rk::ondal {
namespace {

TEST(ServidorNormalizar, ReglaDeLaDireccionBase) {
  const std::string def(comun::kServidorPredeterminado);
  struct Caso {
    std::string entrada;
    std::string base;
  } casos[] = {
      // trimming and the default server
      {"", def},
      {"   ", def},
      {"/", def},
      {"///", def},
      {"\xC2\xA0http://localhost:3000/\xE3\x80\x80", "http://localhost:3000"},
      {"  http://192.168.1.20:8080/  ", "http://192.168.1.20:8080"},
      // other schemes and https pass unchanged but trimmed
      {"https://ondal.example/", "https://ondal.example"},
      {"HTTPS://Ondal.Example//", "HTTPS://Ondal.Example"},
      {"ftp://archivos.example/", "ftp://archivos.example"},
      {"ondal.example", "ondal.example"},
      {"http:/ondal.example", "http:/ondal.example"},
      // public hosts go to https, the rest kept as written
      {"HTTP://ONDAL.EXAMPLE.COM//", "https://ONDAL.EXAMPLE.COM"},
      {"http://a.example:80/ruta?x=1#f", "https://a.example:80/ruta?x=1#f"},
      {"http://", "http:"},  // the trailing '/' go first, leaving no "http://" prefix
      {"http://10.0.0", "https://10.0.0"},
      {"http://172.32.0.1", "https://172.32.0.1"},
      {"http://172.15.0.1", "https://172.15.0.1"},
      {"http://192.169.0.1", "https://192.169.0.1"},
      {"http://169.253.1.1", "https://169.253.1.1"},
      {"http://11.0.0.1", "https://11.0.0.1"},
      {"http://10.0.0.256", "https://10.0.0.256"},
      {"http://10.0.0.1.", "https://10.0.0.1."},
      {"http://10..0.1", "https://10..0.1"},
      {"http://local", "https://local"},
      {"http://localhost.", "https://localhost."},
      {"http://[::2]:9000", "https://[::2]:9000"},
      // local hosts stay on http
      {"http://localhost:3000", "http://localhost:3000"},
      {"http://LOCALHOST", "http://LOCALHOST"},
      {"Http://127.0.0.1:8080/x?y#z", "Http://127.0.0.1:8080/x?y#z"},
      {"http://10.255.255.255", "http://10.255.255.255"},
      {"http://172.16.0.1", "http://172.16.0.1"},
      {"http://172.31.255.255", "http://172.31.255.255"},
      {"http://169.254.3.4", "http://169.254.3.4"},
      {"http://192.168.0.0", "http://192.168.0.0"},
      {"http://0.0.0.0", "https://0.0.0.0"},
      {"http://impresora.local/x", "http://impresora.local/x"},
      {"http://Bar.LOCAL", "http://Bar.LOCAL"},
      {"http://.local", "http://.local"},
      {"http://[::1]:9000", "http://[::1]:9000"},
      {"http://[::1", "http://[::1"},
      // user information and look-alike authorities
      {"http://user@10.1.2.3/x", "http://user@10.1.2.3/x"},
      {"http://a@b@10.1.2.3/x", "http://a@b@10.1.2.3/x"},
      {"http://10.1.2.3@evil.example/x", "https://10.1.2.3@evil.example/x"},
      {"http://127.0.0.1:80@evil.example/", "https://127.0.0.1:80@evil.example"},
      {"http://evil.example?@127.0.0.1", "https://evil.example?@127.0.0.1"},
      {"http://evil.example#@127.0.0.1", "https://evil.example#@127.0.0.1"},
      {"http://127.0.0.1\\@evil.example/", "https://127.0.0.1\\@evil.example"},
      // Only canonical dotted decimal is local: resolvers read these forms in octal or hex
      // (010.0.0.1 is 8.0.0.1), so plain http would carry the token to a public host.
      {"http://010.0.0.1", "https://010.0.0.1"},
      {"http://10.0.0.01", "https://10.0.0.01"},
      {"http://+10.0.0.1", "https://+10.0.0.1"},
      {"http://0x7f.1", "https://0x7f.1"},
      {"http://0x7f.0.0.1", "https://0x7f.0.0.1"},
      {"http://127.1", "https://127.1"},
      {"http://2130706433", "https://2130706433"},
      {"http://0177.0.0.1", "https://0177.0.0.1"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(servidor_normalizar(c.entrada), c.base) << c.entrada;
    // The heartbeat's address: the same rule, but nothing in place of an empty address.
    EXPECT_EQ(servidor_base(c.entrada), c.base == def ? "" : c.base) << c.entrada;
  }
}

// Two settings name one server however its address is written; what differs in a way the
// server would see (another port, scheme, host, path or user) stays apart.
TEST(ServidorCanonico, UnServidorComoSeEscriba) {
  const std::string def(comun::kServidorPredeterminado);
  struct Caso {
    std::string entrada;
    std::string canonica;
  } casos[] = {
      {"http://localhost:8765", "http://localhost:8765"},
      {"  http://localhost:8765//  ", "http://localhost:8765"},
      {"HTTP://LOCALHOST:8765/", "http://localhost:8765"},
      {"http://127.0.0.1:80", "http://127.0.0.1"},
      {"https://Ondal.Example:443/", "https://ondal.example"},
      {"http://ondal.example", "https://ondal.example"},
      {"HTTPS://ondal.example:8443/base/", "https://ondal.example:8443/base"},
      {"", def},
      {"  /", def},
      {def + "/", def},
      // A text that is no http address stays as the client would use it.
      {"ondal.example", "ondal.example"},
      {"ftp://Archivos.example/", "ftp://Archivos.example"},
  };
  for (const auto& c : casos) EXPECT_EQ(servidor_canonico(c.entrada), c.canonica) << c.entrada;
  EXPECT_NE(servidor_canonico("http://localhost:8765"), servidor_canonico("http://localhost:8766"));
  EXPECT_NE(servidor_canonico("http://localhost:8765"), servidor_canonico("https://localhost:8765"));
}

TEST(UrlComponenteCodificar, ByteAByte) {
  struct Caso {
    std::string entrada, salida;
  } casos[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"\n", "%0A"},
      {"ñ", "%C3%B1"},
      {"/?&=+#%", "%2F%3F%26%3D%2B%23%25"},
      {" t k ", "%20t%20k%20"},
      {std::string("\xFF\x00", 2), "%FF%00"},
  };
  for (const auto& c : casos) EXPECT_EQ(url_componente_codificar(c.entrada), c.salida) << c.entrada;
  EXPECT_TRUE(ruta_consulta_detectar("/vc/buscar?handle=a"));
  EXPECT_FALSE(ruta_consulta_detectar("/vc/perfil"));
}

}  // namespace
}  // namespace rk::ondal
