// The credit and tariff commands as the page calls them: arguments, the session check before
// anything is sent, and the answers' shapes, against the fake account server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apoyo_despacho.h"
#include "support/cuenta_falsa.h"

namespace rk::app {
namespace {

using nlohmann::json;
using prueba::Despacho;

class Cobro : public Despacho {
 protected:
  Cobro() {
    app_->ajustes.servidor = falsa_.base();
    app_->ajustes.token = "token-bar";
  }
  json valor_de(const std::string& comando, json args = json::object()) {
    auto r = llamar(comando, std::move(args)).esperar();
    EXPECT_TRUE(r.ok) << comando << ": " << r.valor;
    return r.valor;
  }
  pruebas::CuentaFalsa falsa_;
};

const json kTarifas = {{"costoCredito", 2},   {"valorMoneda", 5}, {"monedasActivas", true},
                       {"denominacionMoneda", 10}, {"moneda", "MXN"}};

TEST_F(Cobro, RespuestasComoLasRecibeLaPagina) {
  auto pista = falsa_.control("GET", "/catalogo").at(0)["path"].get<std::string>();
  EXPECT_EQ(valor_de("ondal_credito", {{"t", pista}, {"solicitud", "s-1"}}), 99);
  EXPECT_EQ(valor_de("ondal_monedas"), (json{{"agregado", 4}, {"creditos", 103}}));
  EXPECT_EQ(valor_de("ondal_folio", {{"code", "FOLIO-50"}}), (json{{"agregado", 50}, {"creditos", 153}}));
  app_->ajustes.teclado.monedero2Unidades = 3;
  EXPECT_EQ(valor_de("ondal_moneda_teclado", {{"canal", 2}, {"solicitud", "m-1"}}),
            (json{{"agregado", 12}, {"creditos", 165}}));
  EXPECT_EQ(valor_de("ondal_reiniciar_creditos", {{"solicitud", "r-1"}}), 0);
  EXPECT_EQ(valor_de("ondal_tarifas"), (json{{"costoCredito", 1}, {"valorMoneda", 4}, {"monedasActivas", true},
                                             {"denominacionMoneda", 10.0}, {"moneda", "MXN"}, {"editable", false}}));
  app_->ajustes.token = "token-admin";
  json guardadas = valor_de("ondal_guardar_tarifas", {{"tarifas", kTarifas}});
  EXPECT_EQ(guardadas["costoCredito"], 2);
  EXPECT_EQ(guardadas["editable"], true);
}

// Argument faults are the dispatcher's texts; a channel that fits a byte but is neither 1
// nor 2 is refused after the account check; without an account nothing is sent.
TEST_F(Cobro, ArgumentosCanalesYCuenta) {
  struct Caso {
    const char* comando;
    json args;
    const char* error;
  } casos[] = {
      {"ondal_moneda_teclado", {{"canal", 0}, {"solicitud", "a"}}, "Monedero inválido"},
      {"ondal_moneda_teclado", {{"canal", 3}, {"solicitud", "a"}}, "Monedero inválido"},
      {"ondal_moneda_teclado", {{"canal", 256}, {"solicitud", "a"}},
       "invalid args `canal` for command `ondal_moneda_teclado`: invalid value: integer `256`, expected u8"},
      {"ondal_moneda_teclado", {{"canal", 1.5}, {"solicitud", "a"}},
       "invalid args `canal` for command `ondal_moneda_teclado`: invalid type: floating point `1.5`, expected u8"},
      {"ondal_moneda_teclado", {{"canal", -1}, {"solicitud", "a"}},
       "invalid args `canal` for command `ondal_moneda_teclado`: invalid value: integer `-1`, expected u8"},
      {"ondal_moneda_teclado", {{"canal", 1}}, "invalid args `solicitud` for command `ondal_moneda_teclado`: command ondal_moneda_teclado missing required key solicitud"},
      {"ondal_credito", {{"t", "x"}}, "invalid args `solicitud` for command `ondal_credito`: command ondal_credito missing required key solicitud"},
      {"ondal_folio", {{"code", 5}},
       "invalid args `code` for command `ondal_folio`: invalid type: integer `5`, expected a string"},
      {"ondal_guardar_tarifas", json::object(), "invalid args `tarifas` for command `ondal_guardar_tarifas`: command ondal_guardar_tarifas missing required key tarifas"},
      {"ondal_guardar_tarifas", {{"tarifas", {{"costoCredito", 1}}}},
       "invalid args `tarifas` for command `ondal_guardar_tarifas`: missing field `valorMoneda`"},
      {"ondal_guardar_tarifas", {{"tarifas", json::parse(R"({"costoCredito":5.0,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":10,"moneda":"MXN"})")}},
       "invalid args `tarifas` for command `ondal_guardar_tarifas`: invalid type: floating point `5.0`, expected i64"},
  };
  for (const auto& c : casos) EXPECT_EQ(error_de(c.comando, c.args), c.error) << c.comando << " " << c.args;

  for (const char* token : {"", "   "}) {
    app_->ajustes.token = token;
    const json todos[][2] = {
        {"ondal_credito", {{"t", "x"}, {"solicitud", "s"}}},
        {"ondal_reiniciar_creditos", {{"solicitud", "s"}}},
        {"ondal_monedas", json::object()},
        {"ondal_folio", {{"code", "FOLIO-10"}}},
        {"ondal_moneda_teclado", {{"canal", 3}, {"solicitud", "s"}}},
        {"ondal_tarifas", json::object()},
        {"ondal_guardar_tarifas", {{"tarifas", kTarifas}}},
    };
    for (const auto& t : todos)
      EXPECT_EQ(error_de(t[0].get<std::string>(), t[1]), "Primero conecta tu cuenta del servidor en Ajustes.") << t[0];
  }
  EXPECT_TRUE(falsa_.registro("/api/cantarel/").empty());
}

// The kept coins as the page takes them: each once, in arrival order with its own id, until it
// settles them; what the screens that count none say of them depends on the account.
TEST_F(Cobro, LasMonedasGuardadasComoLasTomaLaPagina) {
  const auto t = MonedasGuardadas::Reloj::now();
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(app_->monedas.senal(2 - i, std::chrono::milliseconds(250), t, cuenta_vinculada(*app_)));
  ASSERT_TRUE(app_->monedas.asentar(std::chrono::seconds(10)));
  EXPECT_EQ(valor_de("monedas_guardadas_aviso"), "2 monedas guardadas: se contarán en cuanto la rockola esté lista.");
  const json lista = valor_de("monedas_guardadas");
  ASSERT_EQ(lista.size(), 2u) << lista;
  EXPECT_EQ(lista[0]["canal"], 2);
  EXPECT_EQ(lista[1]["canal"], 1);
  EXPECT_EQ(lista[0]["cuenta"], (json{{"servidor", falsa_.base()}, {"usuario", ""}}));
  EXPECT_NE(lista[0]["solicitud"], lista[1]["solicitud"]);
  EXPECT_EQ(valor_de("monedas_guardadas"), json::array());
  EXPECT_EQ(valor_de("moneda_guardada_atendida", {{"solicitud", lista[0]["solicitud"]}}), nullptr);
  // Without an account the one left waits for its own.
  app_->ajustes.token = " ";
  EXPECT_EQ(valor_de("monedas_guardadas_aviso"),
            "Moneda guardada con una cuenta Ondal que no está conectada: se contará cuando esa cuenta vuelva a "
            "conectarse.");
  EXPECT_EQ(valor_de("monedas_guardadas"), json::array());
  app_->ajustes.token = "token-bar";
  EXPECT_EQ(valor_de("moneda_guardada_atendida", {{"solicitud", lista[1]["solicitud"]}}), nullptr);
  EXPECT_EQ(valor_de("monedas_guardadas_aviso"), "");
  EXPECT_TRUE(falsa_.registro("/api/cantarel/").empty());
}

// A coin key the page hands back counts only as a press the main window let through to it,
// once, at the moment of that press: a key the window never let through (a repeat the page took
// for a press, a call from another window) makes no coin, and the acceptor's interval runs from
// the press, not from the call.
TEST_F(Cobro, LaTeclaQueDevuelveLaPaginaCuentaComoLaPulsacionCedida) {
  using std::chrono::milliseconds;
  // Kept is on disk: what the writer has been at.
  const auto guardadas = [&] {
    EXPECT_TRUE(app_->monedas.asentar(std::chrono::seconds(10)));
    return app_->monedas.cuantas(cuenta_vinculada(*app_));
  };
  EXPECT_EQ(valor_de("moneda_guardar", {{"canal", 1}}), nullptr);
  EXPECT_EQ(guardadas(), 0u) << "ninguna pulsación cedida";

  const auto pulsada = PulsacionesCedidas::Reloj::now() - milliseconds(200);
  app_->cedidas.cedida(1, pulsada);
  auto r = llamar("moneda_guardar", {{"canal", 1}}, "pantalla").esperar();
  EXPECT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(guardadas(), 0u) << "desde otra ventana";
  EXPECT_EQ(valor_de("moneda_guardar", {{"canal", 2}}), nullptr);
  EXPECT_EQ(guardadas(), 0u) << "otro monedero";
  EXPECT_EQ(valor_de("moneda_guardar", {{"canal", 1}}), nullptr);
  EXPECT_EQ(guardadas(), 1u);
  EXPECT_EQ(valor_de("moneda_guardar", {{"canal", 1}}), nullptr);
  EXPECT_EQ(guardadas(), 1u) << "la misma pulsación otra vez";

  // The acceptor's next pulse 300 ms after the press counts, though it comes 100 ms after the call.
  const milliseconds intervalo(app_->ajustes.teclado.intervaloMonedero);
  EXPECT_TRUE(app_->monedas.senal(1, intervalo, pulsada + milliseconds(300), cuenta_vinculada(*app_)));
}

// A kept coin goes to the server only under the account it was kept under, whatever the page
// sends: with another account linked its id is refused before anything is sent, the operator
// reads how many wait for which account, and its own account counts it once.
TEST_F(Cobro, UnaMonedaDeOtraCuentaNoSeEnviaConEsta) {
  app_->ajustes.usuario = "bar";
  const auto m = app_->monedas.senal(1, std::chrono::milliseconds(250), MonedasGuardadas::Reloj::now(),
                                     cuenta_vinculada(*app_));
  ASSERT_TRUE(m);
  ASSERT_TRUE(app_->monedas.asentar(std::chrono::seconds(10)));
  app_->ajustes.token = "token-admin";
  app_->ajustes.usuario = "admin";
  EXPECT_EQ(valor_de("monedas_guardadas"), json::array());
  EXPECT_EQ(valor_de("monedas_estado"),
            (json{{"otrasCuentas", {{{"servidor", falsa_.base()}, {"usuario", "bar"}, {"cuantas", 1}}}},
                  {"porContar", 0},
                  {"pendientes", 1},
                  {"sinGuardar", nullptr},
                  {"sinConfirmar", 0},
                  {"motivo", nullptr}}));
  EXPECT_EQ(error_de("ondal_moneda_teclado", {{"canal", 1}, {"solicitud", m->solicitud}}),
            texto_monedas("monedaDeOtraCuenta"));
  EXPECT_EQ(valor_de("moneda_guardada_atendida", {{"solicitud", m->solicitud}}), nullptr);
  EXPECT_TRUE(falsa_.registro("/api/cantarel/entrada").empty());
  // The same user on another server is another account.
  app_->ajustes.token = "token-bar";
  app_->ajustes.usuario = "bar";
  app_->ajustes.servidor = falsa_.base_https();
  EXPECT_EQ(error_de("ondal_moneda_teclado", {{"canal", 1}, {"solicitud", m->solicitud}}),
            texto_monedas("monedaDeOtraCuenta"));
  EXPECT_TRUE(falsa_.registro("/api/cantarel/entrada").empty());
  // No account at all: nor is it sent, nor does the guest read the session's text.
  app_->ajustes.token = "";
  EXPECT_EQ(error_de("ondal_moneda_teclado", {{"canal", 1}, {"solicitud", m->solicitud}}),
            texto_monedas("monedaDeOtraCuenta"));
  app_->ajustes.token = "token-bar";

  // The same server written another way is the same account.
  app_->ajustes.servidor = " " + falsa_.base() + "/ ";
  EXPECT_EQ(valor_de("monedas_estado")["otrasCuentas"], json::array());
  const json lista = valor_de("monedas_guardadas");
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(valor_de("ondal_moneda_teclado", {{"canal", 1}, {"solicitud", lista[0]["solicitud"]}}),
            (json{{"agregado", 4}, {"creditos", 104}}));
  EXPECT_EQ(falsa_.registro("/api/cantarel/entrada").size(), 1u);
}

// What the server did with a kept coin decides whether the coin stays: with no verdict on it
// (a 5xx, a 408 or 429 that says to try later, a 303 the client does not follow, a 307 or 308
// to another origin, where the coin never goes, a connection closed before any reply, the coin
// applied and the connection closed, a reply that does not read, a server that holds the
// request past the coin's own limit, well before the client's minutes) it stays kept and on
// disk, the page reads that it will count once the server confirms it (an outcome it cannot
// know), and the operator that it waits, and why; it is not sent again before its account's
// wait, nor before the server's Retry-After; once the server answers, the same id counts once.
// A refusal (another 4xx, `ok` false) is the server's word: the page settles it.
TEST_F(Cobro, UnaMonedaSinRespuestaSigueGuardadaHastaQueElServidorContesta) {
  using std::chrono::milliseconds;
  app_->ajustes.usuario = "bar";
  app_->tiempo_moneda = milliseconds(500);
  app_->monedas.reintentos_fijar({milliseconds(2000), milliseconds(2000)});
  const json cerrar = {{"soltar", true}};
  const std::string puerto = std::to_string(falsa_.puerto_http());
  const std::string en_otra = "El servidor manda la rockola a otra dirección (";
  const std::string mudado = "): si el servidor se mudó ahí, corrige su dirección en Ajustes.";
  struct Caso {
    const char* nombre;
    json regla;
    const char* error;  // the answer; null: monedaSinRespuesta
    bool tras_reintentar = false;  // the server asked for a longer wait than the keeper's own
    std::string motivo = "";       // what the operator reads of the last send; "": not checked
  } casos[] = {
      {"503", {{"estado", 503}, {"cuerpo", R"({"error":"Servicio no disponible"})"}}, nullptr, false,
       "Servicio no disponible"},
      {"500 sin texto", {{"estado", 500}, {"cuerpo", ""}}, nullptr, false, "El servidor respondió 500."},
      {"408", {{"estado", 408}, {"cuerpo", ""}}, nullptr},
      {"429 con Retry-After",
       {{"estado", 429}, {"cuerpo", R"({"error":"Demasiadas solicitudes."})"}, {"cabeceras", {{"Retry-After", "4"}}}},
       nullptr, true},
      {"303 que el cliente no sigue", {{"redirigir", "misma"}, {"estado", 303}}, nullptr},
      {"307 a otro nombre del servidor", {{"redirigir", "otro"}, {"estado", 307}}, nullptr, false,
       en_otra + "http://localhost:" + puerto + mudado},
      {"308 a https en el mismo puerto",
       {{"redirigir", "https://127.0.0.1:" + puerto + "/api/cantarel/entrada"}, {"estado", 308}}, nullptr, false,
       en_otra + "https://127.0.0.1:" + puerto + mudado},
      {"la conexión cerrada sin respuesta", cerrar, nullptr},
      {"contada y la conexión cerrada", {{"aplicar_y_soltar", true}}, nullptr},
      {"una respuesta ilegible", {{"estado", 200}, {"cuerpo", "<html>"}}, nullptr, false,
       "Respuesta del servidor ilegible."},
      {"sin respuesta en su tiempo", {{"retraso_ms", 120000}, {"soltar", true}}, nullptr},
      {"una negativa 4xx", {{"estado", 409}, {"cuerpo", R"({"error":"Monedas deshabilitadas."})"}}, "Monedas deshabilitadas."},
      {"ok false", {{"estado", 200}, {"cuerpo", R"({"ok":false})"}}, "No se autorizó la operación de créditos."},
  };
  std::int64_t saldo = 100;
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto m = app_->monedas.senal(1, milliseconds(250),
                                       MonedasGuardadas::Reloj::now() + std::chrono::seconds(++n), cuenta_vinculada(*app_));
    ASSERT_TRUE(m);
    ASSERT_TRUE(app_->monedas.asentar(std::chrono::seconds(10)));
    ASSERT_EQ(valor_de("monedas_guardadas").size(), 1u);
    json regla = c.regla;
    regla["ruta"] = "/api/cantarel/entrada";
    regla["veces"] = 0;
    falsa_.control("POST", "/reglas", regla);
    const json args = {{"canal", 1}, {"solicitud", m->solicitud}};
    const auto vistas = falsa_.registro("/api/cantarel/entrada").size();
    const auto r = llamar("ondal_moneda_teclado", args).esperar();
    ASSERT_FALSE(r.ok) << r.valor;
    if (c.error) {
      falsa_.control("DELETE", "/reglas");
      EXPECT_EQ(r.valor, (json{{"error", c.error}, {"codigo", kCodigoMonedaRechazada}}))
          << "the server's word: no sinVeredicto";
      EXPECT_EQ(valor_de("moneda_guardada_atendida", {{"solicitud", m->solicitud}}), nullptr);
      EXPECT_EQ(app_->monedas.cuantas(cuenta_vinculada(*app_)), 0u);
      continue;
    }
    EXPECT_EQ(r.valor, (json{{"error", texto_monedas("monedaSinRespuesta")},
                             {"codigo", kCodigoMonedaGuardada},
                             {"sinVeredicto", true}}));
    EXPECT_EQ(valor_de("monedas_estado")["porContar"], 1);
    if (!c.motivo.empty()) {
      EXPECT_EQ(valor_de("monedas_estado")["motivo"], c.motivo);
    }
    // Never to the other origin: one request, on the server's own port.
    if (c.regla.contains("redirigir")) {
      EXPECT_EQ(falsa_.registro("/api/cantarel/entrada").size(), vistas + 1);
    }
    EXPECT_EQ(valor_de("monedas_guardadas_aviso"),
              "Moneda guardada: el servidor aún no la confirma; se contará cuando la confirme.");
    // Handed again after its wait or once the server answers another coin.
    EXPECT_EQ(valor_de("monedas_guardadas"), json::array());
    if (c.tras_reintentar) {
      std::this_thread::sleep_for(milliseconds(2500));
      EXPECT_EQ(valor_de("monedas_guardadas"), json::array()) << "sent again before the server's Retry-After";
    }
    app_->monedas.respondio(cuenta_vinculada(*app_));
    ASSERT_EQ(valor_de("monedas_guardadas").size(), 1u);
    // Sent again while the server still does not answer: one attempt, and it stays.
    const auto antes = falsa_.registro("/api/cantarel/entrada").size();
    EXPECT_EQ(error_de("ondal_moneda_teclado", args), texto_monedas("monedaSinRespuesta"));
    EXPECT_EQ(falsa_.registro("/api/cantarel/entrada").size(), antes + 1);
    falsa_.control("DELETE", "/reglas");
    app_->monedas.respondio(cuenta_vinculada(*app_));
    ASSERT_EQ(valor_de("monedas_guardadas").size(), 1u);
    saldo += 4;
    EXPECT_EQ(valor_de("ondal_moneda_teclado", args), (json{{"agregado", 4}, {"creditos", saldo}}));
    EXPECT_EQ(valor_de("moneda_guardada_atendida", {{"solicitud", m->solicitud}}), nullptr);
    EXPECT_EQ(valor_de("monedas_estado")["porContar"], 0);
  }
  EXPECT_EQ(falsa_.control("GET", "/estado")["cuentas"][0]["creditos"], saldo);
  EXPECT_EQ(app_->monedas.cuantas(cuenta_vinculada(*app_)), 0u);
}

// A coin whose request never reached the server (its address, written so that it does not
// parse, the same account all the same) or could not even be made (a channel it is not of) was
// neither counted nor refused: it stays kept and on disk, the page reads that it is kept (its
// outcome is known: not counted), the operator reads why, and nothing reached the server. Once
// its account's wait is over it is handed again and, sent as it should be, counts once. A
// refusal by the server settles the coin, and the page knows it by its code.
TEST_F(Cobro, UnaMonedaQueNoLlegoAlServidorSigueGuardadaYCuentaUnaVez) {
  using std::chrono::milliseconds;
  app_->ajustes.usuario = "bar";
  app_->monedas.reintentos_fijar({milliseconds(200), milliseconds(200)});
  const std::string base = falsa_.base();
  struct Caso {
    const char* nombre;
    std::string servidor;  // the settings' address when it is sent
    int canal;
    json regla;            // the server's rule for it; null: none
    std::string motivo;    // what the operator reads; "": the coin was settled
  } casos[] = {
      {"una dirección que no se puede leer", base + "\\", 1, nullptr,
       "No se pudo conectar con el servidor: dirección no válida"},
      {"una moneda que no se pudo preparar", base, 3, nullptr, "Monedero inválido"},
      {"una negativa del servidor", base, 1,
       {{"estado", 409}, {"cuerpo", R"({"error":"Monedas deshabilitadas."})"}}, ""},
  };
  std::int64_t saldo = 100;
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    app_->ajustes.servidor = c.servidor;
    const auto m = app_->monedas.senal(1, milliseconds(250),
                                       MonedasGuardadas::Reloj::now() + std::chrono::seconds(++n), cuenta_vinculada(*app_));
    ASSERT_TRUE(m);
    ASSERT_TRUE(app_->monedas.asentar(std::chrono::seconds(10)));
    ASSERT_EQ(valor_de("monedas_guardadas").size(), 1u);
    if (!c.regla.is_null()) {
      json regla = c.regla;
      regla["ruta"] = "/api/cantarel/entrada";
      falsa_.control("POST", "/reglas", regla);
    }
    const auto vistas = falsa_.registro("/api/cantarel/entrada").size();
    const auto r = llamar("ondal_moneda_teclado", {{"canal", c.canal}, {"solicitud", m->solicitud}}).esperar();
    ASSERT_FALSE(r.ok) << r.valor;
    if (c.motivo.empty()) {
      EXPECT_EQ(r.valor, (json{{"error", "Monedas deshabilitadas."}, {"codigo", kCodigoMonedaRechazada}}));
      EXPECT_EQ(valor_de("moneda_guardada_atendida", {{"solicitud", m->solicitud}}), nullptr);
      EXPECT_EQ(app_->monedas.cuantas(cuenta_vinculada(*app_)), 0u);
      continue;
    }
    EXPECT_EQ(r.valor, (json{{"error", texto_monedas("monedaSinRespuesta")}, {"codigo", kCodigoMonedaGuardada}}));
    EXPECT_EQ(falsa_.registro("/api/cantarel/entrada").size(), vistas) << "nothing reached the server";
    const json estado = valor_de("monedas_estado");
    EXPECT_EQ(estado["porContar"], 1);
    EXPECT_EQ(estado["motivo"], c.motivo);
    EXPECT_EQ(valor_de("monedas_guardadas_aviso"),
              "Moneda guardada: el servidor aún no la confirma; se contará cuando la confirme.");

    // Handed again once its account's wait is over; sent as it should be, it counts once.
    app_->ajustes.servidor = base;
    json lista;
    for (int i = 0; i < 100 && (lista = valor_de("monedas_guardadas")).empty(); ++i)
      std::this_thread::sleep_for(milliseconds(50));
    ASSERT_EQ(lista.size(), 1u) << lista;
    EXPECT_EQ(lista[0]["solicitud"], m->solicitud);
    saldo += 4;
    EXPECT_EQ(valor_de("ondal_moneda_teclado", {{"canal", 1}, {"solicitud", m->solicitud}}),
              (json{{"agregado", 4}, {"creditos", saldo}}));
    EXPECT_EQ(valor_de("moneda_guardada_atendida", {{"solicitud", m->solicitud}}), nullptr);
    EXPECT_EQ(app_->monedas.cuantas(cuenta_vinculada(*app_)), 0u);
    EXPECT_EQ(falsa_.registro("/api/cantarel/entrada").size(), vistas + 1);
  }
  EXPECT_EQ(falsa_.control("GET", "/estado")["cuentas"][0]["creditos"], saldo);
}

// A server that asks to be left alone (503) gets one coin request per wait, whatever the number
// of coins: while the account waits the others are given back unsent (the page reads that each
// is kept; nothing says the server may have counted them), and the operator counts them all.
// When the wait is over they go in turn, the one that got no verdict last; each counts once.
TEST_F(Cobro, MientrasLaCuentaEsperaLasDemasNoSeMandanYLuegoVanPorTurno) {
  using std::chrono::milliseconds;
  app_->ajustes.usuario = "bar";
  app_->tiempo_moneda = milliseconds(500);
  app_->monedas.reintentos_fijar({milliseconds(300), milliseconds(300)});
  std::vector<std::string> ids;
  for (int i = 1; i <= 3; ++i) {
    const auto m = app_->monedas.senal(i % 2 + 1, milliseconds(250),
                                       MonedasGuardadas::Reloj::now() + std::chrono::seconds(i), cuenta_vinculada(*app_));
    ASSERT_TRUE(m);
    ids.push_back(m->solicitud);
  }
  ASSERT_TRUE(app_->monedas.asentar(std::chrono::seconds(10)));
  ASSERT_EQ(valor_de("monedas_guardadas").size(), 3u);
  falsa_.control("POST", "/reglas", {{"ruta", "/api/cantarel/entrada"}, {"estado", 503}, {"veces", 0}});
  const auto enviar = [&](const std::string& id) {
    return llamar("ondal_moneda_teclado", {{"canal", 1}, {"solicitud", id}}).esperar();
  };
  EXPECT_EQ(enviar(ids[0]).valor, (json{{"error", texto_monedas("monedaSinRespuesta")},
                                        {"codigo", kCodigoMonedaGuardada},
                                        {"sinVeredicto", true}}));
  for (std::size_t i : {1u, 2u})
    EXPECT_EQ(enviar(ids[i]).valor,
              (json{{"error", texto_monedas("monedaSinRespuesta")}, {"codigo", kCodigoMonedaGuardada}}))
        << i;
  const auto enviadas = [&] {
    std::vector<std::string> r;
    for (const auto& q : falsa_.registro("/api/cantarel/entrada")) r.push_back(q["json"]["solicitud"]);
    return r;
  };
  EXPECT_EQ(enviadas(), std::vector<std::string>{ids[0]});
  EXPECT_EQ(valor_de("monedas_estado")["porContar"], 3);

  // The wait is over: all are handed again, the first behind; the server answers now.
  falsa_.control("DELETE", "/reglas");
  json lista;
  for (int i = 0; i < 100 && (lista = valor_de("monedas_guardadas")).empty(); ++i)
    std::this_thread::sleep_for(milliseconds(50));
  ASSERT_EQ(lista.size(), 3u) << lista;
  const std::vector<std::string> turno = {ids[1], ids[2], ids[0]};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lista[i]["solicitud"], turno[i]);
    EXPECT_EQ(valor_de("ondal_moneda_teclado", {{"canal", 1}, {"solicitud", turno[i]}})["creditos"], 104 + 4 * i);
    EXPECT_EQ(valor_de("moneda_guardada_atendida", {{"solicitud", turno[i]}}), nullptr);
  }
  EXPECT_EQ(enviadas(), (std::vector<std::string>{ids[0], ids[1], ids[2], ids[0]}));
  EXPECT_EQ(app_->monedas.cuantas(cuenta_vinculada(*app_)), 0u);
}

// The page's part of the coins (web/src/cobro/senalMonedero.ts), for the tests below: one take
// of the coins the window hands, each sent in that order with its id, and settled only when the
// server gave its word on it (a count, or the refusal's code); all else stays with the window.
class CobroConPagina : public Cobro {
 protected:
  CobroConPagina() {
    app_->ajustes.usuario = "bar";
    app_->monedas.fijar(t_.ruta() / "monedas.json");
  }
  void tomar_y_mandar() {
    for (const json& m : valor_de("monedas_guardadas")) {
      const auto r = llamar("ondal_moneda_teclado", {{"canal", m["canal"]}, {"solicitud", m["solicitud"]}}).esperar();
      const bool rechazada = r.valor.is_object() && r.valor.value("codigo", "") == kCodigoMonedaRechazada;
      if (r.ok || rechazada) valor_de("moneda_guardada_atendida", {{"solicitud", m["solicitud"]}});
    }
  }
  // Takes and sends, as the window tells the page, until `hecho` or the limit.
  bool hasta(const std::function<bool()>& hecho, std::chrono::seconds limite = std::chrono::seconds(30)) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!hecho()) {
      if (std::chrono::steady_clock::now() > fin) return false;
      tomar_y_mandar();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return true;
  }
  std::string moneda() {
    auto m = app_->monedas.senal(1, std::chrono::milliseconds(250), t_senal_ += std::chrono::seconds(1),
                                 cuenta_vinculada(*app_));
    EXPECT_TRUE(m);
    EXPECT_TRUE(app_->monedas.asentar(std::chrono::seconds(10)));
    return m ? m->solicitud : std::string();
  }
  std::int64_t saldo() { return falsa_.control("GET", "/estado")["cuentas"][0]["creditos"]; }
  static std::vector<std::string> solicitudes_de(const json& lista) {
    std::vector<std::string> r;
    for (const auto& m : lista) r.push_back(m["solicitud"]);
    return r;
  }
  std::vector<std::string> enviadas() {
    std::vector<std::string> r;
    for (const auto& q : falsa_.registro("/api/cantarel/entrada")) r.push_back(q["json"]["solicitud"]);
    return r;
  }

  MonedasGuardadas::Reloj::time_point t_senal_ = MonedasGuardadas::Reloj::now();
};

// One coin the server keeps giving no verdict on (a 500 for its id alone, its request held
// unanswered, a redirect of it to another origin) holds only itself: the coins behind it, and
// those that come later, count once each, while it stays kept, and the operator reads that the
// server does not confirm it and why. A restart hands it first again, and the others still
// count. Once the server answers it, it counts once.
TEST_F(CobroConPagina, UnaMonedaQueElServidorNoAsientaNoDetieneALasDemas) {
  using std::chrono::milliseconds;
  app_->tiempo_moneda = milliseconds(500);
  const std::string puerto = std::to_string(falsa_.puerto_http());
  struct Caso {
    const char* nombre;
    json regla;
    std::string motivo;  // the start of what the operator reads of its last send
  } casos[] = {
      {"un 500 para ella sola", {{"estado", 500}, {"cuerpo", R"({"error":"Fallo interno."})"}}, "Fallo interno."},
      {"su petición retenida sin respuesta", {{"retraso_ms", 60000}, {"soltar", true}},
       "No se pudo conectar con el servidor: tiempo de espera agotado"},
      {"llevada a otro origen", {{"redirigir", "otro"}, {"estado", 307}},
       "El servidor manda la rockola a otra dirección (http://localhost:" + puerto + "): "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    falsa_.reiniciar();
    app_->monedas.reintentos_fijar({milliseconds(100), milliseconds(400)});
    const std::string mala = moneda();
    std::vector<std::string> buenas;
    for (int i = 0; i < 3; ++i) buenas.push_back(moneda());
    json regla = c.regla;
    regla["ruta"] = "/api/cantarel/entrada";
    regla["solicitud"] = mala;
    regla["veces"] = 0;
    falsa_.control("POST", "/reglas", regla);

    ASSERT_TRUE(hasta([&] { return saldo() == 112; })) << "the coins behind it count";
    // The server saw the bad coin first, then each other one, none of them twice.
    const auto vistas = enviadas();
    ASSERT_FALSE(vistas.empty());
    EXPECT_EQ(vistas[0], mala);
    for (const auto& b : buenas) EXPECT_EQ(std::count(vistas.begin(), vistas.end(), b), 1) << b;
    // A coin that comes later counts too; the bad one goes on being sent, behind the others.
    buenas.push_back(moneda());
    ASSERT_TRUE(hasta([&] { return saldo() == 116; })) << "a later coin counts";
    ASSERT_TRUE(hasta([&] {
      const auto v = enviadas();
      return std::count(v.begin(), v.end(), mala) >= kVecesSinConfirmar;
    }));
    EXPECT_EQ(app_->monedas.cuantas(cuenta_vinculada(*app_)), 1u);
    const json estado = valor_de("monedas_estado");
    EXPECT_EQ(estado["porContar"], 1);
    EXPECT_EQ(estado["sinConfirmar"], 1);
    EXPECT_EQ(estado["motivo"].get<std::string>().rfind(c.motivo, 0), 0u) << estado["motivo"];

    // A restart: the list's order again, the bad coin first; a new coin still counts.
    app_ = std::make_shared<EstadoApp>();
    app_->carpeta_cache = t_.ruta();
    app_->ajustes.servidor = falsa_.base();
    app_->ajustes.token = "token-bar";
    app_->ajustes.usuario = "bar";
    app_->tiempo_moneda = milliseconds(500);
    app_->monedas.fijar(t_.ruta() / "monedas.json");
    app_->monedas.reintentos_fijar({milliseconds(100), milliseconds(400)});
    ASSERT_EQ(solicitudes_de(valor_de("monedas_guardadas")), std::vector<std::string>{mala});
    app_->monedas.pagina_perdida();
    buenas.push_back(moneda());
    ASSERT_TRUE(hasta([&] { return saldo() == 120; })) << "a coin after the restart counts";

    // The server answers it at last: it counts once.
    falsa_.control("DELETE", "/reglas");
    ASSERT_TRUE(hasta([&] { return app_->monedas.cuantas(cuenta_vinculada(*app_)) == 0; }));
    EXPECT_EQ(saldo(), 124);
    EXPECT_EQ(valor_de("monedas_estado")["motivo"], nullptr);
  }
}

// A server that answers nothing gets one coin request per wait, however many coins wait, and
// the coins go in turn: each is sent, not only the first. Once it answers, each counts once.
TEST_F(CobroConPagina, UnServidorCalladoRecibeUnaMonedaPorEsperaYPorTurno) {
  using std::chrono::milliseconds;
  app_->tiempo_moneda = milliseconds(300);
  app_->monedas.reintentos_fijar({milliseconds(300), milliseconds(300)});
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(moneda());
  falsa_.control("POST", "/reglas",
                 {{"ruta", "/api/cantarel/entrada"}, {"retraso_ms", 60000}, {"soltar", true}, {"veces", 0}});
  const auto inicio = std::chrono::steady_clock::now();
  ASSERT_TRUE(hasta([&] { return enviadas().size() >= 5; }));
  const auto transcurrido = std::chrono::steady_clock::now() - inicio;
  const auto vistas = enviadas();
  EXPECT_EQ(std::vector<std::string>(vistas.begin(), vistas.begin() + 3), ids) << "in turn";
  EXPECT_EQ(vistas[3], ids[0]);
  // Each request waits its 300 ms for an answer, then the account its 300 ms: no more than one
  // request for each 600 ms that passed, and one to start.
  EXPECT_LE(static_cast<double>(vistas.size()), 1 + std::chrono::duration<double>(transcurrido).count() / 0.6);
  EXPECT_EQ(valor_de("monedas_estado")["porContar"], 3);
  EXPECT_EQ(saldo(), 100);

  falsa_.control("DELETE", "/reglas");
  ASSERT_TRUE(hasta([&] { return app_->monedas.cuantas(cuenta_vinculada(*app_)) == 0; }));
  EXPECT_EQ(saldo(), 112);
}

}  // namespace
}  // namespace rk::app
