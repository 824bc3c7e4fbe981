// The operator panel's commands against the fake account server: what each reply reads as
// (the page gets it in declared order), the bodies on the wire, the account precondition, and
// the writes without a request id that must not reach the server twice.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apoyo_ondal.h"
#include "comun/ajustes_vivos.h"
#include "ondal/bloqueadas.h"
#include "ondal/comandos_remotos.h"
#include "ondal/control_bar.h"
#include "ondal/favoritos.h"
#include "ondal/historial.h"
#include "ondal/sesion_servidor.h"
#include "support/cuenta_falsa.h"

namespace rk::ondal {
namespace {

using nlohmann::json;
using prueba::Opciones;

// One answer as the page would read it: the record's text, or "error: " and the text.
template <class T>
std::string texto_de(const comun::Resultado<T>& r) {
  // Turns success and failure into one string, so a table can hold both kinds of expectation and
  // show the member order the page receives.
  return r ? comun::json_escribir(*r) : "error: " + r.error();
}
// A result without a value reads as "null". The overload is needed because there is nothing to
// dereference in it.
std::string texto_de(const comun::Resultado<void>& r) { return r ? "null" : "error: " + r.error(); }

// The tests call each command with settings and recording options from this object, and then read
// the requests from the fake that the suite shares.
class Panel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { falsa_ = std::make_unique<pruebas::CuentaFalsa>(); }
  static void TearDownTestSuite() { falsa_.reset(); }

  // Resets the shared fake for each test. The slash after the address is deliberate: the commands
  // have to join it with their paths without doubling it.
  Panel() {
    falsa_->reiniciar();
    estado_.ajustes.servidor = falsa_->base() + "/";
    estado_.ajustes.token = "token-bar";
  }

  // The next request to `ruta` is answered with `cuerpo` (status 200) instead of the service.
  static void responder(const std::string& ruta, const std::string& cuerpo) {
    // The rule answers one request and is then used up, so a later call on that path reaches the
    // real service again.
    falsa_->control("POST", "/reglas", {{"ruta", ruta}, {"estado", 200}, {"cuerpo", cuerpo}});
  }
  static json registro(const std::string& ruta) { return falsa_->registro(ruta); }

  // Holds bare pointers, so the strings behind them must live until comprobar returns.
  struct Caso {
    const char* respuesta;
    const char* esperado;  // the answer's text; a prefix when it begins with "error: "
  };
  // Each reply of the table, answered by `llamar`, against what the page must get.
  void comprobar(const std::string& ruta, const std::vector<Caso>& casos, const std::function<std::string()>& llamar) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.respuesta);
      // Set again for each case, immediately before the call, because the previous rule has been
      // used up.
      responder(ruta, c.respuesta);
      const std::string visto = llamar();
      const std::string esperado = c.esperado;
      // Errors are compared by their beginning, so a case may leave out the end of a message, such
      // as the column where reading stopped. Successful answers must match in full.
      if (esperado.rfind("error: ", 0) == 0)
        EXPECT_EQ(visto.substr(0, esperado.size()), esperado) << visto;
      else
        EXPECT_EQ(visto, esperado);
    }
  }

  static std::unique_ptr<pruebas::CuentaFalsa> falsa_;
  comun::AjustesVivos estado_;
  Opciones op_;
};

std::unique_ptr<pruebas::CuentaFalsa> Panel::falsa_;

// What a profile with no members reads as: each field is written with its default, and the
// optional ones appear as null and are not left out.
const std::string kPerfilVacio =
    R"({"usuario":"","nombre":"","rol":"","creditos":0,"monedas":false,"skin":"","mensaje":null,)"
    R"("mantenimiento":false,"umbralBajo":0,"configApp":null,"desarrollador":null,"pedidos":null})";

TEST_F(Panel, ControlLeeCadaRespuesta) {
  const std::string vacio = R"({"perfil":)" + kPerfilVacio + R"(,"bloqueadas":[],"recientes":[],"ahora":null})";
  // An absent or null ahora stays null, but an empty object becomes a record with two empty texts,
  // so the page can tell the two apart.
  const std::string ahora_vacio =
      R"({"perfil":)" + kPerfilVacio + R"(,"bloqueadas":[],"recientes":[],"ahora":{"pista":"","cuando":""}})";
  // Missing members take defaults and unknown ones are ignored, but types are strict: the text "5"
  // is not taken for a number. Members come out in declared order whatever order they came in. The
  // text joined inside the table is a temporary, which lasts until this whole call ends.
  comprobar("/api/cantarel/control",
            {
                {"{}", vacio.c_str()},
                {R"({"ahora":null})", vacio.c_str()},
                {R"({"ahora":{}})", ahora_vacio.c_str()},
                {R"({"ahora":{"cuando":"hace 2 min","pista":"Uno"},"recientes":["a"],"otro":1,)"
                 R"("bloqueadas":[{"title":"T","id":7}]})",
                 (R"({"perfil":)" + kPerfilVacio +
                  R"(,"bloqueadas":[{"id":7,"title":"T"}],"recientes":["a"],"ahora":{"pista":"Uno","cuando":"hace 2 min"}})")
                     .c_str()},
                {R"({"bloqueadas":[{"id":"5","title":"x"}]})",
                 "error: Respuesta del servidor ilegible: Failed to read JSON: invalid type: string \"5\", expected i64"},
                {R"({"recientes":["a",null]})", "error: Respuesta del servidor ilegible: Failed to read JSON: invalid type: "
                                                "unit value, expected a string"},
                {R"({"perfil":{},"perfil":{}})",
                 "error: Respuesta del servidor ilegible: Failed to read JSON: duplicate field `perfil` at line 1 column"},
                {R"({"ahora":"ya"})", "error: Respuesta del servidor ilegible: Failed to read JSON: invalid type: string "
                                      "\"ya\", expected struct AhoraSuena"},
            },
            [&] { return texto_de(ondal_control(estado_, op_.o)); });
  for (const auto& q : registro("/api/cantarel/control")) {
    EXPECT_EQ(q["metodo"], "GET");
    // A read carries the token in its query, and the "/" after the configured address has not
    // disturbed the path.
    EXPECT_EQ(q["consulta"], "token=token-bar");
  }

  // The fake's own answer: the seeded account's profile and blocks.
  falsa_->control("POST", "/sembrar", {{"bloqueadas", json::array({{{"usuario", "bar"}, {"title", "Tema vetado"}}})}});
  // The table has used up its rules, so this reply comes from the service and shows that the real
  // shape is read too.
  auto r = ondal_control(estado_, op_.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->perfil.usuario, "bar");
  EXPECT_EQ(r->perfil.creditos, 100);
  ASSERT_EQ(r->bloqueadas.size(), 1u);
  EXPECT_EQ(r->bloqueadas[0].title, "Tema vetado");
}

TEST_F(Panel, GuardarControlEnviaLasClavesEnOrdenYLeeElPerfil) {
  // The fields are the notice, its switch, maintenance and the threshold, in that order; the first
  // body below shows where each one goes.
  auto r = ondal_guardar_control(estado_, {"", true, true, 10}, op_.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->mantenimiento);
  // Neither the text nor the threshold is checked here: the limits are the panel's.
  ControlBar control{" Hoy 2×1 ", true, false, 1500};
  responder("/api/cantarel/control", R"({"perfil":{"usuario":"bar","mensaje":" Hoy 2×1 "},"ok":true})");
  r = ondal_guardar_control(estado_, control, op_.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->mensaje, " Hoy 2×1 ");
  // Read before the table adds more requests, so exactly the two saves above are in it.
  const json enviados = registro("/api/cantarel/control");
  ASSERT_EQ(enviados.size(), 2u);
  // The keys of the body are in alphabetical order, unlike the answers given to the page, which
  // follow the declaration.
  EXPECT_EQ(enviados[0]["cuerpo"],
            R"({"anuncio":"","anuncio_activo":true,"mantenimiento":true,"token":"token-bar","umbral_bajo":10})");
  // The blanks around the notice and the threshold of 1500 go out as given.
  EXPECT_EQ(enviados[1]["cuerpo"],
            R"({"anuncio":" Hoy 2×1 ","anuncio_activo":true,"mantenimiento":false,"token":"token-bar","umbral_bajo":1500})");

  // perfil is required here, while the read above fills it in when absent. An empty object is
  // enough, because its members still have defaults.
  comprobar("/api/cantarel/control",
            {
                {R"({"ok":true})", "error: Respuesta del servidor ilegible: Failed to read JSON: missing field `perfil`"},
                {R"({"perfil":null})", "error: Respuesta del servidor ilegible: Failed to read JSON: invalid type: unit"},
                {R"({"perfil":{}})", kPerfilVacio.c_str()},
            },
            [&] { return texto_de(ondal_guardar_control(estado_, control, op_.o)); });
}

TEST_F(Panel, HistorialLeeCadaRespuestaYCodificaLaConsulta) {
  // cargado_mes and cargadoMes are two names of one field: either is read, both together count as
  // a duplicate, and the answer uses cargadoMes. A missing resumen gives zeros, but a null one is
  // an error. A count of 2.5 is refused, not rounded.
  comprobar(
      "/api/cantarel/historial",
      {
          {"{}",
           R"({"reproducciones":[],"creditos":[],"populares":[],"resumen":{"hoy":0,"total":0,"cargadoMes":0,"saldo":0}})"},
          {R"({"resumen":{"cargado_mes":40,"saldo":-2},"creditos":[{"fecha":"2026-12-01 10:00:00","cantidad":5}],)"
           R"("populares":[{"veces":3,"pista":"Uno"},{"pista":"Dos"}],"reproducciones":[{"pista":"Uno"}]})",
           R"({"reproducciones":[{"pista":"Uno","fecha":""}],"creditos":[{"cantidad":5,"fecha":"2026-12-01 10:00:00"}],)"
           R"("populares":[{"pista":"Uno","veces":3},{"pista":"Dos","veces":0}],)"
           R"("resumen":{"hoy":0,"total":0,"cargadoMes":40,"saldo":-2}})"},
          {R"({"resumen":{"cargadoMes":1,"cargado_mes":1}})",
           "error: Respuesta del servidor ilegible: Failed to read JSON: duplicate field `cargadoMes`"},
          {R"({"reproducciones":[{"fecha":5}]})", "error: Respuesta del servidor ilegible: Failed to read JSON: invalid type: "
                                                  "integer `5`, expected a string"},
          {R"({"populares":[{"veces":2.5}]})", "error: Respuesta del servidor ilegible: Failed to read JSON: invalid type: "
                                               "floating point `2.5`, expected i64"},
          {R"({"resumen":null})", "error: Respuesta del servidor ilegible: Failed to read JSON: invalid type: unit value, "
                                  "expected struct Resumen"},
      },
      [&] { return texto_de(ondal_historial(estado_, "7", "newest", op_.o)); });

  responder("/api/cantarel/historial", "{}");
  ASSERT_TRUE(ondal_historial(estado_, "7 días", "a-Z._~", op_.o));
  const json ultima = registro("/api/cantarel/historial").back();
  // The blank becomes %20 and the accented letter, two bytes in UTF-8, becomes %C3%AD, while
  // letters, digits and the marks - . _ ~ stay as they are.
  EXPECT_EQ(ultima["consulta"], "token=token-bar&periodo=7%20d%C3%ADas&orden=a-Z._~");
}

TEST_F(Panel, BloquearYFavoritoLeenSuLista) {
  // The block command answers with the whole list, and an entry lacking its id or title gets 0 or
  // an empty text.
  comprobar("/api/cantarel/bloquear",
            {
                {"{}", "[]"},
                {R"({"bloqueadas":[{"title":"Sin id"},{"id":4}]})", R"([{"id":0,"title":"Sin id"},{"id":4,"title":""}])"},
                {R"({"bloqueadas":[{"id":"5"}]})", "error: Respuesta del servidor ilegible: Failed to read JSON: invalid type"},
            },
            [&] { return texto_de(ondal_bloquear(estado_, "  ", op_.o)); });
  // A title made of blanks is neither trimmed nor refused on the way out.
  EXPECT_EQ(registro("/api/cantarel/bloquear").at(0)["cuerpo"], R"({"title":"  ","token":"token-bar"})");

  // The favourites keep the server's order, and one null among them makes the whole reply
  // unreadable.
  comprobar("/api/cantarel/favorito",
            {
                {"{}", "[]"},
                {R"({"favoritos":["/player/media?f=b","/player/media?f=a"]})", R"(["/player/media?f=b","/player/media?f=a"])"},
                {R"({"favoritos":["a",null]})", "error: Respuesta del servidor ilegible: Failed to read JSON: invalid type: unit"},
            },
            [&] { return texto_de(ondal_favorito(estado_, "/player/media?f=a", op_.o)); });
  EXPECT_EQ(registro("/api/cantarel/favorito").at(0)["cuerpo"], R"({"path":"/player/media?f=a","token":"token-bar"})");

  // Against the service itself: a block, then a favourite added and taken away again.
  auto b = ondal_bloquear(estado_, "Tema vetado", op_.o);
  ASSERT_TRUE(b) << b.error();
  ASSERT_EQ(b->size(), 1u);
  EXPECT_EQ((*b)[0].title, "Tema vetado");
  const json catalogo = falsa_->control("GET", "/catalogo");
  // Takes the first track's path whether the catalogue is a bare list or an object holding one.
  const std::string ruta = (catalogo.is_array() ? catalogo : catalogo.at("pistas")).at(0).at("path");
  auto f = ondal_favorito(estado_, ruta, op_.o);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(*f, std::vector<std::string>{ruta});
  // The same call undoes the first: the server flips the favourite each time it is asked, so
  // sending it twice is not harmless.
  f = ondal_favorito(estado_, ruta, op_.o);
  ASSERT_TRUE(f) << f.error();
  EXPECT_TRUE(f->empty());
}

TEST_F(Panel, ComandoDeEquipoSoloConOkVerdadero) {
  // Having a session at all is what selects the device endpoint and its stricter reading of the
  // reply.
  const std::optional<std::string> sesion = "s-1";
  // Only a boolean true counts. The number 1, the text "true" and replies that are not objects are
  // refusals, and these get the fixed text unless the server gave its own.
  comprobar("/api/cantarel/equipos/comando",
            {
                {"{}", "error: No se pudo enviar el comando al equipo"},
                {R"({"ok":true,"comandoId":9})", "null"},
                {R"({"ok":1})", "error: No se pudo enviar el comando al equipo"},
                {R"({"ok":"true"})", "error: No se pudo enviar el comando al equipo"},
                {"[true]", "error: No se pudo enviar el comando al equipo"},
                {"7", "error: No se pudo enviar el comando al equipo"},
                {R"({"ok":false,"error":"Equipo apagado"})", "error: Equipo apagado"},
                {R"({"ok":false})", "error: No se pudo enviar el comando al equipo"},
            },
            [&] { return texto_de(ondal_comando(estado_, "next", 50, sesion, op_.o)); });
  // An empty text from the server is its reason too.
  responder("/api/cantarel/equipos/comando", R"({"ok":false,"error":""})");
  // The server's text is used whenever it is present, so an empty one gives an empty error and not
  // the fixed text.
  auto r = ondal_comando(estado_, "next", 50, sesion, op_.o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "");

  // The account's own command takes any JSON reply.
  comprobar("/api/cantarel/comando", {{"{}", "null"}, {R"({"ok":false,"error":"no"})", "null"}, {"[]", "null"}},
            [&] { return texto_de(ondal_comando(estado_, "volume", 500, std::nullopt, op_.o)); });

  // Which endpoint and body: an empty session is still a device's.
  falsa_->control("DELETE", "/registro");
  // The fake has no device with an empty session, so the call fails; what matters is that the
  // request went to the device endpoint and not to the account's.
  EXPECT_FALSE(ondal_comando(estado_, "play_pause", -5, std::string(), op_.o));
  EXPECT_TRUE(ondal_comando(estado_, "play_pause", -5, std::nullopt, op_.o));
  // The common prefix brings both requests, in the order they were sent.
  const json enviados = registro("/api/cantarel/");
  ASSERT_EQ(enviados.size(), 2u);
  EXPECT_EQ(enviados[0]["ruta"], "/api/cantarel/equipos/comando");
  // The value -5 goes out unchanged, since no range is applied here. The empty session is still a
  // member of the body, while the account's body has none.
  EXPECT_EQ(enviados[0]["cuerpo"], R"({"command":"play_pause","sesion":"","token":"token-bar","value":-5})");
  EXPECT_EQ(enviados[1]["ruta"], "/api/cantarel/comando");
  EXPECT_EQ(enviados[1]["cuerpo"], R"({"command":"play_pause","token":"token-bar","value":-5})");
}

TEST_F(Panel, EquiposPasaLaRespuestaTalCual) {
  // The address, with the token in its query, is made from the settings first, and the request
  // then needs nothing but that address.
  auto url = equipos_url(estado_);
  ASSERT_TRUE(url) << url.error();
  for (const char* respuesta : {R"({"sesiones":[]})", R"({"otra":{"b":1,"a":[null]}})", "[1,2]"}) {
    responder("/api/cantarel/equipos", respuesta);
    auto r = ondal_equipos(*url, op_.o);
    ASSERT_TRUE(r) << r.error();
    // The reply is not read into a record: unknown members, nulls and even a bare list come back
    // as they were. Comparing as JSON leaves member order out of it.
    EXPECT_EQ(*r, json::parse(respuesta));
  }
  EXPECT_EQ(registro("/api/cantarel/equipos").at(0)["consulta"], "token=token-bar");
}

// With no token nothing at all is sent, whatever the command.
TEST_F(Panel, SinTokenNoSeEnviaNada) {
  // Blanks alone count as no account here, unlike the heartbeat, which sends such a token as it
  // is.
  for (const char* token : {"", "  "}) {
    estado_.ajustes.token = token;
    // Filling the list makes the calls, one after another. The last entry would be an empty text
    // if an address were made, and so would fail the comparison below.
    const std::vector<std::string> errores = {
        texto_de(ondal_control(estado_, op_.o)),
        texto_de(ondal_guardar_control(estado_, {}, op_.o)),
        texto_de(ondal_historial(estado_, "7", "newest", op_.o)),
        texto_de(ondal_bloquear(estado_, "T", op_.o)),
        texto_de(ondal_favorito(estado_, "p", op_.o)),
        texto_de(ondal_comando(estado_, "next", 50, "s", op_.o)),
        texto_de(ondal_comando(estado_, "next", 50, std::nullopt, op_.o)),
        equipos_url(estado_) ? "" : "error: " + equipos_url(estado_).error(),
    };
    for (const auto& e : errores) EXPECT_EQ(e, std::string("error: ") + kTextoSinCuenta);
  }
  // The empty path matches any request, so this covers both tokens and each command above.
  EXPECT_TRUE(registro("").empty());
}

// A favourite, a block and a command carry no request id: one that reached the server before
// the connection broke is not sent again (the favourite would flip back, the track skip
// twice). A read is tried three times.
TEST_F(Panel, LoQueNoLlevaSolicitudNoSeEnviaDosVeces) {
  // peticiones is the number of times the fake must have seen the request: 1 for the writes and 3
  // for the read, which changes nothing and can be repeated.
  struct Caso {
    const char* ruta;
    std::function<std::string()> llamar;
    std::size_t peticiones;
  } casos[] = {
      {"/api/cantarel/favorito", [&] { return texto_de(ondal_favorito(estado_, "/player/media?f=a", op_.o)); }, 1},
      {"/api/cantarel/bloquear", [&] { return texto_de(ondal_bloquear(estado_, "T", op_.o)); }, 1},
      {"/api/cantarel/equipos/comando", [&] { return texto_de(ondal_comando(estado_, "next", 50, "s", op_.o)); }, 1},
      {"/api/cantarel/comando", [&] { return texto_de(ondal_comando(estado_, "next", 50, std::nullopt, op_.o)); }, 1},
      {"/api/cantarel/control", [&] { return texto_de(ondal_control(estado_, op_.o)); }, 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ruta);
    falsa_->control("DELETE", "/registro");
    // The fake records the request and then drops the connection, so the client cannot tell
    // whether it was carried out. With veces at 0 the rule is not used up, and repeated tries are
    // dropped too.
    falsa_->control("POST", "/reglas", {{"ruta", c.ruta}, {"soltar", true}, {"veces", 0}});
    const std::string visto = c.llamar();
    // The fixed text is followed by a cause that may vary, so only the beginning is compared.
    EXPECT_EQ(visto.rfind("error: No se pudo conectar con el servidor: ", 0), 0u) << visto;
    EXPECT_EQ(registro(c.ruta).size(), c.peticiones);
    // This rule does not expire by itself and has to be removed before the next case sets its own.
    falsa_->control("DELETE", "/reglas");
  }
}

}  // namespace
}  // namespace rk::ondal
