#include "ondal/cliente_servidor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "apoyo_ondal.h"
#include "equipo/disco.h"
#include "support/servidor_http_prueba.h"

namespace rk::ondal {
namespace {

using prueba::Identidad;
using prueba::Opciones;
using pruebas::PeticionRecibida;
using pruebas::ServidorHttpPrueba;
using namespace std::chrono_literals;

ServidorHttpPrueba::Manejador fijo(int estado, std::string cuerpo,
                                   std::vector<std::pair<std::string, std::string>> extra = {}) {
  return [=](const PeticionRecibida&) { return ServidorHttpPrueba::respuesta(estado, cuerpo, extra); };
}

bool empieza(const std::string& texto, const std::string& prefijo) { return texto.rfind(prefijo, 0) == 0; }

// The address of a server with this handler, or of a loopback port where nothing listens.
std::string servidor_o_puerto_cerrado(std::optional<ServidorHttpPrueba>& s, const ServidorHttpPrueba::Manejador& m) {
  if (!m) return "http://127.0.0.1:" + std::to_string(pruebas::puerto_cerrado());
  s.emplace(m);
  return s->base();
}

// Each kind of reply and the sentence the command answers, with the attempts and waits it took.
TEST(ClienteServidor, TextoDeCadaFallo) {
  const std::string enorme = R"({"error":"no se ve","relleno":")" + std::string(10 * 1024 * 1024, 'r') + "\"}";
  struct Caso {
    const char* nombre;
    ServidorHttpPrueba::Manejador manejador;  // null: nothing listens
    std::string texto;
    bool es_prefijo = false;
    int conexiones = 1;
    std::vector<long> esperas = {};
    std::chrono::milliseconds tiempo_total = 10s;
  } casos[] = {
      {"conexión rechazada",
       nullptr,
       "No se pudo conectar con el servidor: conexión rechazada por 127.0.0.1:",
       true,
       0,
       {350, 700, 1050}},
      {"tiempo agotado",
       [](const PeticionRecibida&) {
         std::this_thread::sleep_for(1200ms);
         return ServidorHttpPrueba::respuesta(200, "{}");
       },
       "No se pudo conectar con el servidor: tiempo de espera agotado con 127.0.0.1:",
       true,
       3,
       {350, 700, 1050},
       250ms},
      {"cierre sin respuesta",
       [](const PeticionRecibida&) { return std::string(); },
       "No se pudo conectar con el servidor: el servidor cerró la conexión sin responder",
       true,
       3,
       {350, 700, 1050}},
      {"401 con error", fijo(401, R"({"error":"Token inválido"})"), "Token inválido"},
      {"401 sin cuerpo", fijo(401, ""), "El servidor respondió 401."},
      {"403 sin código", fijo(403, R"({"error":"Sin permiso"})"), "Sin permiso"},
      {"500 con error", fijo(500, R"({"error":"Falla interna","codigo":"X"})"), "Falla interna"},
      {"500 con error vacío", fijo(500, R"({"error":""})"), ""},
      {"500 con error no texto", fijo(500, R"({"error":5})"), "El servidor respondió 500."},
      {"500 sin error", fijo(500, R"({"mensaje":"x"})"), "El servidor respondió 500."},
      {"500 lista", fijo(500, R"(["error"])"), "El servidor respondió 500."},
      {"500 más de 10 MiB", fijo(500, enorme), "El servidor respondió 500."},
      {"500 UTF-8 inválido",
       fijo(500,
            "{\"error\":\"a\xFF"
            "b\"}"),
       "a\xEF\xBF\xBD"
       "b"},
      {"404 HTML", fijo(404, "<html><body>Not Found</body></html>", {{"Content-Type", "text/html"}}),
       "El servidor no tiene la API de RukCantarel (revisa la versión instalada)."},
      {"404 con error", fijo(404, R"({"error":"No existe la sala"})"), "No existe la sala"},
      {"200 HTML", fijo(200, "<html></html>"), "Respuesta del servidor ilegible: ", true},
      {"200 vacío", fijo(200, ""), "Respuesta del servidor ilegible: ", true},
      {"200 JSON inválido", fijo(200, R"({"a":)"), "Respuesta del servidor ilegible: ", true},
      {"200 cuerpo cortado",
       [](const PeticionRecibida&) {
         return std::string("HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\n{\"a\":");
       },
       "Respuesta del servidor ilegible: la conexión con 127.0.0.1:", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::optional<ServidorHttpPrueba> s;
    const std::string base = servidor_o_puerto_cerrado(s, c.manejador);
    Opciones op;
    op.o.tiempo_total = c.tiempo_total;
    auto r = servidor_get_json(base + "/api/cantarel/estado?token=secreto", op.o);
    ASSERT_FALSE(r);
    if (c.es_prefijo) {
      EXPECT_TRUE(empieza(r.error(), c.texto)) << r.error();
    } else {
      EXPECT_EQ(r.error(), c.texto);
    }
    EXPECT_EQ(r.error().find("secreto"), std::string::npos) << "no token in an error text";
    EXPECT_EQ(*op.esperas, c.esperas);
    if (s) {
      EXPECT_EQ(s->conexiones(), c.conexiones);
    }
  }
}

TEST(ClienteServidor, ReintentaSoloSinRespuestaYConLaMismaPeticion) {
  int llamadas = 0;
  ServidorHttpPrueba s([&](const PeticionRecibida&) {
    if (++llamadas < 3) return std::string();  // the first two attempts get no reply
    return ServidorHttpPrueba::respuesta(200, R"({"ok":true})");
  });
  Opciones op;
  auto r = servidor_post_json(s.base() + "/api/cantarel/credito", {{"usuario", "ana"}, {"clave", "x y"}}, op.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, nlohmann::json({{"ok", true}}));
  EXPECT_EQ(*op.esperas, (std::vector<long>{350, 700}));
  auto recibidas = s.recibidas();
  ASSERT_EQ(recibidas.size(), 3u);
  for (const auto& q : recibidas) EXPECT_EQ(q.cuerpo, R"({"clave":"x y","usuario":"ana"})");
}

bool termina(const std::string& texto, const std::string& final) {
  return texto.size() >= final.size() && texto.compare(texto.size() - final.size(), final.size(), final) == 0;
}

// A write that may have reached the server says its outcome is unknown; one that never left,
// and any read, do not.
TEST(ClienteServidor, UnaEscrituraSinRespuestaDiceQueNoSeSabe) {
  struct Caso {
    const char* nombre;
    ServidorHttpPrueba::Manejador manejador;  // null: nothing listens
    const char* metodo;
    Reenvio reenvio;
    bool sin_confirmar;
  } casos[] = {
      {"escritura cortada sin respuesta", [](const PeticionRecibida&) { return std::string(); }, "POST",
       Reenvio::si_nunca_salio, true},
      {"escritura con solicitud, sin respuesta tres veces", [](const PeticionRecibida&) { return std::string(); },
       "POST", Reenvio::siempre, true},
      {"escritura que nunca salió", nullptr, "POST", Reenvio::siempre, false},
      {"lectura cortada sin respuesta", [](const PeticionRecibida&) { return std::string(); }, "GET",
       Reenvio::siempre, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::optional<ServidorHttpPrueba> s;
    const std::string base = servidor_o_puerto_cerrado(s, c.manejador);
    Opciones op;
    comun::PeticionHttp p = std::string(c.metodo) == "GET"
                                ? peticion_servidor("GET", base + "/api/cantarel/estado", op.o)
                                : peticion_post_json(base + "/api/cantarel/monedas", {{"token", "t"}}, op.o);
    auto r = servidor_enviar(p, op.o, c.reenvio);
    ASSERT_FALSE(r);
    EXPECT_TRUE(empieza(r.error(), kTextoSinConexion)) << r.error();
    EXPECT_EQ(termina(r.error(), kTextoSinConfirmar), c.sin_confirmar) << r.error();
    // No reply is no verdict, whether or not the write left: it may be sent again with its id.
    EXPECT_EQ(r.fallo().sin_veredicto, std::string(c.metodo) != "GET");
  }

  // The first attempt reached the server and the next ones found it gone: still unknown.
  std::optional<ServidorHttpPrueba> s;
  s.emplace([&](const PeticionRecibida&) { return std::string(); });
  const std::string base = s->base();
  Opciones op;
  op.o.dormir = [&](std::chrono::milliseconds) { s.reset(); };
  auto r = servidor_post_json(base + "/api/cantarel/credito", {{"solicitud", "s-1"}}, op.o);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("conexión rechazada"), std::string::npos) << r.error();
  EXPECT_TRUE(termina(r.error(), kTextoSinConfirmar)) << r.error();
}

// Only a status of 400 to 499 (but 408 and 429) is the server's verdict on a write: a server
// that says to try later (408, 429, 503 with its Retry-After), fails (500), or answers a redirect
// the client does not follow (a 303 after the write was applied: the next address answers
// something else) leaves the write's outcome unknown. A read has no outcome to be unknown. A
// reply about the write from a server that did not ask to be left alone is told apart
// (contestada): the server is there, and another write need not wait for this one.
TEST(ClienteServidor, SoloUnaNegativaEsElVeredictoSobreUnaEscritura) {
  struct Caso {
    const char* nombre;
    ServidorHttpPrueba::Manejador manejador;
    const char* metodo;
    std::string texto;
    bool sin_veredicto;
    std::optional<std::chrono::seconds> reintentar_tras = std::nullopt;
    bool contestada = false;  // a reply about this write, from a server that asked for no wait
  } casos[] = {
      {"408", fijo(408, ""), "POST", "El servidor respondió 408.", true},
      {"429 con Retry-After", fijo(429, R"({"error":"Demasiadas solicitudes."})", {{"Retry-After", "5"}}), "POST",
       "Demasiadas solicitudes.", true, 5s},
      {"503 con Retry-After", fijo(503, "", {{"Retry-After", "120"}}), "POST", "El servidor respondió 503.", true, 120s},
      {"un Retry-After enorme se acota", fijo(429, "", {{"Retry-After", "99999999"}}), "POST",
       "El servidor respondió 429.", true, kMayorReintentarTras},
      {"un Retry-After con fecha no cuenta", fijo(429, "", {{"Retry-After", "Wed, 21 Oct 2099 07:28:00 GMT"}}), "POST",
       "El servidor respondió 429.", true},
      {"500", fijo(500, R"({"error":"Fallo interno."})"), "POST", "Fallo interno.", true, std::nullopt, true},
      {"502", fijo(502, ""), "POST", "El servidor respondió 502.", true, std::nullopt, true},
      {"303 tras aplicarla",
       [](const PeticionRecibida& q) {
         if (q.metodo == "POST") return ServidorHttpPrueba::respuesta(303, "", {{"Location", "/hecho"}});
         return ServidorHttpPrueba::respuesta(405, R"({"error":"Método no permitido."})");
       },
       "POST", "El servidor respondió 303.", true, std::nullopt, true},
      {"200 ilegible", fijo(200, "<html>"), "POST", "...", true, std::nullopt, true},
      {"400", fijo(400, R"({"error":"Unidades inválidas."})"), "POST", "Unidades inválidas.", false},
      {"401", fijo(401, ""), "POST", "El servidor respondió 401.", false},
      {"409", fijo(409, R"({"error":"Monedas deshabilitadas."})"), "POST", "Monedas deshabilitadas.", false},
      {"una lectura con 503", fijo(503, ""), "GET", "El servidor respondió 503.", false},
      {"una lectura con 429", fijo(429, "", {{"Retry-After", "5"}}), "GET", "El servidor respondió 429.", false, 5s},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    ServidorHttpPrueba s(c.manejador);
    Opciones op;
    auto r = std::string(c.metodo) == "GET"
                 ? servidor_get_json(s.base() + "/api/cantarel/estado", op.o)
                 : servidor_post_json(s.base() + "/api/cantarel/entrada", {{"solicitud", "s-1"}}, op.o, Reenvio::siempre);
    ASSERT_FALSE(r);
    if (c.texto == "...")
      EXPECT_TRUE(empieza(r.error(), "Respuesta del servidor ilegible: ")) << r.error();
    else
      EXPECT_EQ(r.error(), c.texto);
    EXPECT_EQ(r.fallo().sin_veredicto, c.sin_veredicto);
    EXPECT_EQ(r.fallo().reintentar_tras, c.reintentar_tras);
    EXPECT_EQ(r.fallo().contestada, c.contestada);
    // A reply of any status is never sent again, and a redirect it did not follow reaches nothing else.
    ASSERT_EQ(s.recibidas().size(), 1u);
    EXPECT_EQ(s.recibidas()[0].metodo, c.metodo);
  }
}

// What a failure is travels as its code beside its words, for the page to act on whatever the
// words say: no reply (or a request that never left), a reply the client cannot use, a device
// the server blocks; the server's own words have no code. Only the server's refusal of the
// request (a status of 400 to 499 but 408 and 429) is its verdict; a request that never left,
// whose address does not even parse, is none, and neither is its outcome unknown.
TEST(ClienteServidor, CadaFalloLlevaSuCodigoYSoloLaNegativaEsRechazo) {
  struct Caso {
    const char* nombre;
    ServidorHttpPrueba::Manejador manejador;  // null: nothing listens
    const char* metodo;
    std::string codigo;
    bool rechazo;
    bool sin_veredicto = false;
    std::string ruta = "/api/cantarel/entrada";
  } casos[] = {
      {"nadie escucha", nullptr, "GET", kCodigoSinConexion, false},
      {"nadie escucha una escritura", nullptr, "POST", kCodigoSinConexion, false, true},
      {"una dirección que no se puede leer", fijo(200, "{}"), "POST", kCodigoSinConexion, false, false,
       "\\/api/cantarel/entrada"},
      {"401 sin texto", fijo(401, ""), "POST", kCodigoRespuestaInesperada, true},
      {"404 sin la API", fijo(404, "<html></html>"), "GET", kCodigoRespuestaInesperada, true},
      {"409 con su texto", fijo(409, R"({"error":"Monedas deshabilitadas."})"), "POST", "", true},
      {"403 que bloquea el equipo", fijo(403, R"({"codigo":"EQUIPO_BANEADO","error":"Adeudo."})"), "POST",
       kCodigoEquipoBloqueado, true},
      {"403 que bloquea sin texto", fijo(403, R"({"codigo":"EQUIPO_BANEADO"})"), "GET", kCodigoEquipoBloqueado, true},
      {"408", fijo(408, ""), "POST", kCodigoRespuestaInesperada, false, true},
      {"429 con su texto", fijo(429, R"({"error":"Demasiadas."})"), "POST", "", false, true},
      {"500 sin texto", fijo(500, ""), "POST", kCodigoRespuestaInesperada, false, true},
      {"500 con su texto", fijo(500, R"({"error":"Falla interna."})"), "POST", "", false, true},
      {"200 ilegible", fijo(200, "<html>"), "POST", kCodigoRespuestaInesperada, false, true},
      {"200 ilegible de una lectura", fijo(200, "<html>"), "GET", kCodigoRespuestaInesperada, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::optional<ServidorHttpPrueba> s;
    const std::string url = servidor_o_puerto_cerrado(s, c.manejador) + c.ruta;
    Opciones op;
    auto r = std::string(c.metodo) == "GET" ? servidor_get_json(url, op.o)
                                            : servidor_post_json(url, {{"solicitud", "s-1"}}, op.o, Reenvio::nunca);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.fallo().codigo, c.codigo) << r.error();
    EXPECT_EQ(r.fallo().rechazo, c.rechazo) << r.error();
    EXPECT_EQ(r.fallo().sin_veredicto, c.sin_veredicto) << r.error();
    if (s && c.ruta.front() != '/') {
      EXPECT_EQ(s->conexiones(), 0) << "an address that does not parse reaches no server";
    }
  }
}

// A write that the server sends to another origin (another port, another name of the same
// host, the same host and port over https, as a server that moved to https answers) goes out
// once and reaches nothing else: its body holds the token. The server did not apply it there
// and said where it goes instead, so it is no verdict (the write is kept and sent again with
// its id), and the text names the address for the operator to put in the settings. A read
// that the address rule refuses on the way says the same, and has no outcome to be unknown.
TEST(ClienteServidor, UnaRedireccionAOtroOrigenNoEsVeredicto) {
  ServidorHttpPrueba otro(fijo(200, R"({"ok":true})"));
  struct Caso {
    const char* nombre;
    long estado;
    std::function<std::string(int puerto)> lugar;  // the Location, from the origin's port
    std::string destino;                           // as the text names it; "{}": the origin's port
  } casos[] = {
      {"307 a otro puerto", 307, [&](int) { return otro.base() + "/api/cantarel/entrada"; },
       "http://127.0.0.1:" + std::to_string(otro.puerto())},
      {"308 a otro puerto", 308, [&](int) { return otro.base() + "/api/cantarel/entrada"; },
       "http://127.0.0.1:" + std::to_string(otro.puerto())},
      {"307 a otro nombre del mismo servidor", 307,
       [](int p) { return "http://localhost:" + std::to_string(p) + "/api/cantarel/entrada"; }, "http://localhost:{}"},
      {"308 a otro nombre del mismo servidor", 308,
       [](int p) { return "http://localhost:" + std::to_string(p) + "/api/cantarel/entrada"; }, "http://localhost:{}"},
      {"307 a https en el mismo puerto", 307,
       [](int p) { return "https://127.0.0.1:" + std::to_string(p) + "/api/cantarel/entrada"; }, "https://127.0.0.1:{}"},
      {"308 a https en el mismo puerto", 308,
       [](int p) { return "https://127.0.0.1:" + std::to_string(p) + "/api/cantarel/entrada"; }, "https://127.0.0.1:{}"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    int puerto = 0;
    ServidorHttpPrueba s([&](const PeticionRecibida&) {
      return ServidorHttpPrueba::respuesta(static_cast<int>(c.estado), "", {{"Location", c.lugar(puerto)}});
    });
    puerto = s.puerto();
    std::string destino = c.destino;
    if (auto n = destino.find("{}"); n != std::string::npos) destino.replace(n, 2, std::to_string(puerto));
    Opciones op;
    auto r = servidor_post_json(s.base() + "/api/cantarel/entrada", {{"solicitud", "s-1"}, {"token", "secreto"}}, op.o,
                                Reenvio::nunca);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), texto_otra_direccion(destino));
    EXPECT_TRUE(r.fallo().sin_veredicto);
    EXPECT_TRUE(r.fallo().contestada) << "the server is there";
    EXPECT_EQ(s.recibidas().size(), 1u);
    EXPECT_EQ(s.conexiones(), 1) << "nothing more on the origin's port, over https either";
    EXPECT_TRUE(op.esperas->empty());
  }
  EXPECT_EQ(otro.conexiones(), 0);
  EXPECT_EQ(texto_otra_direccion("https://127.0.0.1:8765"),
            "El servidor manda la rockola a otra dirección (https://127.0.0.1:8765): si el servidor se mudó ahí, "
            "corrige su dirección en Ajustes.");

  ServidorHttpPrueba lectura(fijo(302, "", {{"Location", "http://ondal.invalid:8080/api/cantarel/estado"}}));
  Opciones op;
  auto r = servidor_get_json(lectura.base() + "/api/cantarel/estado", op.o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), texto_otra_direccion("http://ondal.invalid:8080"));
  EXPECT_FALSE(r.fallo().sin_veredicto);
}

TEST(ClienteServidor, EsperasReales) {
  // Accepts and closes at once: three failed attempts and 2.1 s of waiting in all.
  ServidorHttpPrueba s([](const PeticionRecibida&) { return std::string(); });
  const auto inicio = std::chrono::steady_clock::now();
  OpcionesCliente o;
  o.equipo = [] { return std::shared_ptr<equipo::EstadoEquipo>(); };
  auto r = servidor_get_json(s.base() + "/api/cantarel/estado", o);
  const auto duracion = std::chrono::steady_clock::now() - inicio;
  ASSERT_FALSE(r);
  EXPECT_TRUE(empieza(r.error(), kTextoSinConexion)) << r.error();
  EXPECT_EQ(s.conexiones(), 3);
  EXPECT_GE(duracion, 2100ms);
}

TEST(ClienteServidor, PeticionConAgenteCabecerasYCuerpoOrdenado) {
  ServidorHttpPrueba s(fijo(200, R"({"z":1,"a":{"y":2,"b":[true,null]}})"));
  Opciones op;
  nlohmann::json cuerpo = {{"usuario", "ñu"}, {"clave", "c"}, {"b", {{"z", 1}, {"a", {1.5, "x"}}}}, {"n", -3}};
  auto r = servidor_post_json(s.base() + "/api/cantarel/entrar", cuerpo, op.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["a"]["b"], nlohmann::json::array({true, nullptr}));
  auto q = s.recibidas().at(0);
  EXPECT_EQ(q.metodo, "POST");
  EXPECT_EQ(q.ruta, "/api/cantarel/entrar");
  EXPECT_EQ(q.cuerpo, R"({"b":{"a":[1.5,"x"],"z":1},"clave":"c","n":-3,"usuario":"ñu"})");
  EXPECT_EQ(q.cabecera("User-Agent"), "RukCantarel/1.1 (macOS; Linux; Windows)");
  EXPECT_EQ(q.cabecera("Accept"), "application/json");
  EXPECT_EQ(q.cabecera("Content-Type"), "application/json");
  EXPECT_EQ(q.cabecera("Accept-Encoding"), "gzip");

  ASSERT_TRUE(servidor_get_json(s.base() + "/api/cantarel/estado?token=%20t", op.o));
  q = s.recibidas().at(1);
  EXPECT_EQ(q.metodo, "GET");
  EXPECT_EQ(q.ruta, "/api/cantarel/estado?token=%20t");
  bool hay = true;
  q.cabecera("Content-Type", &hay);
  EXPECT_FALSE(hay);
}

TEST(ClienteServidor, IdentidadSoloAlServidorRegistradoEnCadaSalto) {
  ServidorHttpPrueba otro(fijo(200, "{}"));
  const std::string fuera = "http://localhost:" + std::to_string(otro.puerto()) + "/api/cantarel/x";
  ServidorHttpPrueba s([&](const PeticionRecibida& q) {
    if (q.ruta.rfind("/salir", 0) == 0) return ServidorHttpPrueba::respuesta(302, "", {{"Location", fuera}});
    if (q.ruta.rfind("/dentro", 0) == 0) return ServidorHttpPrueba::respuesta(307, "", {{"Location", "/api/fin"}});
    return ServidorHttpPrueba::respuesta(200, "{}");
  });
  Identidad id;
  id.registrar(s.base() + "/", "ses-1", "clave-1");
  Opciones op(id.estado);

  ASSERT_TRUE(servidor_get_json(s.base() + "/dentro", op.o));
  ASSERT_TRUE(servidor_get_json(s.base() + "/salir", op.o));
  auto recibidas = s.recibidas();
  ASSERT_EQ(recibidas.size(), 3u);
  for (const auto& q : recibidas) {
    EXPECT_EQ(q.cabecera("X-Ruk-Device"), "dispositivo-1") << q.ruta;
    EXPECT_EQ(q.cabecera("X-Ruk-Session"), "ses-1") << q.ruta;
    EXPECT_EQ(q.cabecera("X-Ruk-Key"), "clave-1") << q.ruta;
  }
  ASSERT_EQ(otro.recibidas().size(), 1u);
  bool hay = true;
  otro.recibidas()[0].cabecera("X-Ruk-Session", &hay);
  EXPECT_FALSE(hay) << "a redirect to another server carries no identity";

  // A value that would split the header (it came from a server) is never sent.
  id.estado->disco.clave = "clave\r\nX-Inyectada: 1";
  ASSERT_TRUE(servidor_get_json(s.base() + "/api", op.o));
  auto q = s.recibidas().back();
  q.cabecera("X-Ruk-Key", &hay);
  EXPECT_FALSE(hay);
  q.cabecera("X-Inyectada", &hay);
  EXPECT_FALSE(hay);
}

TEST(ClienteServidor, HttpPlanoSoloHaciaHostsLocalesEnCadaSalto) {
  ServidorHttpPrueba s([&](const PeticionRecibida& q) {
    if (q.ruta == "/a") return ServidorHttpPrueba::respuesta(302, "", {{"Location", "http://ondal.invalid/api"}});
    if (q.ruta == "/b") return ServidorHttpPrueba::respuesta(302, "", {{"Location", "http://010.0.0.1/api"}});
    return ServidorHttpPrueba::respuesta(302, "", {{"Location", "ftp://127.0.0.1/api"}});
  });
  // The address as the transport would have used it: libcurl reads 010 as octal.
  const std::pair<const char*, std::string> destinos[] = {
      {"/a", "http://ondal.invalid:80"}, {"/b", "http://8.0.0.1:80"}, {"/c", "ftp:"}};
  for (const auto& [ruta, destino] : destinos) {
    Opciones op;
    auto r = servidor_get_json(s.base() + ruta, op.o);
    ASSERT_FALSE(r) << ruta;
    EXPECT_EQ(r.error(), texto_otra_direccion(destino));
    EXPECT_TRUE(op.esperas->empty()) << "a refused address is not tried again: " << ruta;
  }
  EXPECT_EQ(s.conexiones(), 3);
  Opciones op;
  auto r = servidor_get_json("http://ondal.invalid/api/cantarel/estado", op.o);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("https"), std::string::npos) << r.error();
}

// A write without a request id goes again only when the failed attempt never left; reads and
// writes with an id go again on any failure before a reply.
TEST(ClienteServidor, ReenvioSoloSiNuncaSalio) {
  struct Caso {
    const char* nombre;
    ServidorHttpPrueba::Manejador manejador;  // null: nothing listens
    Reenvio reenvio;
    int conexiones;
    std::vector<long> esperas;
  } casos[] = {
      {"rechazada, siempre", nullptr, Reenvio::siempre, 0, {350, 700, 1050}},
      {"rechazada, si nunca salió", nullptr, Reenvio::si_nunca_salio, 0, {350, 700, 1050}},
      {"cierre sin respuesta, siempre", [](const PeticionRecibida&) { return std::string(); }, Reenvio::siempre, 3,
       {350, 700, 1050}},
      {"cierre sin respuesta, si nunca salió", [](const PeticionRecibida&) { return std::string(); },
       Reenvio::si_nunca_salio, 1, {}},
      {"tiempo agotado, si nunca salió",
       [](const PeticionRecibida&) {
         std::this_thread::sleep_for(1200ms);
         return ServidorHttpPrueba::respuesta(200, "{}");
       },
       Reenvio::si_nunca_salio, 1, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::optional<ServidorHttpPrueba> s;
    const std::string base = servidor_o_puerto_cerrado(s, c.manejador);
    Opciones op;
    op.o.tiempo_total = 250ms;
    auto r = servidor_post_json(base + "/api/cantarel/monedas", {{"token", "t"}}, op.o, c.reenvio);
    ASSERT_FALSE(r);
    EXPECT_TRUE(empieza(r.error(), kTextoSinConexion)) << r.error();
    EXPECT_EQ(*op.esperas, c.esperas);
    if (s) {
      EXPECT_EQ(s->conexiones(), c.conexiones);
    }
  }
}

// A ban ordered in a failure reply is stored (0600, written whole) and announced before the
// command answers its text.
TEST(ClienteServidor, ElBaneoSeGuardaYSeAnuncia) {
  struct Caso {
    const char* cuerpo;
    std::string texto;
    bool bloquea;
    std::string motivo;
  } casos[] = {
      {R"({"codigo":"EQUIPO_BANEADO","error":"Equipo dado de baja"})", "Equipo dado de baja", true,
       "Equipo dado de baja"},
      {R"({"codigo":"EQUIPO_BANEADO"})", "El servidor respondió 403.", true, kMotivoBloqueo},
      {R"({"codigo":"EQUIPO_BANEADO","error":7})", "El servidor respondió 403.", true, kMotivoBloqueo},
      {R"({"codigo":"equipo_baneado","error":"x"})", "x", false, ""},
      {R"({"codigo":["EQUIPO_BANEADO"]})", "El servidor respondió 403.", false, ""},
      {R"([{"codigo":"EQUIPO_BANEADO"}])", "El servidor respondió 403.", false, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cuerpo);
    ServidorHttpPrueba s(fijo(403, c.cuerpo));
    Identidad id;
    id.registrar(s.base(), "ses", "clave");
    Opciones op(id.estado);
    auto r = servidor_post_json(s.base() + "/api/cantarel/credito", {{"token", "t"}}, op.o);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.texto);
    EXPECT_EQ(r.fallo().codigo, c.bloquea ? kCodigoEquipoBloqueado : c.texto == "x" ? "" : kCodigoRespuestaInesperada);
    EXPECT_TRUE(op.esperas->empty());
    auto eventos = id.emitidos->copia();
    if (!c.bloquea) {
      EXPECT_TRUE(eventos.empty());
      EXPECT_FALSE(std::filesystem::exists(id.estado->ruta));
      continue;
    }
    auto guardado = equipo::disco_leer(pruebas::archivo_leer(id.estado->ruta));
    ASSERT_TRUE(guardado);
    EXPECT_TRUE(guardado->baneado);
    EXPECT_EQ(guardado->motivo, c.motivo);
    EXPECT_EQ(guardado->sesion, "ses") << "the session and key stay";
    struct stat st {};
    ASSERT_EQ(::stat(id.estado->ruta.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(id.estado->ruta.parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file left beside equipo.json";
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0].first, "equipo:bloqueado");
    EXPECT_EQ(eventos[0].second["baneado"], true);
    EXPECT_EQ(eventos[0].second["motivo"], c.motivo);
    EXPECT_EQ(eventos[0].second["id"], "dispositivo-1");
  }
  // Before the identity exists the text is the same and nothing is stored.
  ServidorHttpPrueba s(fijo(403, R"({"codigo":"EQUIPO_BANEADO","error":"Bloqueado"})"));
  Opciones sin_identidad;
  EXPECT_EQ(servidor_get_json(s.base() + "/api/cantarel/estado", sin_identidad.o).error(), "Bloqueado");
}

}  // namespace
}  // namespace rk::ondal
