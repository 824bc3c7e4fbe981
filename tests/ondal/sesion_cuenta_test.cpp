// Login, logout, account check and status against the fake account server, with every text
// the page may be answered.
#include <gtest/gtest.h>

#include <string>

#include "apoyo_ondal.h"
#include "comun/ajustes.h"
#include "ondal/estado_cuenta.h"
#include "ondal/sesion_cuenta.h"
#include "support/cuenta_falsa.h"

namespace rk::ondal {
namespace {

using nlohmann::json;
using prueba::Identidad;
using prueba::Opciones;

// Searching backwards from position 0 can only match at the very start, so this is a prefix test
// that never scans the rest of the text.
bool empieza(const std::string& texto, const std::string& prefijo) { return texto.rfind(prefijo, 0) == 0; }

class Cuenta : public ::testing::Test {
 protected:
  // The stored address ends in a slash while `registrar` files the identity under the address
  // without one. The login test still expects the identity headers, so both spellings have to
  // count as the same server.
  Cuenta() {
    estado_.ruta_ajustes = carpeta_.ruta() / "config" / "ajustes.json";
    estado_.ajustes.servidor = falsa_.base() + "/";
  }

  // A rule that answers this body with this status on the next request to the path.
  void responder(const std::string& ruta, int estado, const std::string& cuerpo) const {
    falsa_.control("POST", "/reglas", {{"ruta", ruta}, {"estado", estado}, {"cuerpo", cuerpo}});
  }
  // Registers the device at the fake server and keeps the session and key it answers with. Tests
  // that expect identity headers or a ban by device must call this first. It also leaves a request
  // in the server's log, so those tests look the log up by path.
  void registrar() {
    Opciones op;
    auto r = servidor_post_json(falsa_.base() + "/api/cantarel/equipos/registrar",
                                {{"token", "token-bar"}, {"equipo_id", "dispositivo-1"}}, op.o);
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
    // without an identity.
    ASSERT_TRUE(r) << r.error();
    id_.registrar(falsa_.base(), (*r)["sesion"].get<std::string>(), (*r)["clave"].get<std::string>());
  }

  pruebas::CuentaFalsa falsa_;
  pruebas::CarpetaTemporal carpeta_{"rk-sesion"};
  comun::AjustesVivos estado_;
  Identidad id_;
  // Built from `id_.estado`, so it has to stay declared after `id_`: members are initialised in
  // declaration order.
  Opciones op_{id_.estado};
};

TEST_F(Cuenta, EntrarRespondeTokenYPerfilEnOrden) {
  registrar();
  auto r = ondal_entrar(estado_, "bar", "bar123", op_.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->token.empty());
  EXPECT_EQ(r->perfil.usuario, "bar");
  EXPECT_EQ(r->perfil.rol, "bar");
  EXPECT_EQ(r->perfil.creditos, 100);
  const std::string escrito = comun::json_escribir(*r);
  // Comparing the start of the text fixes the member order, token before profile, which a
  // comparison of parsed values would not notice.
  EXPECT_TRUE(empieza(escrito, R"({"token":")" + r->token + R"(","perfil":{"usuario":"bar","nombre":)")) << escrito;

  json visto = falsa_.registro("/api/cantarel/entrar").at(0);
  EXPECT_EQ(visto["metodo"], "POST");
  // The keys come out in alphabetical order, `clave` before `usuario`, because the JSON object
  // type sorts them. The exact match also proves that no further member is sent.
  EXPECT_EQ(visto["cuerpo"], R"({"clave":"bar123","usuario":"bar"})") << "key order, no account token";
  EXPECT_EQ(visto["cabeceras"]["content-type"], "application/json");
  EXPECT_EQ(visto["cabeceras"]["x-ruk-device"], "dispositivo-1") << "the registered server gets the identity";
  EXPECT_EQ(visto["cabeceras"]["x-ruk-session"], id_.estado->disco.sesion);

  // The back end keeps nothing of a login.
  EXPECT_EQ(estado_.ajustes.token, "");
  EXPECT_FALSE(std::filesystem::exists(estado_.ruta_ajustes));
}

// The account is seeded with spaces around the name and the password, so trimming either one would
// change the body and miss the account. The quote inside the password checks the escaping.
TEST_F(Cuenta, EntrarEnviaLosTextosTalCual) {
  falsa_.control("POST", "/sembrar", {{"cuentas", json::array({{{"usuario", " ana "}, {"clave", " c l\"ave "}}})}});
  auto r = ondal_entrar(estado_, " ana ", " c l\"ave ", op_.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(falsa_.registro("/api/cantarel/entrar").at(0)["cuerpo"], R"({"clave":" c l\"ave ","usuario":" ana "})");
}

TEST_F(Cuenta, EntrarTextoDeCadaFallo) {
  // The same words as every typed reply of the server that does not read.
  const std::string ilegible = "Respuesta del servidor ilegible: Failed to read JSON: ";
  struct Caso {
    const char* nombre;
    int estado;  // 0: the server answers by itself
    std::string cuerpo;
    std::string texto;
    bool prefijo = false;
  } casos[] = {
      {"contraseña equivocada", 0, "", "Usuario o contraseña incorrectos."},
      {"404 en HTML", 404, "<html>no</html>", "El servidor no tiene la API de RukCantarel (revisa la versión instalada)."},
      {"500 sin texto", 500, R"({"mensaje":"x"})", "El servidor respondió 500."},
      {"texto de error vacío", 401, R"({"error":""})", ""},
      {"token sin perfil", 200, R"({"token":"t"})",
       ilegible + "missing field `perfil` at line 1 column 13"},
      {"perfil sin token", 200, R"({"perfil":{}})", ilegible + "missing field `token`",
       true},
      {"token de otro tipo", 200, R"({"token":5,"perfil":{}})",
       ilegible + "invalid type: integer `5`, expected a string", true},
      {"perfil con saldo fraccionario", 200, R"({"token":"t","perfil":{"creditos":1.5}})",
       ilegible + "invalid type: floating point `1.5`, expected i64", true},
      {"arreglo de uno", 200, R"(["t"])",
       ilegible + "invalid length 1, expected struct RespuestaSesion with 2 elements", true},
      {"no es JSON", 200, "ok", ilegible, true},
      {"cuerpo vacío", 200, "", ilegible, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // With status 0 no rule is set and the wrong password `otra` goes to the fake server's own
    // login check. The other cases send the good password, so the failure can only come from the
    // prepared reply.
    if (c.estado) responder("/api/cantarel/entrar", c.estado, c.cuerpo);
    auto r = ondal_entrar(estado_, "bar", c.estado ? "bar123" : "otra", op_.o);
    ASSERT_FALSE(r);
    if (c.prefijo)
      EXPECT_TRUE(empieza(r.error(), c.texto)) << r.error();
    else
      EXPECT_EQ(r.error(), c.texto);
  }
  // The waits add up over the whole loop, so one empty list covers every case above, the 500
  // included.
  EXPECT_TRUE(op_.esperas->empty()) << "a reply is never tried again";

  // The array form of two members reads.
  responder("/api/cantarel/entrar", 200, R"(["t",{"usuario":"u"}])");
  auto r = ondal_entrar(estado_, "bar", "bar123", op_.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->token, "t");
  EXPECT_EQ(r->perfil.usuario, "u");
}

// Three connections are dropped, and each expected wait is 350 longer than the one before: 350,
// 700, 1050. Unlike an error reply, a lost connection is tried again.
TEST_F(Cuenta, EntrarSinServidorIntentaTresVeces) {
  falsa_.control("POST", "/soltar", {{"n", 3}});
  auto r = ondal_entrar(estado_, "bar", "bar123", op_.o);
  ASSERT_FALSE(r);
  EXPECT_TRUE(empieza(r.error(), "No se pudo conectar con el servidor: ")) << r.error();
  EXPECT_EQ(*op_.esperas, (std::vector<long>{350, 700, 1050}));
}

// The ban is set by device id, so the device must be registered before the login can carry that
// identity. One reply has three effects: its reason becomes the error, the block is marked in the
// stored state, and a single event is emitted.
TEST_F(Cuenta, UnBaneoAlEntrarBloqueaElEquipo) {
  registrar();
  falsa_.control("POST", "/banear", {{"equipo_id", "dispositivo-1"}, {"motivo", "Sin pago"}});
  auto r = ondal_entrar(estado_, "bar", "bar123", op_.o);
  EXPECT_EQ(r.error(), "Sin pago");
  EXPECT_TRUE(id_.estado->disco.baneado);
  ASSERT_EQ(id_.emitidos->copia().size(), 1u);
  EXPECT_EQ(id_.emitidos->copia()[0].first, "equipo:bloqueado");
}

TEST_F(Cuenta, SalirVaciaSoloLaSesion) {
  estado_.ajustes.token = "tok";
  estado_.ajustes.usuario = "bar";
  estado_.ajustes.nombre = "Bar Uno";
  estado_.ajustes.rol = "bar";
  estado_.ajustes.fuente = "servidor";
  estado_.ajustes.volumen = 0.4;
  auto r = ondal_salir(estado_);
  ASSERT_TRUE(r) << r.error();
  // Copied after the logout, so it holds the state left in memory. The returned settings and the
  // file are both compared with it, which keeps all three equal.
  comun::Ajustes esperado = estado_.ajustes;
  // The joined text is empty only when all four session fields are.
  EXPECT_EQ(r->token + r->usuario + r->nombre + r->rol, "");
  EXPECT_EQ(r->servidor, falsa_.base() + "/");
  EXPECT_EQ(r->fuente, "servidor");
  EXPECT_EQ(r->volumen, 0.4);
  EXPECT_EQ(comun::json_escribir(*r), comun::json_escribir(esperado));
  auto leido = comun::ajustes_analizar(pruebas::archivo_leer(estado_.ruta_ajustes));
  ASSERT_TRUE(leido) << leido.error();
  EXPECT_EQ(comun::json_escribir(*leido), comun::json_escribir(esperado));
  EXPECT_TRUE(falsa_.registro().empty()) << "logging out asks the server nothing";
}

TEST_F(Cuenta, SalirConEscrituraFallidaDejaLaSesionVacia) {
  pruebas::archivo_escribir(carpeta_.ruta() / "archivo", "x");
  // The parent of this path is a regular file, so the folder cannot exist and the save fails with
  // error 20, not a directory.
  estado_.ruta_ajustes = carpeta_.ruta() / "archivo" / "ajustes.json";
  estado_.ajustes.token = "tok";
  estado_.ajustes.usuario = "bar";
  auto r = ondal_salir(estado_);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error 20)"), std::string::npos) << r.error();
  // The session is emptied in memory even though the save failed, so an unwritable disk does not
  // keep the user logged in for this run.
  EXPECT_EQ(estado_.ajustes.token, "");
  EXPECT_EQ(estado_.ajustes.usuario, "");
}

TEST_F(Cuenta, ProbarUsaServidorYTokenDeLaPagina) {
  // The stored address cannot resolve, so a success proves that the one given by the page was
  // used. That one arrives with outer spaces and two trailing slashes, which have to be removed.
  estado_.ajustes.servidor = "https://otro.invalid";
  auto r = ondal_probar(estado_, " " + falsa_.base() + "// ", "token-admin", op_.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->usuario, "admin");
  EXPECT_EQ(r->creditos, 1000);
  EXPECT_EQ(falsa_.registro("/api/cantarel/verificar").at(0)["consulta"], "token=token-admin");

  // Blank: the stored address, exactly as stored.
  estado_.ajustes.servidor = falsa_.base() + "/";
  // A no-break space and a tab also count as blank, so the call falls back to the stored address.
  auto guardado = ondal_probar(estado_, " \u00a0\t", "token-bar", op_.o);
  ASSERT_TRUE(guardado) << guardado.error();
  EXPECT_EQ(guardado->usuario, "bar");

  // The token is sent as given, even empty, and the server's refusal comes back.
  auto vacio = ondal_probar(estado_, "", "", op_.o);
  EXPECT_EQ(vacio.error(), "Sesión no válida. Vuelve a iniciar sesión.");
  auto espacios = ondal_probar(estado_, "", " token-bar", op_.o);
  EXPECT_EQ(espacios.error(), "Sesión no válida. Vuelve a iniciar sesión.");
  // Entries 0 and 1 are the two successful checks, so the empty token is entry 2 and the one with
  // a leading space is entry 3, its space sent as %20.
  json consultas = falsa_.registro("/api/cantarel/verificar");
  EXPECT_EQ(consultas.at(2)["consulta"], "token=");
  EXPECT_EQ(consultas.at(3)["consulta"], "token=%20token-bar");
  EXPECT_EQ(estado_.ajustes.token, "") << "nothing is stored";
}

// The reply is parsed first and the profile read from the parsed value, so a repeated key has
// already collapsed to its last value. A key and its alias are still two different keys there and
// are refused. A profile that does not read gives the general account text without details; only a
// body that is not JSON is called unreadable.
TEST_F(Cuenta, ProbarLeeSoloElPerfil) {
  Perfil b;
  b.usuario = "b";
  struct Caso {
    const char* nombre;
    std::string cuerpo;
    std::optional<Perfil> perfil;  // the profile read, or none for the error
    std::string texto = "";
  } casos[] = {
      {"perfil vacío", R"({"ok":true,"perfil":{}})", Perfil{}},
      {"clave repetida: vale la última", R"({"perfil":{"usuario":"a","usuario":"b"}})", b},
      {"respuesta en arreglo", R"([{"usuario":"a"}])", std::nullopt, kTextoCuentaNoVerificada},
      {"sin perfil", R"({"ok":true})", std::nullopt, kTextoCuentaNoVerificada},
      {"perfil nulo", R"({"perfil":null})", std::nullopt, kTextoCuentaNoVerificada},
      {"saldo fraccionario", R"({"perfil":{"creditos":1.5}})", std::nullopt, kTextoCuentaNoVerificada},
      {"clave y alias", R"({"perfil":{"umbralBajo":1,"umbral_bajo":2}})", std::nullopt, kTextoCuentaNoVerificada},
      {"no es JSON", "<html>", std::nullopt, "Respuesta del servidor ilegible: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    responder("/api/cantarel/verificar", 200, c.cuerpo);
    auto r = ondal_probar(estado_, "", "token-bar", op_.o);
    if (c.perfil) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, *c.perfil);
    } else {
      ASSERT_FALSE(r);
      EXPECT_TRUE(empieza(r.error(), c.texto)) << r.error();
    }
  }
}

TEST_F(Cuenta, ProbarBaneoDeCualquierServidorBloquea) {
  // Not the registered server: no identity goes out, yet its order to block is obeyed.
  responder("/api/cantarel/verificar", 403, R"({"codigo":"EQUIPO_BANEADO"})");
  auto r = ondal_probar(estado_, "http://localhost:" + std::to_string(falsa_.puerto_http()), "token-bar", op_.o);
  // The reply carries neither an error text nor a reason. The page therefore gets the plain status
  // text, while the stored block gets a default reason.
  EXPECT_EQ(r.error(), "El servidor respondió 403.");
  EXPECT_TRUE(id_.estado->disco.baneado);
  EXPECT_EQ(id_.estado->disco.motivo, "Equipo bloqueado por el administrador");
}

// Two orders are queued and three queries made: the first brings `volume:35`, the second `next`,
// and the third an explicit null. Each order is handed over once, in the order it was queued.
TEST_F(Cuenta, EstadoTraeUnaOrdenPorConsulta) {
  estado_.ajustes.token = "token-bar";
  falsa_.control("POST", "/comandos", {{"comando", "volume:35"}, {"usuario", "bar"}});
  falsa_.control("POST", "/comandos", {{"comando", "next"}, {"usuario", "bar"}});
  std::vector<std::string> vistos;
  for (int i = 0; i < 3; ++i) {
    auto r = ondal_estado(estado_, op_.o);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->perfil.usuario, "bar");
    vistos.push_back(comun::json_escribir(*r));
  }
  EXPECT_NE(vistos[0].find(R"(},"comando":"volume:35"})"), std::string::npos) << vistos[0];
  EXPECT_TRUE(empieza(vistos[0], R"({"perfil":{"usuario":"bar",)")) << vistos[0];
  EXPECT_NE(vistos[1].find(R"(,"comando":"next"})"), std::string::npos) << vistos[1];
  EXPECT_NE(vistos[2].find(R"(,"comando":null})"), std::string::npos) << vistos[2];
  EXPECT_EQ(falsa_.registro("/api/cantarel/estado").at(0)["consulta"], "token=token-bar");
}

TEST_F(Cuenta, EstadoNecesitaCuentaGuardada) {
  // The ideographic space counts as blank too. A blank token is refused before any request is
  // made, as the empty log at the end shows.
  for (const char* token : {"", " \t\u3000"}) {
    estado_.ajustes.token = token;
    EXPECT_EQ(ondal_estado(estado_, op_.o).error(), "Primero conecta tu cuenta del servidor en Ajustes.");
  }
  EXPECT_TRUE(falsa_.registro().empty());
}

// This reply is read straight from its text, so a repeated `perfil` is an error here, unlike in
// the account check. The order is optional: an array holding only the profile reads, whereas a
// login array of one is refused. Columns count from 1: in `[{},null,1]` the surplus element is the
// tenth character.
TEST_F(Cuenta, EstadoLeeElCuerpoComoSuRegistro) {
  estado_.ajustes.token = "token-bar";
  const std::string ilegible = "Respuesta del servidor ilegible: Failed to read JSON: ";
  struct Caso {
    const char* nombre;
    std::string cuerpo;
    std::string texto;  // empty: read; else the whole error
  } casos[] = {
      {"sin orden", R"({"perfil":{}})", ""},
      {"arreglo de uno", R"([{}])", ""},
      {"arreglo de dos", R"([{}, "next"])", ""},
      {"sólo la orden", R"({"comando":"next"})", ilegible + "missing field `perfil` at line 1 column 18"},
      {"clave repetida", R"({"perfil":{},"perfil":{}})", ilegible + "duplicate field `perfil` at line 1 column 22"},
      {"arreglo vacío", "[]",
       ilegible + "invalid length 0, expected struct RespuestaEstado with 2 elements at line 1 column 2"},
      {"tercer elemento", R"([{},null,1])", ilegible + "trailing characters at line 1 column 10"},
      {"un texto", R"("x")", ilegible + "invalid type: string \"x\", expected struct RespuestaEstado at line 1 column 3"},
      {"orden de otro tipo", R"({"perfil":{},"comando":5})",
       ilegible + "invalid type: integer `5`, expected a string at line 1 column 24"},
      {"algo tras el valor", R"({"perfil":{}} x)", ilegible + "trailing characters at line 1 column 15"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    responder("/api/cantarel/estado", 200, c.cuerpo);
    auto r = ondal_estado(estado_, op_.o);
    if (c.texto.empty()) {
      ASSERT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.texto);
    }
  }

  // With an error status the server's own text is passed on unchanged, and the body is not read as
  // a status record.
  responder("/api/cantarel/estado", 401, R"({"error":"Sesión vencida"})");
  EXPECT_EQ(ondal_estado(estado_, op_.o).error(), "Sesión vencida");
}

}  // namespace
}  // namespace rk::ondal
