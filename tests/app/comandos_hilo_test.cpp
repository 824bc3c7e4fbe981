// The window never freezes: every command whose body may wait runs off the UI thread because
// of its row's kind, and those the page treats as synchronous keep their order. Every row of
// the table is called here with arguments read from its parameters, so a body that reads a key
// its row does not declare stops these tests, naming the command and the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>

#include "apoyo_despacho.h"
#include "catalogo/pista_json.h"
#include "comun/hilo_ventana.h"
#include "comun/http_cliente.h"
#include "ondal/tarifas.h"
#include "support/cuenta_falsa.h"
#include "support/path_falso.h"
#include "support/servidor_http_prueba.h"

namespace rk::app {
namespace {

using nlohmann::json;
using prueba::Despacho;
using prueba::Envio;

using Valores = std::map<std::string, json>;

// Values any row can be called with: one of each kind, or, for a key whose body refuses that
// value before it gets anywhere (vc_api's, the player's place), one it takes.
const Valores kValorPorClave = {{"metodo", "GET"},
                                {"ruta", "/perfil"},
                                {"sesion",
                                 {{"indice", -1},
                                  {"tiempo", 0},
                                  {"sonando", false},
                                  {"solicitud", nullptr},
                                  {"cobrada", false},
                                  {"retomadas", 0}}}};

// The arguments of a row, read from its parameters: `propios` first, then kValorPorClave,
// then one value of the parameter's kind.
json muestra(const Comando& c, const Valores& propios = {}) {
  Valores dados = propios;
  dados.insert(kValorPorClave.begin(), kValorPorClave.end());
  json args = json::object();
  for (const auto& p : c.parametros) {
    if (p.opcional) continue;
    if (auto v = dados.find(p.clave); v != dados.end()) {
      args[p.clave] = v->second;
      continue;
    }
    switch (p.tipo) {
      case Tipo::texto: args[p.clave] = "a"; break;
      case Tipo::booleano: args[p.clave] = false; break;
      case Tipo::entero:
      case Tipo::byte: args[p.clave] = 1; break;
      case Tipo::textos: args[p.clave] = json::array({"a"}); break;
      case Tipo::json:
      case Tipo::registro: args[p.clave] = json::object(); break;
      case Tipo::canal: args[p.clave] = "__CHANNEL__:1"; break;
      case Tipo::app:
      case Tipo::upd:
      case Tipo::ventana:
      case Tipo::manejador: break;  // the program fills them in
    }
  }
  return args;
}

// The call reached the row's body: its arguments were not refused.
bool leida(const prueba::Respondida& r) {
  return r.ok || !r.valor.is_string() || !r.valor.get<std::string>().starts_with("invalid args");
}

// The only rows left on the UI thread: they touch memory and nothing else. Every other row
// may wait (the account server, the cover or update services, nmcli, systemctl and the
// desktop's programs, a flush to disk, a folder on a stalled mount), and the HTTP client, the
// process runner and the durable writers stop the test program if one of those waits on the
// window's thread (apoyo_despacho.h marks the calling thread as the window's). A folder read
// is not caught that way, hence the list: a row joins it only after a look at its body.
const char* const kEnMemoria[] = {"version_cancelar",      "url_local",         "stream_base",
                                  "equipo_estado",         "teclas_texto",      "moneda_guardar",    "monedas_guardadas",
                                  "moneda_guardada_atendida", "monedas_guardadas_aviso", "monedas_estado",
                                  "monedas_sin_guardar", "vuelta_leer", "reproductor_guardar"};

TEST_F(Despacho, SoloLoQueTocaMemoriaEnElHiloDeLaVentana) {
  // An account, so that a body that would ask the server gets as far as the request.
  app_->ajustes.servidor = "http://127.0.0.1:" + std::to_string(pruebas::puerto_cerrado());
  app_->ajustes.token = "token-bar";
  app_->ajustes.rol = "bar";
  app_->ruta_ajustes = t_ / "config" / "ajustes.json";
  for (const auto& c : comandos_tabla(prov_)) {
    SCOPED_TRACE(c.nombre);
    const bool en_memoria = std::count(std::begin(kEnMemoria), std::end(kEnMemoria), c.nombre) > 0;
    EXPECT_EQ(c.hilo == Hilo::ventana, en_memoria);
    if (c.hilo != Hilo::ventana) continue;
    // Answered before the call returns, on the window's thread.
    Envio e = llamar(c.nombre, muestra(c));
    ASSERT_TRUE(e.respondida_ya());
    auto r = e.esperar();
    EXPECT_EQ(r.hilo, std::this_thread::get_id());
    EXPECT_TRUE(leida(r)) << r.valor;
  }
}

// A row that waits on the window's thread is caught when it is called, not by a list: here a
// memory-only row given a body that makes a request.
TEST_F(Despacho, UnaPeticionEnElHiloDeLaVentanaDetieneLasPruebas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  despachador_->cuerpo("version_cancelar", CuerpoSincrono([](const Argumentos&, const shell::Llamada&) {
                         comun::PeticionHttp p;
                         p.url = "http://127.0.0.1:" + std::to_string(pruebas::puerto_cerrado()) + "/";
                         (void)comun::http_enviar(p);
                         return Contestacion::ok(nullptr);
                       }));
  EXPECT_DEATH(
      {
        comun::hilo_ventana_estricto(true);
        llamar("version_cancelar");
      },
      "espera en el hilo de la ventana \\(HTTP\\)");
}

// The synchronous rows that ask the account server: each one shows for itself that it reached
// the server and had not answered before the server replied.
const char* const kAlServidor[] = {"ondal_monedas",        "ondal_folio",           "vc_api",
                                   "ondal_control",        "ondal_guardar_control", "ondal_historial",
                                   "ondal_bloquear",       "ondal_desbloquear",     "ondal_comando",
                                   "ondal_favorito"};

// Against a slow account server: stream_base answers at once while two calls of each
// synchronous row that waits are under way, off the UI thread, and those two answer in the
// order they were made.
TEST_F(Despacho, ConElServidorLentoLaVentanaSigueYCadaComandoEnOrden) {
  pruebas::CuentaFalsa falsa;
  falsa.control("POST", "/reglas", {{"ruta", "/api/cantarel/"}, {"retraso_ms", 800}, {"veces", 0}});
  app_->ruta_ajustes = t_ / "config" / "ajustes.json";
  // No desktop program on PATH: wifi_ajustes_sistema starts nothing on this machine.
  pruebas::PathFalso path(t_.ruta(), "");
  for (const auto& c : comandos_tabla(prov_)) {
    if (c.hilo != Hilo::bloqueante) continue;
    SCOPED_TRACE(c.nombre);
    const json args = muestra(c);
    // Saving or logging out replaced the account: each row starts with it again.
    app_->ajustes.servidor = falsa.base();
    app_->ajustes.token = "token-bar";
    app_->ajustes.rol = "bar";
    falsa.control("DELETE", "/registro");
    Envio primera = llamar(c.nombre, args);
    Envio segunda = llamar(c.nombre, args);
    Envio base = llamar("stream_base");
    ASSERT_TRUE(base.respondida_ya());
    const bool primera_ya = primera.respondida_ya();
    const bool segunda_ya = segunda.respondida_ya();
    auto r1 = primera.esperar();
    auto r2 = segunda.esperar();
    EXPECT_TRUE(leida(r1)) << r1.valor;
    EXPECT_LT(r1.orden, r2.orden);
    EXPECT_NE(r1.hilo, std::this_thread::get_id());
    EXPECT_NE(r2.hilo, std::this_thread::get_id());
    const bool al_servidor = std::count(std::begin(kAlServidor), std::end(kAlServidor), c.nombre) > 0;
    EXPECT_EQ(!falsa.registro("/api/cantarel/").empty(), al_servidor) << r1.valor;
    if (!al_servidor) continue;
    EXPECT_FALSE(primera_ya);
    EXPECT_FALSE(segunda_ya);
  }
}

// The asynchronous rows, each called once as the page would: its arguments are read as its row
// declares them, and it answers from a worker or the blocking pool, never from the window's
// thread. Everything outside is a fake: the account server, the cover and update services
// (a closed port), and PATH without nmcli or systemctl.
TEST_F(Despacho, CadaTareaLeeSusArgumentosYRespondeFueraDeLaVentana) {
  pruebas::CuentaFalsa falsa;
  app_->ruta_ajustes = t_ / "config" / "ajustes.json";
  pruebas::PathFalso path(t_.ruta(), "");
  catalogo::Pista pista;
  pista.origen = "local";
  pista.ruta = (t_ / "no.mp3").string();
  // Records are written by their own writers, so each reads back as its row reads it.
  const Valores propios = {
      {"servidor", falsa.base()},
      {"destino", (t_ / "copias" / "t.mp3").string()},
      {"pista", comun::json_a_valor(pista)},
      {"tarifas", comun::json_a_valor(ondal::Tarifas{})},
  };
  for (const auto& c : comandos_tabla(prov_)) {
    if (c.hilo != Hilo::tarea) continue;
    SCOPED_TRACE(c.nombre);
    app_->ajustes.servidor = falsa.base();
    app_->ajustes.token = "token-bar";
    app_->ajustes.rol = "bar";
    auto r = llamar(c.nombre, muestra(c, propios)).esperar();
    EXPECT_TRUE(leida(r)) << r.valor;
    EXPECT_NE(r.hilo, std::this_thread::get_id());
  }
}

}  // namespace
}  // namespace rk::app
