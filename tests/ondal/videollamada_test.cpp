/*
 * Checks how calls are relayed to the account server under `/api/cantarel/vc` with the session's
 * token added. The path rules are tested alone through `vc_ruta_valida`; the fixture then sends
 * calls through `vc_api` to a local HTTP server and compares what arrived there. The token travels
 * in the query of a GET and in the body of a POST. Refusals follow a fixed order, account, path,
 * method, body, and must happen before any connection is opened. The session copy that holds the
 * address and token is tested separately.
 */
#include "ondal/videollamada.h"

#include <gtest/gtest.h>

#include "apoyo_ondal.h"
#include "ondal/sesion_servidor.h"
#include "support/servidor_http_prueba.h"

namespace rk::ondal {
namespace {

using prueba::Opciones;
using pruebas::PeticionRecibida;
using pruebas::ServidorHttpPrueba;

TEST(VcRuta, SoloCaminosBajoLaInterfaz) {
  struct Caso {
    // The length limit counts the leading slash: 1 + 199 = 200 bytes pass and 201 do not. Control
    // characters are judged after decoding UTF-8, so U+0085 and U+009F are refused while U+00A0,
    // which starts with the same byte, passes. A lone FF byte is not UTF-8 and is refused.
    std::string ruta;
    bool valida;
  } casos[] = {
      {"/salas", true},
      {"/buscar?handle=ana", true},
      {"/contactos/12/borrar", true},
      {"/buscar?handle=a%2Fb%2E", true},  // encoded characters in the query are the page's values
      {"/perfil\xC2\xA0x", true},
      {"/" + std::string(199, 'a'), true},
      {"/" + std::string(200, 'a'), false},
      {"", false},
      {"salas", false},
      {"/a/../b", false},
      {"/a..b", false},
      {"/a//b", false},
      {"//a", false},
      {"/a\tb", false},
      {"/a\nb", false},
      {"/a\\b", false},
      {"/a\x7f", false},
      {"/a\xC2\x85", false},
      {"/a\xC2\x9F", false},
      {"/a\xFF", false},
      // Encoded dot segments and separators would be decoded by the server into another path.
      {"/a/%2e%2e/b", false},
      {"/%2E%2E/x", false},
      {"/%2e./x", false},
      {"/a%2fb", false},
      {"/a%2F..%2Fb", false},
      {"/a%5Cb", false},
      {"/a#b", false},
      {"/buscar?handle=a#x", false},
  };
  for (const auto& c : casos) EXPECT_EQ(vc_ruta_valida(c.ruta), c.valida) << c.ruta;
}

struct Relevo : ::testing::Test {
  ServidorHttpPrueba servidor{
      [](const PeticionRecibida&) { return ServidorHttpPrueba::respuesta(200, R"({"z":1,"a":{"y":[2]}})"); }};
  comun::AjustesVivos estado;
  Opciones op;
  Relevo() {
    // The blanks and the final slash around the address must be dropped before use, or the
    // requests would not arrive at the paths expected below. The token's blanks are part of it and
    // must survive.
    estado.ajustes.servidor = " " + servidor.base() + "/ ";
    estado.ajustes.token = " t k ";
  }
};

TEST_F(Relevo, GetAgregaElTokenCodificado) {
  // An array would be refused as a POST body, but a GET ignores its body: the call succeeds and
  // nothing is sent in it.
  auto r = vc_api(estado, "GET", "/perfil", nlohmann::json::array(), op.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, nlohmann::json::parse(R"({"a":{"y":[2]},"z":1})"));
  ASSERT_TRUE(vc_api(estado, "GET", "/buscar?handle=ana", std::nullopt, op.o));
  auto q = servidor.recibidas();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].metodo, "GET");
  // The token is joined with ? when the path has no query and with & when it already has one, as
  // in the second request.
  EXPECT_EQ(q[0].ruta, "/api/cantarel/vc/perfil?token=%20t%20k%20");
  EXPECT_TRUE(q[0].cuerpo.empty());
  EXPECT_EQ(q[1].ruta, "/api/cantarel/vc/buscar?handle=ana&token=%20t%20k%20");
}

TEST_F(Relevo, PostPoneElTokenDeLaSesionEnElCuerpo) {
  struct Caso {
    std::optional<nlohmann::json> cuerpo;
    const char* enviado;
  } casos[] = {
      {std::nullopt, R"({"token":" t k "})"},
      {nlohmann::json(nullptr), R"({"token":" t k "})"},
      {nlohmann::json::parse(R"({"token":"otro","handle":"ana","b":[1]})"),
       R"({"b":[1],"handle":"ana","token":" t k "})"},
  };
  for (const auto& c : casos) ASSERT_TRUE(vc_api(estado, "POST", "/contactos", c.cuerpo, op.o));
  auto q = servidor.recibidas();
  ASSERT_EQ(q.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(q[i].metodo, "POST");
    EXPECT_EQ(q[i].ruta, "/api/cantarel/vc/contactos");
    EXPECT_EQ(q[i].cuerpo, casos[i].enviado);
  }
}

// Most rows break more than one rule, so the text shows which check comes first. The first row has
// a blank token, a wrong method and a bad path, and reports the missing account.
TEST_F(Relevo, OrdenDeLasComprobacionesSinEnviarNada) {
  struct Caso {
    std::string token, metodo, ruta;
    std::optional<nlohmann::json> cuerpo;
    const char* texto;
  } casos[] = {
      {" \xE3\x80\x80 ", "PUT", "mala", std::nullopt, kTextoSinCuenta},
      {"", "GET", "/perfil", std::nullopt, kTextoSinCuenta},
      {"t", "PUT", "/a/../b", std::nullopt, kTextoRutaVcInvalida},
      {"t", "post", "/perfil", std::nullopt, kTextoMetodoInvalido},
      {"t", "PUT", "/perfil", nlohmann::json::array(), kTextoMetodoInvalido},
      {"t", "POST", "/a%2e%2e/b", nlohmann::json::object(), kTextoRutaVcInvalida},
      {"t", "POST", "/perfil", nlohmann::json::array({1}), kTextoCuerpoInvalido},
      {"t", "POST", "/perfil", nlohmann::json("x"), kTextoCuerpoInvalido},
  };
  for (const auto& c : casos) {
    estado.ajustes.token = c.token;
    auto r = vc_api(estado, c.metodo, c.ruta, c.cuerpo, op.o);
    ASSERT_FALSE(r) << c.metodo << " " << c.ruta;
    EXPECT_EQ(r.error(), c.texto) << c.metodo << " " << c.ruta;
  }
  // Counts connections over all the rows, so a single refused call that reached the network would
  // fail here.
  EXPECT_EQ(servidor.conexiones(), 0);
}

TEST(SesionServidor, CopiaSinRecortarYExigeToken) {
  comun::AjustesVivos estado;
  estado.ajustes.servidor = "  http://10.0.0.2/ ";
  estado.ajustes.token = " t ";
  auto s = sesion_servidor_obtener(estado);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->servidor, "  http://10.0.0.2/ ");
  EXPECT_EQ(s->token, " t ");
  // Blank means Unicode white space too: the last value is U+2028. Trimming serves only for this
  // check, since the copy above kept its blanks.
  for (const char* vacio : {"", "   ", "\t\n", "\xE2\x80\xA8"}) {
    estado.ajustes.token = vacio;
    EXPECT_EQ(sesion_servidor_obtener(estado).error(), kTextoSinCuenta);
  }
}

}  // namespace
}  // namespace rk::ondal
