// The client against the fake account server: identity, bans, gzip, redirects per hop and
// https, as a real server would answer them.
#include "support/cuenta_falsa.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "apoyo_ondal.h"
#include "comun/version.h"
#include "equipo/disco.h"
#include "ondal/bloqueadas.h"
#include "ondal/direccion_servidor.h"
#include "ondal/videollamada.h"

namespace rk::ondal {
namespace {

using nlohmann::json;
using prueba::Identidad;
using prueba::Opciones;

// Every test builds its own fake server, settings and identity, so bans, rules and logged requests
// from one test cannot reach the next. The identity in id_ takes part only when a test builds its
// Opciones from id_.estado.
class ContraCuentaFalsa : public ::testing::Test {
 protected:
  ContraCuentaFalsa() {
    // The trailing slash exercises the trimming of the base address: joined untrimmed, a path
    // would become "//api/cantarel/...", and the lookups by "/api/cantarel/..." would miss it.
    estado_.ajustes.servidor = falsa_.base() + "/";
    estado_.ajustes.token = "token-bar";
  }

  // Registers this device with the fake and records the session as the heartbeat would.
  void registrar(const std::string& base) {
    Opciones op;
    op.o.ca_archivo = falsa_.ca();
    // The path is appended to base as it stands, so base must come without a trailing slash, as
    // falsa_.base() gives it.
    auto r = servidor_post_json(base + "/api/cantarel/equipos/registrar",
                                {{"token", "token-bar"},
                                 {"equipo_id", "dispositivo-1"},
                                 {"instalacion", "inst-1"},
                                 {"nombre", "Barra"},
                                 {"so", "linux"},
                                 {"version_so", "12"},
                                 {"tipo_id", "hardware"},
                                 {"arquitectura", "x86_64"},
                                 {"version_app", comun::kVersion}},
                                op.o);
    // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on without a
    // recorded session.
    ASSERT_TRUE(r) << r.error();
    // The session and key come from the fake's own reply, so later requests carry credentials that
    // it issued itself.
    id_.registrar(base, (*r)["sesion"].get<std::string>(), (*r)["clave"].get<std::string>());
  }

  json registro(const std::string& ruta) const { return falsa_.registro(ruta); }

  pruebas::CuentaFalsa falsa_;
  comun::AjustesVivos estado_;
  Identidad id_;
};

TEST_F(ContraCuentaFalsa, UnBaneoSeGuardaEnEquipoJsonYSeAnuncia) {
  registrar(falsa_.base());
  Opciones op(id_.estado);
  auto perfil = vc_api(estado_, "GET", "/perfil", std::nullopt, op.o);
  ASSERT_TRUE(perfil) << perfil.error();
  json visto = registro("/api/cantarel/vc/perfil").at(0);
  EXPECT_EQ(visto["cabeceras"]["x-ruk-device"], "dispositivo-1");
  EXPECT_EQ(visto["cabeceras"]["x-ruk-session"], id_.estado->disco.sesion);
  // A plain success announces nothing, so the single event counted at the end belongs to the ban.
  EXPECT_TRUE(id_.emitidos->copia().empty());

  falsa_.control("POST", "/banear", {{"equipo_id", "dispositivo-1"}, {"motivo", "Pago pendiente"}});
  // The ban surfaces through whichever call comes next. The expected error is the ban's reason,
  // not anything about row 1, which was never seeded.
  auto r = ondal_desbloquear(estado_, 1, op.o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Pago pendiente");
  EXPECT_TRUE(op.esperas->empty()) << "a refusal is not tried again";

  // The file is read back from disk, which proves the ban was written and not just held in memory.
  auto guardado = equipo::disco_leer(pruebas::archivo_leer(id_.estado->ruta));
  ASSERT_TRUE(guardado);
  EXPECT_TRUE(guardado->baneado);
  EXPECT_EQ(guardado->motivo, "Pago pendiente");
  EXPECT_EQ(guardado->sesion, id_.estado->disco.sesion);
  struct stat st {};
  ASSERT_EQ(::stat(id_.estado->ruta.c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone, as the
  // file holds the session.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // One directory entry means that saving left no temporary file beside the final one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(id_.estado->ruta.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
  auto eventos = id_.emitidos->copia();
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0].first, "equipo:bloqueado");
  EXPECT_EQ(eventos[0].second["baneado"], true);
  EXPECT_EQ(eventos[0].second["motivo"], "Pago pendiente");
  EXPECT_EQ(eventos[0].second["registrado"], true);
}

TEST_F(ContraCuentaFalsa, DesbloquearYRespuestasComprimidas) {
  falsa_.control(
      "POST", "/sembrar",
      {{"bloqueadas", json::array({{{"usuario", "bar"}, {"title", "Uno"}}, {{"usuario", "bar"}, {"title", "Dos"}}})}});
  Opciones op;
  auto control = servidor_get_json(servidor_normalizar(estado_.ajustes.servidor) +
                                       "/api/cantarel/control?token=" + url_componente_codificar(estado_.ajustes.token),
                                   op.o);
  ASSERT_TRUE(control) << control.error();
  EXPECT_EQ(registro("/api/cantarel/control").at(0)["cabeceras"]["accept-encoding"], "gzip");
  auto lista = (*control)["bloqueadas"];
  ASSERT_EQ(lista.size(), 2u);
  // The fake assigns the ids, so the test takes the first from the reply instead of assuming a
  // value.
  std::int64_t id_uno = lista[0]["id"];

  auto r = ondal_desbloquear(estado_, id_uno, op.o);
  ASSERT_TRUE(r) << r.error();
  // The answer to unblocking is the list that remains: two rows were seeded and one removed, which
  // leaves "Dos".
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].title, "Dos");
  // Comparing the raw text also pins the key order and the id being sent as a number without
  // quotes.
  EXPECT_EQ(registro("/api/cantarel/desbloquear").at(0)["cuerpo"],
            R"({"id":)" + std::to_string(id_uno) + R"(,"token":"token-bar"})");

  // An unknown path below the API answers HTML with 404.
  auto falta = servidor_get_json(falsa_.base() + "/api/cantarel/no-existe", op.o);
  EXPECT_EQ(falta.error(), "El servidor no tiene la API de RukCantarel (revisa la versión instalada).");
}

TEST_F(ContraCuentaFalsa, ConexionesSoltadasSeReintentan) {
  falsa_.control("POST", "/soltar", {{"n", 2}});
  Opciones op;
  auto r = vc_api(estado_, "GET", "/perfil", std::nullopt, op.o);
  ASSERT_TRUE(r) << r.error();
  // Two drops cost two waits, 350 and then 700, and the third attempt gets the answer.
  EXPECT_EQ(*op.esperas, (std::vector<long>{350, 700}));

  falsa_.control("POST", "/reglas",
                 {{"ruta", "/api/cantarel/vc/perfil"}, {"estado", 401}, {"cuerpo", R"({"error":"No"})"}});
  // Fresh options start with an empty list of waits, so the two recorded above do not count here.
  // A 401 is an answer, so it causes no retry.
  Opciones otra;
  EXPECT_EQ(vc_api(estado_, "GET", "/perfil", std::nullopt, otra.o).error(), "No");
  EXPECT_TRUE(otra.esperas->empty());
}

TEST_F(ContraCuentaFalsa, RedireccionesRevisadasSaltoASalto) {
  registrar(falsa_.base());
  Opciones op(id_.estado);
  op.o.ca_archivo = falsa_.ca();

  // To another origin (127.0.0.1 → localhost): followed, without the identity.
  falsa_.control("POST", "/reglas", {{"ruta", "/api/cantarel/vc/perfil"}, {"redirigir", "otro"}});
  // The rule is spent on the first hop. The second asks for the same path and gets the normal
  // answer, hence two log entries.
  ASSERT_TRUE(vc_api(estado_, "GET", "/perfil", std::nullopt, op.o));
  json saltos = registro("/api/cantarel/vc/perfil");
  ASSERT_EQ(saltos.size(), 2u);
  EXPECT_EQ(saltos[0]["cabeceras"]["x-ruk-device"], "dispositivo-1");
  EXPECT_FALSE(saltos[1]["cabeceras"].contains("x-ruk-device"));
  EXPECT_FALSE(saltos[1]["cabeceras"].contains("x-ruk-key"));
  // The port is the same on both hops; the host name alone makes it another origin.
  EXPECT_EQ(saltos[1]["cabeceras"]["host"], "localhost:" + std::to_string(falsa_.puerto_http()));

  // A body (with the token) is re-sent only to the same origin.
  falsa_.control("DELETE", "/registro");
  // A 307 keeps the method and body, so following it would hand the token to the other origin.
  falsa_.control("POST", "/reglas", {{"ruta", "/api/cantarel/vc/contactos"}, {"redirigir", "otro"}, {"estado", 307}});
  auto r = vc_api(estado_, "POST", "/contactos", json{{"handle", "admin"}}, op.o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), texto_otra_direccion("http://localhost:" + std::to_string(falsa_.puerto_http())));
  // A single entry shows that the redirect was refused before a second request went out.
  EXPECT_EQ(registro("/api/cantarel/vc/contactos").size(), 1u);
  falsa_.control("POST", "/reglas", {{"ruta", "/api/cantarel/vc/contactos"}, {"redirigir", "misma"}, {"estado", 308}});
  auto misma = vc_api(estado_, "POST", "/contactos", json{{"handle", "admin"}}, op.o);
  ASSERT_TRUE(misma) << misma.error();
  json mismo = registro("/api/cantarel/vc/contactos");
  // The log was not cleared after the refused attempt: entry 0 is that one, and entries 1 and 2
  // are the two hops of the 308.
  ASSERT_EQ(mismo.size(), 3u);
  EXPECT_EQ(mismo[1]["cuerpo"], mismo[2]["cuerpo"]);
  EXPECT_EQ(mismo[2]["cabeceras"]["x-ruk-device"], "dispositivo-1");

  // Over https (the fake's own CA): a redirect down to http is refused.
  estado_.ajustes.servidor = falsa_.base_https();
  // Clearing the log lets the count below cover the https requests alone.
  falsa_.control("DELETE", "/registro");
  ASSERT_TRUE(vc_api(estado_, "GET", "/perfil", std::nullopt, op.o)) << "https with the test CA";
  falsa_.control("POST", "/reglas", {{"ruta", "/api/cantarel/vc/perfil"}, {"redirigir", "http"}, {"puerto", "https"}});
  r = vc_api(estado_, "GET", "/perfil", std::nullopt, op.o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), texto_otra_direccion("http://127.0.0.1:" + std::to_string(falsa_.puerto_http())));
  json tras = registro("/api/cantarel/vc/perfil");
  // The two entries are the successful GET and the redirected one. Both arrived on the https port,
  // so nothing was sent over http.
  ASSERT_EQ(tras.size(), 2u);
  for (const auto& e : tras) EXPECT_EQ(e["puerto"], "https");

  // Without the test CA the fake's certificate is not trusted.
  Opciones sin_ca;
  auto desconfiado = vc_api(estado_, "GET", "/perfil", std::nullopt, sin_ca.o);
  ASSERT_FALSE(desconfiado);
  EXPECT_NE(desconfiado.error().find("conexión segura"), std::string::npos) << desconfiado.error();
}

}  // namespace
}  // namespace rk::ondal
