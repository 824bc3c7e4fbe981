// The version check against the fake update server, reached under the real update host
// through a CONNECT_TO route and trusting its CA and its signing key.
#include <gtest/gtest.h>

#include <string>

#include "actualizaciones/comprobacion.h"
#include "actualizaciones/oferta.h"
#include "comun/version.h"
#include "support/actualizaciones_falsas.h"

namespace rk::actualizaciones {
namespace {

using nlohmann::json;

// Shares one fake server among the tests of the suite and resets it before each. The updater state
// is not shared: GoogleTest builds a new fixture object per test, so each starts with its own
// estado_. That member takes its options from the fake, which works because SetUpTestSuite runs
// before the first fixture is built.
class Comprobacion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { falsa_ = new pruebas::ActualizacionesFalsas(); }
  static void TearDownTestSuite() {
    delete falsa_;
    falsa_ = nullptr;
  }
  void SetUp() override { falsa_->reiniciar(); }

  // A check that found the fake's initial offer, so later failures have something to keep.
  Version aceptar_inicial() {
    auto c = version_comprobar(estado_);
    EXPECT_TRUE(c) << c.error();
    EXPECT_TRUE(c && c->disponible);
    // The expectations above don't stop the helper, so value_or keeps a failed check from reading
    // an empty optional.
    return estado_.comprobada.value_or(Version{});
  }

  static pruebas::ActualizacionesFalsas* falsa_;
  EstadoActualizador estado_{falsa_->opciones()};
};

pruebas::ActualizacionesFalsas* Comprobacion::falsa_ = nullptr;

// A record that is not newer, padded to exactly `n` bytes.
std::string cuerpo_de(std::size_t n) {
  // The record names the running version, so a check that reads it succeeds with no offer, and its
  // length is the one thing that can make it fail. The size must be at least that of the frame
  // around the padding, or the unsigned subtraction wraps.
  const std::string inicio = R"({"version":")" + std::string(comun::kVersion) + R"(","x":")", fin = "\"}";
  return inicio + std::string(n - inicio.size() - fin.size(), 'x') + fin;
}

TEST_F(Comprobacion, OfertaNuevaFirmadaSeAceptaYSeGuarda) {
  // A pre-release of a later version counts as newer. The record the fake returns here is what
  // both the result and the stored offer are compared with.
  auto oferta = falsa_->oferta({{"version", "1.4.0-rc.2"}, {"notas", {"Uno", "Dos"}}})["oferta"];
  auto c = version_comprobar(estado_);
  ASSERT_TRUE(c) << c.error();
  // Comparing the whole JSON value also catches a missing or an additional field.
  EXPECT_EQ(comun::json_a_valor(*c), (json{{"versionActual", comun::kVersion}, {"plataforma", "linux"},
                                           {"arquitectura", "x86_64"}, {"disponible", oferta}}));
  ASSERT_TRUE(estado_.comprobada);
  EXPECT_EQ(comun::json_a_valor(*estado_.comprobada), oferta);

  // The request as the server sees it: the fixed address, the agent, JSON and gzip asked
  // for, nothing that identifies the account or the device.
  auto registro = falsa_->registro("/api/cantarel/version");
  ASSERT_EQ(registro.size(), 1u);
  const auto& r = registro[0];
  EXPECT_EQ(r["anfitrion"], "ondal.rukcantarel.com");
  EXPECT_EQ(r["sni"], "ondal.rukcantarel.com");
  EXPECT_EQ(r["consulta"], "plataforma=linux&arquitectura=x86_64");
  EXPECT_EQ(r["cabeceras"]["user-agent"], "RukCantarel actualizaciones/1.1");
  EXPECT_EQ(r["cabeceras"]["accept"], "application/json");
  EXPECT_EQ(r["cabeceras"]["accept-encoding"], "gzip");
  for (const char* h : {"x-ruk-device", "x-ruk-session", "x-ruk-key", "authorization", "cookie"})
    EXPECT_FALSE(r["cabeceras"].contains(h)) << h;
}

TEST_F(Comprobacion, NadaMasNuevoVaciaLoComprobado) {
  aceptar_inicial();
  // The running version, a pre-release and an older release. The first pass clears the offer
  // accepted above; the next two show that such versions don't store one either.
  for (const char* v : {comun::kVersion, "1.2.1-rc.9", "1.2.0"}) {
    // Even an unsigned offer with no address: nothing newer runs no offer check.
    falsa_->oferta({{"version", v}, {"cambiar", {{"url", ""}, {"firma", "x"}}}});
    auto c = version_comprobar(estado_);
    ASSERT_TRUE(c) << v << ": " << c.error();
    EXPECT_FALSE(c->disponible) << v;
    EXPECT_FALSE(estado_.comprobada) << v;
  }
}

TEST_F(Comprobacion, UnaFallaConservaLaOfertaAnterior) {
  const Version anterior = aceptar_inicial();
  struct Caso {
    const char* que;
    json oferta;  // the fake's new record (or null: the rule alone)
    json regla;
    const char* texto;
  };
  const std::string mucho(70000, 'x');
  // Rows with a record alter the offer, and those with a rule alter the reply itself. The
  // 65537-byte body is otherwise a valid record, so its size alone makes it fail. In the last row
  // "1.3.0-" is 6 bytes and the 59 letters bring the version to 65.
  const Caso casos[] = {
      {"versión cambiada tras firmar", {{"version", "1.3.0"}, {"cambiar", {{"version", "1.3.1"}}}}, nullptr, kTextoFirmaInvalida},
      {"sha256 cambiado tras firmar", {{"cambiar", {{"sha256", std::string(64, 'a')}}}}, nullptr, kTextoFirmaInvalida},
      {"firma vacía", {{"cambiar", {{"firma", ""}}}}, nullptr, kTextoFirmaInvalida},
      {"url vacía", {{"cambiar", {{"url", ""}}}}, nullptr, kTextoUrlInvalida},
      {"otro servidor", {{"cambiar", {{"url", "https://otro.example/descargas/rukcantarel/a.deb"}}}}, nullptr, kTextoNoOficial},
      {"tamano 0", {{"tamano", 0}}, nullptr, kTextoInformacionInvalida},
      {"404", nullptr, {{"estado", 404}}, kTextoSinConexion},
      {"500 con cuerpo", nullptr, {{"estado", 500}, {"cuerpo", "{}"}}, kTextoSinConexion},
      {"conexión cortada", nullptr, {{"soltar", true}}, kTextoSinConexion},
      {"cuerpo cortado", nullptr, {{"cortar_tras", 10}}, kTextoInterrumpida},
      {"cuerpo de 65537 bytes", nullptr, {{"cuerpo", cuerpo_de(65537)}},
       kTextoDemasiadoGrande},
      {"cuerpo enorme", nullptr, {{"cuerpo", mucho}}, kTextoDemasiadoGrande},
      {"no es JSON", nullptr, {{"cuerpo", "<html>"}}, kTextoRespuestaInvalida},
      {"sin version", nullptr, {{"cuerpo", R"({"notas":[]})"}}, kTextoRespuestaInvalida},
      {"clave repetida", nullptr, {{"cuerpo", R"({"version":"1.3.0","version":"1.3.0"})"}}, kTextoRespuestaInvalida},
      {"texto detrás", nullptr, {{"cuerpo", R"({"version":"1.3.0"} {})"}}, kTextoRespuestaInvalida},
      {"tamano 12.5", nullptr, {{"cuerpo", R"({"version":"1.3.0","tamano":12.5})"}}, kTextoRespuestaInvalida},
      {"v delante", nullptr, {{"cuerpo", R"({"version":"v1.3.0"})"}}, kTextoVersionInvalida},
      {"versión de 65 bytes", nullptr, {{"cuerpo", R"({"version":"1.3.0-)" + std::string(59, 'a') + "\"}"}}, kTextoVersionLarga},
  };
  for (const auto& c : casos) {
    // Drops the record and rule of the case before, which would otherwise mix with this one. The
    // updater state is deliberately kept, so the same first offer has to survive all the failures
    // in turn.
    falsa_->reiniciar();
    if (!c.oferta.is_null()) falsa_->oferta(c.oferta);
    if (!c.regla.is_null()) {
      json r = c.regla;
      // The rows leave out the path because each rule applies to the version address.
      r["ruta"] = "/api/cantarel/version";
      falsa_->regla(r);
    }
    auto r = version_comprobar(estado_);
    EXPECT_EQ(r.error(), c.texto) << c.que;
    // A failure must leave the stored offer as it was, neither cleared nor replaced by the
    // rejected record.
    EXPECT_EQ(estado_.comprobada, anterior) << c.que;
  }
}

TEST_F(Comprobacion, CuerposEnElLimite) {
  // A reply of exactly 65,536 bytes is read; 65,537 is too large (above).
  falsa_->regla({{"ruta", "/api/cantarel/version"}, {"cuerpo", cuerpo_de(65536)}});
  // Success without an offer shows that the body was read and parsed to its end: the closing quote
  // and brace are its last two bytes.
  auto r = version_comprobar(estado_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->disponible);

  // The limit counts decompressed bytes: the fake's gzip reply of a long record is read whole.
  falsa_->oferta({{"notas", json::array({std::string(19000, 'n')})}});
  auto g = version_comprobar(estado_);
  ASSERT_TRUE(g) << g.error();
  // The full length of the note shows that nothing was cut off while decompressing.
  EXPECT_EQ(g->disponible->notas.at(0).size(), 19000u);
  EXPECT_EQ(falsa_->registro("/api/cantarel/version").back()["estado"], 200);
}

TEST_F(Comprobacion, UnaRedireccionConCuerpoSeLeeComoRespuesta) {
  auto oferta = falsa_->oferta({{"version", "1.3.5"}})["oferta"];
  // The rule sets the status and a Location but no body of its own, so the reply still carries the
  // offer's record, and that record is what the check must return.
  falsa_->regla({{"ruta", "/api/cantarel/version"}, {"estado", 302},
                 {"cabeceras", {{"Location", "https://otro.example/api/cantarel/version"}}}});
  auto r = version_comprobar(estado_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(comun::json_a_valor(*r->disponible), oferta);
  EXPECT_EQ(falsa_->registro().size(), 1u);  // not followed
}

TEST_F(Comprobacion, RechazadaMientrasDescarga) {
  // The refusal comes from comprobacion_permitida, which looks at the state before a check is
  // made; no request is sent in this test. Clearing the flag is enough to allow checks again.
  estado_.descargando = true;
  EXPECT_EQ(comprobacion_permitida(estado_).error(), kTextoDescargaEnCurso);
  estado_.descargando = false;
  EXPECT_TRUE(comprobacion_permitida(estado_));
}

TEST_F(Comprobacion, SinServidorNoHayConexion) {
  OpcionesActualizador o = falsa_->opciones();
  // Sends connections meant for the update host's port 443 to port 1 on the loopback, where no
  // server is expected to listen, so the connection itself fails. The changed options need a state
  // of their own, as the fixture's was already built with the fake's route.
  o.desvios.conectar_a = {"ondal.rukcantarel.com:443:127.0.0.1:1"};
  EstadoActualizador cerrado(o);
  EXPECT_EQ(version_comprobar(cerrado).error(), kTextoSinConexion);
}

}  // namespace
}  // namespace rk::actualizaciones
