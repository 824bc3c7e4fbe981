/*
 * Runs latido_enviar against a fake account server and checks both ends of each exchange: the
 * requests the fake recorded, and the record, events and saved file the device keeps. One fake
 * serves the whole suite and is reset before each test, while the identity, telemetry reader and
 * options are new for every test. Most tests build settings with ajustes, send through latir, and
 * then read the outcome through disco, archivo, pedidas and eventos. Posting to /reglas replaces
 * the service's next reply on a path, so a test must post the rule before the heartbeat it is
 * meant for.
 */
#include "ondal/latido.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "apoyo_ondal.h"
#include "comun/hashes.h"
#include "comun/version.h"
#include "equipo/disco.h"
#include "equipo/telemetria.h"
#include "support/archivos_prueba.h"
#include "support/compuerta.h"
#include "support/cuenta_falsa.h"
#include "support/sistema_falso.h"

namespace rk::equipo {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of Disco.
// Without it, a failed comparison of two records would not print them as readable text.
static void PrintTo(const Disco& d, std::ostream* os) { *os << disco_texto(d); }
}  // namespace rk::equipo

namespace rk::ondal {
namespace {

using nlohmann::json;

const char* const kRegistrar = "/api/cantarel/equipos/registrar";
const char* const kLatido = "/api/cantarel/equipos/latido";

// Each test gets a new identity and options but the same server process, so whatever the server
// remembers has to be cleared in SetUp, and what the device remembers starts empty.
class Latido : public ::testing::Test {
 protected:
  // Runs once, before the first fixture object exists, so the fake is started while PATH is still
  // the real one.
  static void SetUpTestSuite() { falsa_ = new pruebas::CuentaFalsa(); }
  static void TearDownTestSuite() {
    delete falsa_;
    falsa_ = nullptr;
  }

  // Fills the identity the registration body is built from. The record is written here without its
  // lock because no heartbeat thread is running yet.
  void SetUp() override {
    falsa_->reiniciar();
    equipo::Disco& d = id.estado->disco;
    d.instalacion = "instalacion-1";
    d.nombre = "Barra";
    d.so = "linux";
    d.version_so = "12";
    d.tipo_id = "hardware";
    // The callback captures this fixture, so a copy of the options may be used only while the test
    // object lives.
    opciones.telemetria = [this] { return lector.tomar(); };
  }

  static pruebas::CuentaFalsa& falsa() { return *falsa_; }

  // A missing servidor means the fake's own address. An empty string is a different case and is
  // passed on as it is, which the test for a missing server depends on.
  comun::Ajustes ajustes(std::string token = "token-bar", std::optional<std::string> servidor = std::nullopt) {
    comun::Ajustes a;
    a.token = std::move(token);
    a.servidor = servidor ? *servidor : falsa().base();
    return a;
  }

  // A JSON null as ubicacion stands for a page that supplied no location.
  comun::Resultado<json> latir(const comun::Ajustes& a, const json& metricas = json::object(),
                               const json& ubicacion = nullptr) {
    return latido_enviar(id.estado, a, metricas, ubicacion, opciones);
  }

  // Returns a copy made under the lock, so a test can compare it later while other heartbeats
  // change the record.
  equipo::Disco disco() {
    std::lock_guard<std::mutex> l(id.estado->cerrojo);
    return id.estado->disco;
  }
  // Parses what is on disk now. An empty optional never equals a record, so comparing this with a
  // Disco also fails when the file gives no record.
  std::optional<equipo::Disco> archivo() { return equipo::disco_leer(pruebas::archivo_leer(id.estado->ruta)); }
  // Counts requests since the log was last cleared. The path works as a prefix:
  // "/api/cantarel/equipos" counts registrations and heartbeats together, and "" counts
  // everything.
  std::size_t pedidas(const char* ruta) { return falsa().registro(ruta).size(); }
  std::vector<std::string> eventos() {
    std::vector<std::string> nombres;
    for (auto& [n, _] : id.emitidos->copia()) nombres.push_back(n);
    return nombres;
  }

  static pruebas::CuentaFalsa* falsa_;
  prueba::Identidad id;
  // After the fake (started with node from PATH): it leaves only its nmcli on PATH.
  pruebas::SistemaFalso pc;
  // Members are built in declaration order, so this must stay below pc, whose root it reads.
  equipo::LectorTelemetria lector{pc.raiz()};
  OpcionesLatido opciones;
};

pruebas::CuentaFalsa* Latido::falsa_ = nullptr;

TEST_F(Latido, SinTokenContestaElEstadoSinEnviarNada) {
  // An empty token is not a failure: the call succeeds and answers with the state the device
  // already has.
  auto r = latir(ajustes(""));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["id"], "dispositivo-1");
  EXPECT_EQ((*r)["registrado"], false);
  EXPECT_EQ(pedidas("/api/cantarel/equipos"), 0u);
  EXPECT_TRUE(eventos().empty());
  // Answering the state must not write the record either; the file first appears with a
  // registration.
  EXPECT_FALSE(std::filesystem::exists(id.estado->ruta));

  // A null identity is an error even with a good token, while the plain state query below answers
  // null with a two-field default.
  auto sin_equipo = latido_enviar(nullptr, ajustes(), json::object(), nullptr, opciones);
  EXPECT_EQ(sin_equipo.error(), "Servicio de equipos no iniciado");
  EXPECT_EQ(equipo::equipo_estado_consultar(nullptr), json({{"baneado", false}, {"registrado", false}}));
}

// The system snapshot (which runs nmcli) is taken before the heartbeat's turn: a snapshot
// that hangs keeps no other heartbeat waiting.
TEST_F(Latido, UnaInstantaneaQueTardaNoDetieneOtroLatido) {
  // Holds the first heartbeat inside its snapshot until abrir is called, which makes the overlap
  // certain and not a matter of timing.
  pruebas::Compuerta suelta;
  std::atomic<bool> tomando{false};
  // A copy, so the second heartbeat, which goes through latir, keeps the quick telemetry of the
  // fixture.
  OpcionesLatido lenta = opciones;
  lenta.telemetria = [&] {
    tomando = true;
    suelta.esperar();
    return json::object();
  };
  // The async policy forces a thread of its own; with the default policy the call could be put off
  // until get, and the loop below would spin for ever.
  auto primero =
      std::async(std::launch::async, [&] { return latido_enviar(id.estado, ajustes(), json::object(), nullptr, lenta); });
  while (!tomando) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Starts only after the first one is known to be inside its snapshot, so finishing now proves
  // that it did not have to wait for it.
  auto segundo = std::async(std::launch::async, [&] { return latir(ajustes()); });
  // The result is kept and not asserted here. A future from std::async waits for its thread when
  // destroyed, so leaving the test with the gate still shut would hang it.
  const bool a_tiempo = segundo.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  suelta.abrir();
  ASSERT_TRUE(a_tiempo) << "the other heartbeat waited for the snapshot";
  auto r = segundo.get();
  EXPECT_TRUE(r) << r.error();
  auto r1 = primero.get();
  EXPECT_TRUE(r1) << r1.error();
  EXPECT_EQ(pedidas(kLatido), 2u);
}

// The registration and the heartbeat as the server receives them, and what the device keeps.
TEST_F(Latido, RegistraYLateConLosCuerposExactos) {
  // Both objects are compared whole below, so neither the metrics nor the switch may alter what
  // the page passed in.
  const json metricas = {{"reproducciones", 3}, {"cola", 2}};
  const json ubicacion = {{"latitud", 19.4}, {"longitud", -99.1}};
  auto r = latir(ajustes(), metricas, ubicacion);  // the location switch is off
  ASSERT_TRUE(r) << r.error();

  auto registros = falsa().registro(kRegistrar);
  ASSERT_EQ(registros.size(), 1u);
  // Compares the raw text and not parsed JSON, which pins the key order and the lack of spaces as
  // well as the values.
  EXPECT_EQ(registros[0]["cuerpo"],
            R"({"arquitectura":"x86_64","equipo_id":"dispositivo-1","instalacion":"instalacion-1","nombre":"Barra",)"
            R"("so":"linux","tipo_id":"hardware","token":"token-bar","version_app":")" + std::string(comun::kVersion) +
                R"(","version_so":"12"})");
  // At registration the device has no key yet: the reply to this request is what brings it.
  EXPECT_FALSE(registros[0]["cabeceras"].contains("x-ruk-key"));
  EXPECT_EQ(registros[0]["cabeceras"]["user-agent"], "RukCantarel/1.1 (desktop device telemetry)");
  EXPECT_EQ(registros[0]["cabeceras"]["content-type"], "application/json");
  EXPECT_EQ(registros[0]["cabeceras"]["accept"], "application/json");

  const equipo::Disco d = disco();
  EXPECT_EQ(d.servidor, falsa().base());
  // The account is remembered as the SHA-256 of its token, which is enough to notice a change of
  // account without storing the token in this field.
  EXPECT_EQ(d.cuenta, comun::sha256_hex("token-bar"));
  EXPECT_FALSE(d.sesion.empty());
  EXPECT_FALSE(d.clave.empty());

  auto latidos = falsa().registro(kLatido);
  ASSERT_EQ(latidos.size(), 1u);
  const json& h = latidos[0]["cabeceras"];
  EXPECT_EQ(h["x-ruk-device"], "dispositivo-1");
  EXPECT_EQ(h["x-ruk-session"], d.sesion);
  EXPECT_EQ(h["x-ruk-key"], d.clave);
  EXPECT_EQ(h["user-agent"], "RukCantarel/1.1 (desktop device telemetry)");
  const json& cuerpo = latidos[0]["json"];
  // Iterating a parsed json object gives its keys sorted whatever order they arrived in, so this
  // checks the set of names only. The order on the wire needs the search in the raw text further
  // down.
  std::vector<std::string> claves;
  for (auto& [k, _] : cuerpo.items()) claves.push_back(k);
  EXPECT_EQ(claves, (std::vector<std::string>{"metricas", "sistema", "token", "ubicacion", "ubicacion_activa",
                                              "uptime", "version_app"}));
  EXPECT_EQ(cuerpo["metricas"], metricas);
  EXPECT_EQ(cuerpo["token"], "token-bar");
  // A location was passed in, but sharing is off by default: the member is still sent, as null,
  // together with the false switch.
  EXPECT_EQ(cuerpo["ubicacion"], nullptr);
  EXPECT_EQ(cuerpo["ubicacion_activa"], false);
  EXPECT_TRUE(cuerpo["uptime"].is_number_unsigned());
  EXPECT_EQ(cuerpo["version_app"], comun::kVersion);
  EXPECT_EQ(cuerpo["sistema"]["arquitectura"], "x86_64");
  // This value and the network name come through the reader over the fake system, so they show
  // that the snapshot really reached the body.
  EXPECT_EQ(cuerpo["sistema"]["ram_total_mb"], 7843.0);
  EXPECT_EQ(cuerpo["sistema"]["wifi_ssid"], "Bar Central");
  // Members in key order on the wire, as the server may sign or compare them.
  const std::string texto = latidos[0]["cuerpo"];
  // Zero works as the starting point because the opening brace holds position 0: the first key,
  // metricas, is found at 1, and each later key must lie beyond the one before.
  std::size_t antes = 0;
  for (const auto& k : claves) {
    const std::size_t donde = texto.find("\"" + k + "\":");
    EXPECT_GT(donde, antes) << k;
    antes = donde;
  }

  // The answer: the server's reply with the identity over it; the device key nowhere.
  EXPECT_EQ((*r)["registrado"], true);
  EXPECT_EQ((*r)["sesion"], d.sesion);
  EXPECT_EQ((*r)["nombre"], "Barra");
  EXPECT_EQ((*r)["tipoId"], "hardware");
  EXPECT_TRUE((*r)["ultimoLatido"].is_string());
  EXPECT_FALSE(r->contains("clave"));
  EXPECT_FALSE(d.estado.contains("clave"));
  // Comparing the whole list proves that one heartbeat emits one event, even though it also
  // registered, and that listeners get the same object as the caller.
  EXPECT_EQ(id.emitidos->copia(), (std::vector<std::pair<std::string, json>>{{"equipo:estado", *r}}));

  // Saved whole and private.
  EXPECT_EQ(archivo(), d);
  struct stat st{};
  ASSERT_EQ(::stat(id.estado->ruta.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions; 0600 lets only the owner read
  // and write the file that holds the device key.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Same account and server, so the stored registration is reused: registrations stay at 1 while
  // heartbeats go to 2.
  ASSERT_TRUE(latir(ajustes()));
  EXPECT_EQ(pedidas(kRegistrar), 1u);
  EXPECT_EQ(pedidas(kLatido), 2u);
}

TEST_F(Latido, UbicacionSoloConElInterruptor) {
  const json fijo = {{"latitud", 19.4}, {"longitud", -99.1}, {"precision", 12}};
  // The three fields are the switch, what the page supplies and what must go out. The location
  // leaves only when the switch is on and the page has one.
  struct Caso {
    bool compartir;
    json de_la_pagina;
    json enviada;
  } casos[] = {
      {false, fijo, nullptr},
      {true, fijo, fijo},
      {true, nullptr, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.de_la_pagina.dump() + (c.compartir ? " encendido" : " apagado"));
    // Empties the log but not the registration, so each case finds exactly one heartbeat to look
    // at.
    falsa().control("DELETE", "/registro");
    comun::Ajustes a = ajustes();
    a.compartirUbicacion = c.compartir;
    ASSERT_TRUE(latir(a, json::object(), c.de_la_pagina));
    auto latidos = falsa().registro(kLatido);
    ASSERT_EQ(latidos.size(), 1u);
    EXPECT_EQ(latidos[0]["json"]["ubicacion"], c.enviada);
    // The flag follows the switch and not the location: in the third case it is true while the
    // location itself is null.
    EXPECT_EQ(latidos[0]["json"]["ubicacion_activa"], c.compartir);
  }
}

// The address is kept as the account client's base rule makes it; a device registered with
// it counts as registered however the operator spells the same address; a change of account
// or server registers again.
TEST_F(Latido, CuandoRegistraOtraVez) {
  const std::string base = falsa().base();
  // Reaches the same fake under another name. The addresses are compared as text, so this counts
  // as a different server.
  const std::string otro = "http://localhost:" + std::to_string(falsa().puerto_http());
  // registros is a running total. Three spellings of base leave it at 1, the other token makes it
  // 2, the other host 3, and the capital scheme 4, because the letters of the scheme are kept as
  // typed and compared exactly.
  struct Paso {
    std::string token;
    std::string servidor;
    std::size_t registros;
    std::string guardado;
  } pasos[] = {
      {"token-bar", base + "///", 1, base},
      {"token-bar", base + "/", 1, base},
      {"token-bar", " " + base + "\t", 1, base},
      {"token-admin", base, 2, base},
      {"token-admin", otro + "/", 3, otro},
      {"token-admin", "HTTP" + otro.substr(4), 4, "HTTP" + otro.substr(4)},
  };
  for (const auto& p : pasos) {
    SCOPED_TRACE(p.token + " " + p.servidor);
    auto r = latir(ajustes(p.token, p.servidor));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(pedidas(kRegistrar), p.registros);
    EXPECT_EQ(disco().servidor, p.guardado);
    EXPECT_EQ(disco().cuenta, comun::sha256_hex(p.token));
    // The heartbeat was accepted, so it carried this registration's identity.
    EXPECT_EQ((*r)["registrado"], true);
  }
  // Whether or not a step had to register, it sends one heartbeat, so the total equals the number
  // of steps.
  EXPECT_EQ(pedidas(kLatido), std::size(pasos));
}

// "http://" to a public host would carry the token and the device key in clear: it goes on
// https, and that is the address stored and matched by the identity headers. A loopback
// address (every other test here) stays on http.
TEST_F(Latido, HttpAUnHostPublicoVaPorHttps) {
  const std::string puerto = std::to_string(falsa().puerto_https());
  // The client has to accept the fake's certificate, so its authority is given here; otherwise the
  // request would fail before the fake could record it.
  opciones.desvios.ca_archivo = falsa().ca().string();
  // Sends connections for the invented host and port to the same port on loopback, so no name has
  // to be resolved while the URL keeps its public host.
  opciones.desvios.conectar_a = {"cuenta.ondal.example:" + puerto + ":127.0.0.1:" + puerto};
  auto r = latir(ajustes("token-bar", "http://cuenta.ondal.example:" + puerto + "/"));
  ASSERT_TRUE(r) << r.error();
  // The scheme changes, the port stays and the final slash goes.
  EXPECT_EQ(disco().servidor, "https://cuenta.ondal.example:" + puerto);
  // Asking by the common prefix returns both requests in order: the registration first, then the
  // heartbeat.
  auto pedidos = falsa().registro("/api/cantarel/equipos");
  ASSERT_EQ(pedidos.size(), 2u);
  for (const auto& p : pedidos) {
    EXPECT_EQ(p["puerto"], "https") << p["ruta"];
    // The name offered in the TLS handshake is still the public host, although the connection
    // itself went to loopback.
    EXPECT_EQ(p["sni"], "cuenta.ondal.example") << p["ruta"];
  }
  EXPECT_EQ(pedidos[1]["ruta"], kLatido);
  EXPECT_EQ(pedidos[1]["cabeceras"]["x-ruk-key"], disco().clave);
}

TEST_F(Latido, UnTokenDeBlancosEsUnTokenComoOtro) {
  // The fake needs an account with exactly these three spaces as its token, or the heartbeat could
  // not be accepted.
  falsa().control("POST", "/sembrar",
                  {{"cuentas", {{{"usuario", "blancos"}, {"clave", "x"}, {"rol", "bar"}, {"token", "   "}}}}});
  ASSERT_TRUE(latir(ajustes("   ")));
  auto registros = falsa().registro(kRegistrar);
  ASSERT_EQ(registros.size(), 1u);
  // The blanks arrive unchanged: only an empty token counts as having none, and nothing on the way
  // trims it.
  EXPECT_EQ(registros[0]["json"]["token"], "   ");
  EXPECT_EQ(pedidas(kLatido), 1u);
}

// Only the account client's scheme rule: https unless the host is local; no default server.
TEST_F(Latido, DireccionSinServidorNoEnviaNada) {
  // Both end up empty: the second loses its outer blanks to become "///", and then its slashes.
  for (const char* servidor : {"", "  /// "}) {
    SCOPED_TRACE(servidor);
    auto r = latir(ajustes("token-bar", servidor));
    EXPECT_EQ(r.error(), kTextoLatidoSinRespuesta);
    EXPECT_EQ(disco().sesion, "");
  }
  EXPECT_EQ(pedidas(""), 0u);
}

// A registration reply without a text `sesion` or `clave` changes nothing, so the next
// heartbeat registers again and the old server's key never reaches the new one.
TEST_F(Latido, RegistroIncompletoNoGuardaNada) {
  // Another address for the same fake. Using it makes the device register again, which is how each
  // case below reaches the faulty reply.
  const std::string nuevo = "http://localhost:" + std::to_string(falsa().puerto_http());
  // The session is looked at before the key, so the array, which has neither, reports the missing
  // session. A number or a null counts as missing too, since nothing is converted to text.
  struct Caso {
    const char* respuesta;
    const char* texto;
  } casos[] = {
      {R"({"ok":true,"clave":"k2"})", "Falta la sesión del equipo"},
      {R"({"ok":true,"sesion":5,"clave":"k2"})", "Falta la sesión del equipo"},
      {R"({"ok":true,"sesion":"s2"})", "Falta la clave del equipo"},
      {R"({"ok":true,"sesion":"s2","clave":null})", "Falta la clave del equipo"},
      {R"(["s2","k2"])", "Falta la sesión del equipo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.respuesta);
    falsa().reiniciar();
    {
      std::lock_guard<std::mutex> l(id.estado->cerrojo);
      // The fake has just forgotten its devices. An empty session makes the next heartbeat
      // register, so the case starts from a registration both sides know.
      id.estado->disco.sesion.clear();
    }
    ASSERT_TRUE(latir(ajustes()));
    // Taken after a good registration with the first server: this is what has to survive the
    // faulty reply untouched, in memory and on disk.
    const equipo::Disco antes = disco();
    const std::string clave_vieja = antes.clave;
    falsa().control("DELETE", "/registro");
    falsa().control("POST", "/reglas", {{"ruta", kRegistrar}, {"estado", 200}, {"cuerpo", c.respuesta}});

    auto r = latir(ajustes("token-bar", nuevo));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.texto);
    EXPECT_EQ(disco(), antes);
    EXPECT_EQ(archivo(), antes);
    // The heartbeat must not follow a failed registration, since it would carry the old server's
    // identity to the new address.
    EXPECT_EQ(pedidas(kLatido), 0u);

    // The rule was used up by the attempt before, so this registration gets the real service's
    // answer. The log was cleared before that attempt, hence 2 registrations.
    ASSERT_TRUE(latir(ajustes("token-bar", nuevo)));
    EXPECT_EQ(pedidas(kRegistrar), 2u);
    EXPECT_EQ(disco().servidor, nuevo);
    // Goes through both attempts. A request without the header reads as an empty string, which
    // differs from the old key, so registrations pass as well.
    for (const auto& p : falsa().registro("")) {
      EXPECT_NE(p["cabeceras"].value("x-ruk-key", ""), clave_vieja) << p["ruta"];
    }
  }
}

// Each refusal: the text the page shows and what the device keeps.
TEST_F(Latido, CadaRechazoYLoQueGuarda) {
  // The last two fields say what the refusal changes on the device. A ban needs an object whose
  // codigo matches exactly, capitals included. A text in error is shown as it stands, even an
  // empty one; without one, a fixed text is used, and a 200 that cannot be read has its own.
  struct Caso {
    const char* nombre;
    const char* ruta;
    int estado;
    std::string cuerpo;
    std::string texto;
    bool baneado;
    bool sin_sesion;
  } casos[] = {
      {"baneo con motivo", kLatido, 403, R"({"codigo":"EQUIPO_BANEADO","error":"Falta de pago"})", "Falta de pago",
       true, false},
      {"baneo sin motivo", kLatido, 403, R"({"codigo":"EQUIPO_BANEADO"})", kTextoLatidoRechazado, true, false},
      {"baneo al registrar", kRegistrar, 403, R"({"codigo":"EQUIPO_BANEADO","error":"Otro"})", "Otro", true, false},
      {"no registrado", kLatido, 401, R"({"codigo":"EQUIPO_NO_REGISTRADO","error":"Sin registro"})", "Sin registro",
       false, true},
      {"código en minúsculas", kLatido, 403, R"({"codigo":"equipo_baneado","error":"x"})", "x", false, false},
      {"otro código", kLatido, 409, R"({"codigo":"OTRO","error":""})", "", false, false},
      {"500 en HTML", kLatido, 500, "<html><body>Internal Server Error</body></html>", kTextoLatidoRechazado, false,
       false},
      {"lista", kLatido, 403, R"(["EQUIPO_BANEADO"])", kTextoLatidoRechazado, false, false},
      {"200 en HTML", kLatido, 200, "<html></html>", kTextoLatidoIlegible, false, false},
      {"200 vacío", kRegistrar, 200, "", kTextoLatidoIlegible, false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    falsa().reiniciar();
    {
      std::lock_guard<std::mutex> l(id.estado->cerrojo);
      // Makes each case register anew after the fake's reset, whatever the previous case left on
      // the device.
      id.estado->disco.sesion.clear();
    }
    // When the registration itself is to be refused, no heartbeat may come first, or the device
    // would already be registered and the rule would never be met.
    const bool al_registrar = std::string(c.ruta) == kRegistrar;
    if (!al_registrar) {
      ASSERT_TRUE(latir(ajustes()));
    }
    const equipo::Disco antes = disco();
    // The identity lives through the whole loop and its events pile up, so each case counts from
    // here.
    const std::size_t eventos_antes = id.emitidos->copia().size();
    json regla = {{"ruta", c.ruta}, {"estado", c.estado}, {"cuerpo", c.cuerpo}};
    if (c.cuerpo.starts_with("<")) regla["cabeceras"] = {{"Content-Type", "text/html"}};
    falsa().control("POST", "/reglas", regla);

    auto r = latir(ajustes());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.texto);
    // Built from the earlier record, so a refusal that touches any field other than those named by
    // the case fails the comparison.
    equipo::Disco esperado = antes;
    if (c.baneado) {
      esperado.baneado = true;
      esperado.motivo = c.texto;
    }
    // Session and key go together: a key is of no use once the server has dropped the
    // registration.
    if (c.sin_sesion) esperado.sesion = esperado.clave = "";
    EXPECT_EQ(disco(), esperado);
    auto emitidos = id.emitidos->copia();
    // A ban emits one event; the other refusals emit nothing, not even the one that drops the
    // session.
    ASSERT_EQ(emitidos.size(), eventos_antes + (c.baneado ? 1 : 0));
    if (c.baneado) {
      EXPECT_EQ(emitidos.back().first, "equipo:bloqueado");
      EXPECT_EQ(emitidos.back().second["baneado"], true);
      EXPECT_EQ(emitidos.back().second["motivo"], c.texto);
    }
    if (c.baneado || c.sin_sesion) {
      EXPECT_EQ(archivo(), esperado);
    }

    // After "no registrado" the next heartbeat registers first.
    const std::size_t registros = pedidas(kRegistrar);
    ASSERT_TRUE(latir(ajustes())) << "la regla vale una vez";
    // With "no registrado" the count goes from 1 to 2, because the session was dropped. A refused
    // registration also goes from 1 to 2, because nothing was gained by it. The remaining cases
    // stay at 1.
    EXPECT_EQ(pedidas(kRegistrar), registros + (c.sin_sesion || al_registrar ? 1 : 0));
  }
}

// A block ordered on the server side, then lifted: the first accepted heartbeat unblocks.
TEST_F(Latido, BaneoDelServidorYLatidoQueDesbloquea) {
  // Registers first, so the fake knows the device that is banned next.
  ASSERT_TRUE(latir(ajustes()));
  falsa().control("POST", "/banear", {{"equipo_id", "dispositivo-1"}, {"motivo", "Revisión de la cuenta"}});
  EXPECT_EQ(latir(ajustes()).error(), "Revisión de la cuenta");
  EXPECT_TRUE(disco().baneado);
  // The reason is kept in the state, so it can be asked for later without another heartbeat.
  EXPECT_EQ(equipo::equipo_estado_consultar(id.estado)["motivo"], "Revisión de la cuenta");
  EXPECT_EQ(eventos().back(), "equipo:bloqueado");

  falsa().control("POST", "/desbanear", {{"equipo_id", "dispositivo-1"}});
  auto r = latir(ajustes());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["baneado"], false);
  // Lifting the block empties the reason too; an old text left here would outlive the ban it
  // explained.
  EXPECT_EQ((*r)["motivo"], "");
  EXPECT_EQ(id.emitidos->copia().back(), (std::pair<std::string, json>{"equipo:estado", *r}));
  EXPECT_FALSE(archivo()->baneado);
}

TEST_F(Latido, ComandoEnLaRespuestaPeroNoEnEquipoEstado) {
  ASSERT_TRUE(latir(ajustes()));
  // The command is addressed to the session, so it waits in the fake until that device's next
  // heartbeat collects it.
  falsa().control("POST", "/comandos", {{"comando", "volume:35"}, {"sesion", disco().sesion}});
  auto r = latir(ajustes());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["comando"], "volume:35");
  EXPECT_TRUE((*r)["comandoId"].is_string() || (*r)["comandoId"].is_number());

  // A command belongs to one reply. Left in the stored state, it would come back with each later
  // query and could be carried out again.
  json estado = equipo::equipo_estado_consultar(id.estado);
  EXPECT_FALSE(estado.contains("comando"));
  EXPECT_FALSE(estado.contains("comandoId"));
  json sin_comando = *r;
  sin_comando.erase("comando");
  sin_comando.erase("comandoId");
  // The uptime can advance between the two calls, so it is taken out of both sides before
  // comparing.
  sin_comando.erase("uptime");
  estado.erase("uptime");
  EXPECT_EQ(estado, sin_comando);
}

// The device key stays in the identity's own field: a reply that echoes one is stored,
// answered and emitted without it.
TEST_F(Latido, LaClaveDeUnaRespuestaNoSeGuarda) {
  ASSERT_TRUE(latir(ajustes()));
  const std::string clave = disco().clave;
  // The reply carries a key of its own next to an ordinary member, so the test can tell dropping
  // the key from dropping the whole reply.
  falsa().control("POST", "/reglas",
                  {{"ruta", kLatido}, {"estado", 200}, {"cuerpo", R"({"ok":true,"clave":"eco-secreto","x":1})"}});
  auto r = latir(ajustes());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["x"], 1);
  EXPECT_FALSE(r->contains("clave"));
  EXPECT_EQ(disco().clave, clave);
  EXPECT_EQ(disco().estado, json({{"ok", true}, {"x", 1}}));
  // Searching the serialized text finds the value under any name or depth, which a look at the
  // clave member would miss.
  EXPECT_EQ(id.emitidos->copia().back().second.dump().find("eco-secreto"), std::string::npos);
  EXPECT_EQ(pruebas::archivo_leer(id.estado->ruta).find("eco-secreto"), std::string::npos);
}

}  // namespace
}  // namespace rk::ondal
