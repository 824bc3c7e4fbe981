// Credits against the fake account server: the charge, the reset and the three ways in, with
// every reply shape the page may be answered, the units per signal, and which failures send
// a write again.
#include "ondal/creditos.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apoyo_ondal.h"
#include "support/cuenta_falsa.h"

namespace rk::ondal {
namespace {

using nlohmann::json;
using prueba::Opciones;

bool empieza(const std::string& texto, const std::string& prefijo) { return texto.rfind(prefijo, 0) == 0; }

const char* const kIlegible = "Respuesta del servidor ilegible: Failed to read JSON: ";

class Creditos : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { falsa_ = new pruebas::CuentaFalsa(); }
  static void TearDownTestSuite() {
    delete falsa_;
    falsa_ = nullptr;
  }
  Creditos() {
    falsa_->reiniciar();
    usar(falsa_->base() + "/", "token-bar");
  }
  void usar(const std::string& servidor, const std::string& token) {
    estado_.ajustes.servidor = servidor;
    estado_.ajustes.token = token;
  }
  SesionServidor sesion() const { return {estado_.ajustes.servidor, estado_.ajustes.token}; }
  void regla(json r) const { falsa_->control("POST", "/reglas", std::move(r)); }
  json registro(const std::string& ruta) const { return falsa_->registro(ruta); }

  // Each command as the page calls it, its answer as JSON.
  struct Orden {
    const char* nombre;
    const char* ruta;
    const char* negado;
    bool con_agregado;  // answers {agregado, creditos} instead of the bare balance
    std::function<comun::Resultado<json>(Creditos&, const OpcionesCliente&)> llamar;
  };
  template <class T>
  static comun::Resultado<json> como_json(const comun::Resultado<T>& r) {
    if (!r) return comun::Fallo{r.error()};
    return comun::json_a_valor(*r);
  }
  static std::vector<Orden> ordenes() {
    return {
        {"ondal_credito", "/api/cantarel/credito", kTextoCobroNegado, false,
         [](Creditos& t, const OpcionesCliente& o) { return como_json(credito_cobrar(t.sesion(), "/player/media?f=a", "s-1", o)); }},
        {"ondal_reiniciar_creditos", "/api/cantarel/reiniciar", kTextoReinicioNegado, false,
         [](Creditos& t, const OpcionesCliente& o) { return como_json(creditos_reiniciar(t.sesion(), "s-2", o)); }},
        {"ondal_monedas", "/api/cantarel/monedas", kTextoCreditosNegados, true,
         [](Creditos& t, const OpcionesCliente& o) { return como_json(ondal_monedas(t.estado_, o)); }},
        {"ondal_folio", "/api/cantarel/folio", kTextoCreditosNegados, true,
         [](Creditos& t, const OpcionesCliente& o) { return como_json(ondal_folio(t.estado_, "FOLIO-10", o)); }},
        {"ondal_moneda_teclado", "/api/cantarel/entrada", kTextoCreditosNegados, true,
         [](Creditos& t, const OpcionesCliente& o) -> comun::Resultado<json> {
           auto e = entrada_preparar(t.estado_, 2);
           if (!e) return comun::Fallo{e.error()};
           return como_json(entrada_enviar(*e, "s-3", o));
         }},
    };
  }

  static pruebas::CuentaFalsa* falsa_;
  comun::AjustesVivos estado_;
};

pruebas::CuentaFalsa* Creditos::falsa_ = nullptr;

// `ok` decides; absent amounts read 0; a refusal answers the server's text, even an empty
// one, else the command's own; anything that does not fit the record is unreadable.
TEST_F(Creditos, CadaRespuestaComoLaLeeLaPagina) {
  struct Caso {
    const char* respuesta;
    json saldo;    // answer of the charge and the reset
    json entrada;  // answer of the three ways in
    const char* error = nullptr;  // null: success; "*": the command's own refusal
    bool ilegible = false;        // `error` follows kIlegible
  } casos[] = {
      {R"({"ok":true,"agregado":3,"creditos":7,"otro":[1]})", 7, {{"agregado", 3}, {"creditos", 7}}},
      {R"({"ok":true,"error":"ignorado","agregado":-1,"creditos":-3})", -3, {{"agregado", -1}, {"creditos", -3}}},
      {R"({"ok":true})", 0, {{"agregado", 0}, {"creditos", 0}}},
      {R"([true,null,9])", 9, {{"agregado", 9}, {"creditos", 0}}},
      {R"({"ok":false,"error":"Saldo insuficiente.","creditos":0})", {}, {}, "Saldo insuficiente."},
      {R"({"ok":false})", {}, {}, "*"},
      {R"({"ok":false,"error":null})", {}, {}, "*"},
      {R"({"ok":false,"error":""})", {}, {}, ""},
      {R"({"creditos":5})", {}, {}, "missing field `ok`", true},
      {R"({"ok":true,"creditos":5.0})", {}, {}, "invalid type: floating point `5.0`, expected i64", true},
      {R"({"ok":true,"creditos":"5"})", {}, {}, "invalid type: string \"5\", expected i64", true},
      {R"({"ok":true,"creditos":9223372036854775808})", {}, {}, "invalid value", true},
      {R"({"ok":1})", {}, {}, "invalid type: integer `1`, expected a boolean", true},
      {R"({"ok":true,"ok":true})", {}, {}, "duplicate field `ok`", true},
      {R"({"ok":false,"error":5})", {}, {}, "invalid type: integer `5`, expected a string", true},
      {"<html></html>", {}, {}, "", true},
  };
  for (const auto& o : ordenes()) {
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(o.nombre) + " " + c.respuesta);
      regla({{"ruta", o.ruta}, {"estado", 200}, {"cuerpo", c.respuesta}});
      Opciones op;
      auto r = o.llamar(*this, op.o);
      if (!c.error) {
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, o.con_agregado ? c.entrada : c.saldo);
      } else if (c.ilegible) {
        ASSERT_FALSE(r);
        EXPECT_TRUE(empieza(r.error(), std::string(kIlegible) + c.error)) << r.error();
      } else {
        EXPECT_EQ(r.error(), std::string(c.error) == "*" ? std::string(o.negado) : std::string(c.error));
      }
      EXPECT_TRUE(op.esperas->empty()) << "a reply is never sent again";
    }
  }
}

// What reaches the server: bodies in key order, texts as given, the charge answered by the
// fake's own rules.
TEST_F(Creditos, LoQueLlegaAlServidor) {
  auto pista = falsa_->control("GET", "/catalogo").at(0)["path"].get<std::string>();
  Opciones op;
  EXPECT_EQ(*credito_cobrar(sesion(), pista, "a-1", op.o), 99);
  EXPECT_FALSE(credito_cobrar(sesion(), "", "", op.o)) << "the fake refuses an empty request id";
  EXPECT_EQ(*ondal_monedas(estado_, op.o), (ResultadoCreditos{4, 103}));
  EXPECT_EQ(*ondal_folio(estado_, "FOLIO-10", op.o), (ResultadoCreditos{10, 113}));
  EXPECT_EQ(ondal_folio(estado_, "FOLIO-10", op.o).error(), "Este folio ya fue usado.");
  EXPECT_EQ(ondal_folio(estado_, " FOLIO-50", op.o).error(), "El folio no existe.");
  usar(estado_.ajustes.servidor, "token-admin");
  EXPECT_EQ(*creditos_reiniciar(sesion(), "r-1", op.o), 0);

  auto cuerpos = [&](const std::string& ruta) {
    std::vector<std::string> v;
    for (const auto& e : registro(ruta)) v.push_back(e["cuerpo"]);
    return v;
  };
  EXPECT_EQ(cuerpos("/api/cantarel/credito"),
            (std::vector<std::string>{R"({"solicitud":"a-1","t":")" + pista + R"(","token":"token-bar"})",
                                      R"({"solicitud":"","t":"","token":"token-bar"})"}));
  EXPECT_EQ(cuerpos("/api/cantarel/monedas"), (std::vector<std::string>{R"({"token":"token-bar"})"}));
  EXPECT_EQ(cuerpos("/api/cantarel/folio"),
            (std::vector<std::string>{R"({"code":"FOLIO-10","token":"token-bar"})",
                                      R"({"code":"FOLIO-10","token":"token-bar"})",
                                      R"({"code":" FOLIO-50","token":"token-bar"})"}));
  EXPECT_EQ(cuerpos("/api/cantarel/reiniciar"), (std::vector<std::string>{R"({"solicitud":"r-1","token":"token-admin"})"}));
  EXPECT_TRUE(op.esperas->empty());
}

// Coins per signal come from the settings as stored, bounded to 1..100, read afresh for
// every signal; only channels 1 and 2 exist, and the account is checked first.
TEST_F(Creditos, UnidadesYCanalesDelMonedero) {
  struct Caso {
    std::uint32_t configuradas;
    int enviadas;
  } casos[] = {{0, 1}, {1, 1}, {20, 20}, {99, 99}, {100, 100}, {250, 100}, {4294967295u, 100}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.configuradas);
    estado_.ajustes.teclado.monedero1Unidades = c.configuradas;
    estado_.ajustes.teclado.monedero2Unidades = 7;
    auto e = entrada_preparar(estado_, 1);
    ASSERT_TRUE(e) << e.error();
    Opciones op;
    auto r = entrada_enviar(*e, "m-" + std::to_string(++n), op.o);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->agregado, 4 * c.enviadas) << "the fake gives valorMoneda 4 per coin";
    json visto = registro("/api/cantarel/entrada").back()["json"];
    EXPECT_EQ(visto, (json{{"canal", 1}, {"solicitud", "m-" + std::to_string(n)}, {"token", "token-bar"}, {"unidades", c.enviadas}}));
  }
  EXPECT_EQ(entrada_preparar(estado_, 2)->unidades, 7u);

  const std::size_t antes = registro("").size();
  for (std::uint8_t canal : {0, 3, 255}) EXPECT_EQ(entrada_preparar(estado_, canal).error(), kTextoMonederoInvalido);
  usar(estado_.ajustes.servidor, "  ");
  EXPECT_EQ(entrada_preparar(estado_, 3).error(), kTextoSinCuenta) << "the account comes before the channel";
  EXPECT_EQ(registro("").size(), antes);
}

// A failure after the request reached the server (the fake read it and closed without a
// reply) sends a write with a request id again, the same id each time, and never a coin or a
// voucher, which the server would count twice.
TEST_F(Creditos, TrasLlegarAlServidorSoloSeReenviaLoQueLlevaSolicitud) {
  for (const auto& o : ordenes()) {
    SCOPED_TRACE(o.nombre);
    falsa_->control("DELETE", "/registro");
    regla({{"ruta", o.ruta}, {"soltar", true}, {"veces", 2}});
    Opciones op;
    auto r = o.llamar(*this, op.o);
    json vistos = registro(o.ruta);
    if (o.con_agregado && o.nombre != std::string("ondal_moneda_teclado")) {
      ASSERT_FALSE(r);
      EXPECT_TRUE(empieza(r.error(), kTextoSinConexion)) << r.error();
      EXPECT_EQ(vistos.size(), 1u);
      EXPECT_TRUE(op.esperas->empty());
      continue;
    }
    ASSERT_EQ(vistos.size(), 3u);
    EXPECT_EQ(vistos[0]["estado"], "soltada");
    EXPECT_EQ(vistos[1]["estado"], "soltada");
    EXPECT_EQ(vistos[2]["estado"], 200);
    for (const auto& v : vistos) {
      EXPECT_EQ(v["cuerpo"], vistos[0]["cuerpo"]);
      EXPECT_TRUE(v["json"].contains("solicitud"));
    }
    EXPECT_EQ(*op.esperas, (std::vector<long>{350, 700}));
  }
}

// A connection dropped before the request left (here during the TLS handshake, so nothing
// was sent) is tried again by every command, a coin and a voucher included.
TEST_F(Creditos, AntesDeSalirSeReenviaTodo) {
  for (const auto& o : ordenes()) {
    SCOPED_TRACE(o.nombre);
    if (!o.con_agregado) continue;
    falsa_->reiniciar();
    usar(falsa_->base_https(), "token-bar");
    falsa_->control("POST", "/soltar", {{"n", 1}, {"puerto", "https"}});
    Opciones op;
    op.o.ca_archivo = falsa_->ca();
    auto r = o.llamar(*this, op.o);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*op.esperas, (std::vector<long>{350}));
    EXPECT_EQ(registro(o.ruta).size(), 1u) << "the dropped connection never reached the service";
    EXPECT_EQ(falsa_->control("GET", "/estado")["conexionesSoltadas"], 1);
  }
  // Over plain http the connection was up and sending had begun when it was dropped: this side
  // cannot know the server did not read it, so a coin is not sent again.
  falsa_->reiniciar();
  usar(falsa_->base(), "token-bar");
  falsa_->control("POST", "/soltar", {{"n", 1}, {"puerto", "http"}});
  Opciones op;
  auto r = ondal_monedas(estado_, op.o);
  ASSERT_FALSE(r);
  EXPECT_TRUE(empieza(r.error(), kTextoSinConexion)) << r.error();
  EXPECT_TRUE(op.esperas->empty());
}

}  // namespace
}  // namespace rk::ondal
