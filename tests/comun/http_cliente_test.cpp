/*
 * Sends real requests with http_enviar to small servers on this machine and checks both ends: what
 * the client returned and what the server received. A result holds either a reply or a FalloHttp,
 * and many tests turn on which one comes back: a body that is cut short or goes quiet after the
 * head is still a reply, with cuerpo_leido failed. Requests start from peticion, and respuesta_de
 * unwraps the result. Where the pauses inside a reply matter, Goteo plays the server from its own
 * thread. The redirect rule is checked first as a plain decision over a table, then hop by hop
 * over sockets.
 */
#include "comun/http_cliente.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/compuerta.h"
#include "support/cuenta_falsa.h"
#include "support/red_local.h"
#include "support/servidor_http_prueba.h"

namespace rk::comun {
namespace {

using pruebas::PeticionRecibida;
using pruebas::ServidorHttpPrueba;
using namespace std::chrono_literals;

// The base request that tests then adjust. The 10 s total limit ends a request that hangs, so a
// broken client fails a test rather than blocking the run; tests about silence set tiempo_total to
// 0 and use tiempo_inactivo instead.
PeticionHttp peticion(std::string url) {
  PeticionHttp p;
  p.url = std::move(url);
  p.agente = "Prueba/1";
  p.tiempo_total = 10s;
  return p;
}

// The lambda captures by copy, so the handler owns its status, body and headers and can outlive
// the arguments. It ignores the request, so a server built on it gives the same reply however
// often it is asked.
ServidorHttpPrueba::Manejador fijo(int estado, std::string cuerpo,
                                   std::vector<std::pair<std::string, std::string>> extra = {}) {
  return [=](const PeticionRecibida&) { return ServidorHttpPrueba::respuesta(estado, cuerpo, extra); };
}

using pruebas::Compuerta;

// On a transport failure this records a test failure and returns a static empty reply, so the
// caller's next checks run and fail instead of reading a missing alternative. The reference points
// into r: a caller that passes a temporary has to copy the reply, or finish with it, within the
// same expression.
const RespuestaHttp& respuesta_de(const ResultadoHttp& r) {
  if (auto* f = std::get_if<FalloHttp>(&r)) ADD_FAILURE() << "sin respuesta: " << f->texto;
  static const RespuestaHttp vacia;
  auto* resp = std::get_if<RespuestaHttp>(&r);
  return resp ? *resp : vacia;
}

// Checks the request line and headers as the server saw them. The reply's header is looked up in
// lower case although it was sent as X-Respuesta, which pins the lookup as case-insensitive.
TEST(HttpCliente, GetLlevaAgenteCabecerasFijasYPideGzip) {
  ServidorHttpPrueba s(fijo(200, "hola", {{"X-Respuesta", "1"}}));
  PeticionHttp p = peticion(s.base() + "/a/b?c=1");
  p.cabeceras = {{"Accept", "application/json"}, {"X-Vacia", ""}};
  auto r = http_enviar(p);
  const RespuestaHttp& resp = respuesta_de(r);
  EXPECT_EQ(resp.estado, 200);
  EXPECT_EQ(resp.cuerpo, "hola");
  EXPECT_EQ(resp.cabecera("x-respuesta"), "1");
  ASSERT_EQ(s.recibidas().size(), 1u);
  const PeticionRecibida q = s.recibidas()[0];
  EXPECT_EQ(q.metodo, "GET");
  EXPECT_EQ(q.ruta, "/a/b?c=1");
  EXPECT_EQ(q.cabecera("User-Agent"), "Prueba/1");
  EXPECT_EQ(q.cabecera("Accept"), "application/json");
  EXPECT_EQ(q.cabecera("Accept-Encoding"), "gzip");
  // Starts false, so only the lookup finding the header can make the check below pass.
  bool hay = false;
  EXPECT_EQ(q.cabecera("X-Vacia", &hay), "");
  EXPECT_TRUE(hay) << "an empty value is still sent";
}

TEST(HttpCliente, PostEnviaElCuerpoEnteroSinEsperarContinuar) {
  ServidorHttpPrueba s(fijo(200, "{}"));
  PeticionHttp p = peticion(s.base() + "/p");
  p.metodo = "POST";
  p.cabeceras = {{"Content-Type", "application/json"}};
  p.cuerpo = std::string(3 * 1024 * 1024, 'x');  // large enough for libcurl to ask "Expect: 100-continue"
  auto r = http_enviar(p);
  EXPECT_EQ(respuesta_de(r).estado, 200);
  ASSERT_EQ(s.recibidas().size(), 1u);
  EXPECT_EQ(s.recibidas()[0].metodo, "POST");
  EXPECT_EQ(s.recibidas()[0].cuerpo, *p.cuerpo);
  EXPECT_EQ(s.recibidas()[0].cabecera("Content-Type"), "application/json");
  // Starts true, the opposite of what is expected: the lookup itself must write false for the
  // check to pass.
  bool hay = true;
  s.recibidas()[0].cabecera("Expect", &hay);
  EXPECT_FALSE(hay);
}

TEST(HttpCliente, GzipSeDecodificaSalvoQueElLlamadorElijaLaCodificacion) {
  // gzip of {"comprimido":true}
  static const unsigned char kGzip[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xab, 0x56, 0x4a,
                                        0xce, 0xcf, 0x2d, 0x28, 0xca, 0xcc, 0xcd, 0x4c, 0xc9, 0x57, 0xb2, 0x2a, 0x29,
                                        0x2a, 0x4d, 0xad, 0x05, 0x00, 0x89, 0x51, 0x2e, 0x16, 0x13, 0x00, 0x00, 0x00};
  // The length is given because the data contains zero bytes; built from the pointer alone, the
  // string would end at the first of them.
  const std::string gzip(reinterpret_cast<const char*>(kGzip), sizeof kGzip);
  ServidorHttpPrueba s(fijo(200, gzip, {{"Content-Encoding", "gzip"}}));

  // No Accept-Encoding from the caller: the client asks for gzip by itself and hands over the
  // decoded text.
  auto r = http_enviar(peticion(s.base() + "/"));
  EXPECT_EQ(respuesta_de(r).cuerpo, R"({"comprimido":true})");

  // A server that compresses what was asked for as identity is still read as it meant it
  // (an update package is hashed as the file, not as its gzip).
  PeticionHttp propia = peticion(s.base() + "/");
  // The caller's own Accept-Encoding takes the place of the client's. Decoding follows what the
  // reply declares, not what was asked for, and codificada() still tells that the body came
  // encoded.
  propia.cabeceras = {{"Accept-Encoding", "identity"}};
  r = http_enviar(propia);
  EXPECT_EQ(respuesta_de(r).cuerpo, R"({"comprimido":true})");
  EXPECT_TRUE(respuesta_de(r).codificada());
  EXPECT_EQ(s.recibidas().back().cabecera("Accept-Encoding"), "identity");

  // A relay that hands on the server's lengths takes the bytes as sent.
  propia.decodificar = false;
  r = http_enviar(propia);
  EXPECT_EQ(respuesta_de(r).cuerpo, gzip);
  EXPECT_EQ(s.recibidas().back().cabecera("Accept-Encoding"), "identity");

  // The head is well formed and only the decoding fails, so the result must be a reply:
  // respuesta_de would add a test failure of its own if it were a FalloHttp.
  ServidorHttpPrueba roto(fijo(200, "no es gzip", {{"Content-Encoding", "gzip"}}));
  r = http_enviar(peticion(roto.base() + "/"));
  EXPECT_FALSE(respuesta_de(r).cuerpo_leido) << "a damaged body is a reply whose body failed";
}

// No reply at all is a transport failure; any status, a reply.
TEST(HttpCliente, FalloDeTransporteDistintoDeRespuestaConEstado) {
  // One row per way a request can end. Rows leave out trailing fields and take the defaults below,
  // so a new field belongs at the end, with a default that suits the rows already there.
  struct Caso {
    const char* nombre;
    ServidorHttpPrueba::Manejador manejador;
    bool puerto_cerrado = false;
    std::chrono::milliseconds tiempo_total = 10s;
    // expected
    bool fallo = false;
    // A fragment the failure text has to contain, not the whole text, since part of it, such as
    // the closed port's number, changes from run to run.
    const char* texto = "";
    long estado = 0;
    bool fallo_cuerpo = false;
    // Nothing was sent (a write without a request id may go again); else the server may have it.
    bool nunca_salio = false;
  } casos[] = {
      {"conexión rechazada", nullptr, true, 10s, true, "conexión rechazada por 127.0.0.1:", 0, false, true},
      {"cierra sin responder", [](const PeticionRecibida&) { return std::string(); }, false, 10s, true,
       "cerró la conexión sin responder"},
      {"tiempo agotado",
       [](const PeticionRecibida&) {
         // Sleeps 1500 ms against the row's limit of 300 ms, so the client gives up well before
         // any byte of the reply is written.
         std::this_thread::sleep_for(1500ms);
         return ServidorHttpPrueba::respuesta(200, "{}");
       },
       false, 300ms, true, "tiempo de espera agotado"},
      {"cabeza inválida", [](const PeticionRecibida&) { return std::string("hola\r\n\r\n"); }, false, 10s, true, ""},
      {"500", fijo(500, R"({"error":"x"})"), false, 10s, false, "", 500},
      {"401", fijo(401, ""), false, 10s, false, "", 401},
      {"cuerpo cortado",
       [](const PeticionRecibida&) {
         // Promises 100 bytes, sends 10 and closes. The head had arrived, so this is a reply with
         // status 200 whose body failed, not a transport failure.
         return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789");
       },
       false, 10s, false, "", 200, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Optional because the refused-connection row has no handler and must have no server. When
    // there is one, it lasts for this pass of the loop only.
    std::optional<ServidorHttpPrueba> s;
    std::string base;
    if (c.puerto_cerrado) {
      base = "http://127.0.0.1:" + std::to_string(pruebas::puerto_cerrado());
    } else {
      s.emplace(c.manejador);
      base = s->base();
    }
    // The path and the query carry words that are easy to search for, so the checks below can show
    // that a failure text names neither of them.
    PeticionHttp p = peticion(base + "/ruta?token=secreto");
    p.tiempo_total = c.tiempo_total;
    auto r = http_enviar(p);
    if (c.fallo) {
      auto* f = std::get_if<FalloHttp>(&r);
      ASSERT_TRUE(f);
      EXPECT_NE(f->texto.find(c.texto), std::string::npos) << f->texto;
      EXPECT_EQ(f->texto.find("secreto"), std::string::npos) << "no query in a failure text: " << f->texto;
      EXPECT_EQ(f->texto.find("/ruta"), std::string::npos) << f->texto;
      EXPECT_EQ(f->nunca_salio, c.nunca_salio);
    } else {
      const RespuestaHttp& resp = respuesta_de(r);
      EXPECT_EQ(resp.estado, c.estado);
      EXPECT_EQ(!resp.cuerpo_leido.ok(), c.fallo_cuerpo);
    }
  }
}

// Two limits are at work: limite_error for an error status and limite_cuerpo for a success. A body
// over its limit is dropped whole, not cut to fit, while the status is kept.
TEST(HttpCliente, CuerpoMasLargoQueSuLimiteSeDescarta) {
  const std::string grande(64 * 1024, 'e');
  ServidorHttpPrueba error(fijo(500, grande));
  PeticionHttp p = peticion(error.base() + "/");
  // The body is 65536 bytes: a limit of 65536 keeps it all, and 65535 leaves cuerpo empty with
  // cuerpo_excedido set.
  p.limite_error = grande.size();
  EXPECT_EQ(respuesta_de(http_enviar(p)).cuerpo, grande) << "exactly the limit is kept";
  p.limite_error = grande.size() - 1;
  const RespuestaHttp r = respuesta_de(http_enviar(p));
  EXPECT_EQ(r.estado, 500);
  EXPECT_TRUE(r.cuerpo_excedido);
  EXPECT_TRUE(r.cuerpo.empty());

  ServidorHttpPrueba bien(fijo(200, grande));
  PeticionHttp q = peticion(bien.base() + "/");
  q.limite_error = 10;  // the error limit does not apply to a success
  EXPECT_EQ(respuesta_de(http_enviar(q)).cuerpo, grande);
  q.limite_cuerpo = 100;
  EXPECT_TRUE(respuesta_de(http_enviar(q)).cuerpo_excedido);
}

// These addresses are refused by their form, and the failure is marked as not worth retrying,
// because the same text would be refused again. The last entries but one hold a line break and a
// space, which could otherwise change the request line.
TEST(HttpCliente, SoloHttpYHttpsYNadaDeControlEnDirecciones) {
  for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/", "127.0.0.1/x",
                          "http://127.0.0.1/a\r\nX: y", "http://127.0.0.1/a b", ""}) {
    auto r = http_enviar(peticion(url));
    auto* f = std::get_if<FalloHttp>(&r);
    ASSERT_TRUE(f) << url;
    EXPECT_FALSE(f->reintentable) << url;
  }
  EXPECT_TRUE(http_direccion("HTTPS://Ondal.Example:8443/x"));
  // Parsing lowers the case of the host, so that hosts can be compared as plain text when origins
  // are matched.
  EXPECT_EQ(http_direccion("HTTPS://Ondal.Example:8443/x")->host, "ondal.example");
  // The brackets belong to the address syntax, not to the host, so they are taken off.
  EXPECT_EQ(http_direccion("http://[::1]/")->host, "::1");
  // With no port written, the scheme decides it: 443 for https.
  EXPECT_EQ(http_direccion("https://a.example/")->puerto, 443);
  EXPECT_FALSE(http_direccion("ftp://a.example/"));
}

// A line break inside a value would end the header and start another one, so such a value is
// refused outright rather than trimmed. A tab is the one control character the table accepts.
TEST(HttpCliente, CabecerasConCaracteresDeControlNoSalen) {
  struct Caso {
    const char* nombre;
    const char* valor;
    bool valida;
  } casos[] = {
      {"X-Ruk-Session", "abc", true},
      {"X-Ruk-Session", "a\tb", true},
      {"X-Ruk-Session", "", true},
      {"X-Ruk-Session", "a\r\nX-B: 1", false},
      {"X-Ruk-Session", "a\nb", false},
      {"X-Ruk-Key", "\x7f", false},
      {"X Ruk", "v", false},
      {"X:Ruk", "v", false},
      {"", "v", false},
  };
  for (const auto& c : casos) EXPECT_EQ(http_cabecera_valida(c.nombre, c.valor), c.valida) << c.nombre << c.valor;
  // The explicit length of 3 keeps the zero byte in the value; as a plain literal it would stop
  // after the first letter and be valid.
  EXPECT_FALSE(http_cabecera_valida("X", std::string("a\0b", 3)));

  ServidorHttpPrueba s(fijo(200, "{}"));
  PeticionHttp p = peticion(s.base() + "/");
  // Headers given per hop go through the same check as the fixed ones. The bad value is found
  // before connecting, which is why the server counts no connection.
  p.cabeceras_salto = [](const DireccionHttp&) { return CabecerasHttp{{"X-Ruk-Session", "s\r\nX-Inyectada: 1"}}; };
  auto r = http_enviar(p);
  auto* f = std::get_if<FalloHttp>(&r);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->reintentable);
  EXPECT_EQ(s.conexiones(), 0) << "nothing is sent";

  // A fresh request drops the per-hop callback, so the refusal that follows can only come from the
  // fixed header.
  p = peticion(s.base() + "/");
  p.cabeceras = {{"Accept", "a\nb"}};
  EXPECT_TRUE(std::holds_alternative<FalloHttp>(http_enviar(p)));
  EXPECT_EQ(s.conexiones(), 0);
}

// The environment belongs to the whole process, so the variables are removed as soon as the
// request returns and before the checks; left in place, they would be seen by later tests.
TEST(HttpCliente, NingunProxyNiSiquieraDelEntorno) {
  ServidorHttpPrueba proxy(fijo(200, "del proxy"));
  ServidorHttpPrueba s(fijo(200, "directo"));
  const std::string dir = proxy.base();
  ::setenv("http_proxy", dir.c_str(), 1);
  ::setenv("HTTP_PROXY", dir.c_str(), 1);
  ::setenv("ALL_PROXY", dir.c_str(), 1);
  auto r = http_enviar(peticion(s.base() + "/"));
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("ALL_PROXY");
  EXPECT_EQ(respuesta_de(r).cuerpo, "directo");
  EXPECT_EQ(proxy.conexiones(), 0);
}

// With al_cuerpo set, the pieces go to the callback and cuerpo in the reply stays empty. Both
// callbacks return true to go on, and al_cabeza can already read the headers when it runs.
TEST(HttpCliente, AlCabezaYAlCuerpoRecibenLaRespuestaPorPartes) {
  const std::string cuerpo(300 * 1024, 'z');
  ServidorHttpPrueba s(fijo(206, cuerpo, {{"Content-Range", "bytes 0-1/2"}}));
  PeticionHttp p = peticion(s.base() + "/");
  long visto = 0;
  std::string recibido;
  p.al_cabeza = [&](const RespuestaHttp& r) {
    visto = r.estado;
    return r.cabecera("Content-Range").has_value();
  };
  p.al_cuerpo = [&](std::string_view parte) {
    recibido += parte;
    return true;
  };
  const RespuestaHttp r = respuesta_de(http_enviar(p));
  EXPECT_EQ(visto, 206);
  EXPECT_EQ(recibido, cuerpo);
  EXPECT_TRUE(r.cuerpo.empty());

  // Refusing the first piece ends the transfer as a failure even though the head had arrived. It
  // is marked abandonado and not retryable, since the caller chose to stop.
  p.al_cuerpo = [](std::string_view) { return false; };
  auto abandonada = http_enviar(p);
  auto* f = std::get_if<FalloHttp>(&abandonada);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->abandonado);
  EXPECT_FALSE(f->reintentable);
}

// An exception in a callback (a full buffer, memory running out) stops the transfer and
// leaves http_enviar as it came, never unwinding through libcurl's C frames; the next
// request on the same thread works.
TEST(HttpCliente, UnaExcepcionDeUnaLlamadaNoCruzaLibcurl) {
  ServidorHttpPrueba s(fijo(200, std::string(300 * 1024, 'z')));
  struct Caso {
    const char* nombre;
    bool en_cabeza;
  } casos[] = {{"al_cabeza", true}, {"al_cuerpo", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    PeticionHttp p = peticion(s.base() + "/");
    // Counts the calls to al_cuerpo. The 300 KiB body has to arrive in more than one piece for the
    // throw on the second call to happen, and a third call after the throw would leave 3 here.
    int piezas = 0;
    if (c.en_cabeza) {
      p.al_cabeza = [](const RespuestaHttp&) -> bool { throw std::length_error("cabeza"); };
    } else {
      p.al_cuerpo = [&](std::string_view) -> bool {
        if (++piezas == 2) throw std::bad_alloc();
        return true;
      };
    }
    if (c.en_cabeza) {
      EXPECT_THROW(http_enviar(p), std::length_error);
    } else {
      EXPECT_THROW(http_enviar(p), std::bad_alloc);
      EXPECT_EQ(piezas, 2) << "no piece after the throw";
    }
    // A plain request on the same thread, without callbacks: the full 307200 bytes show that the
    // stopped transfer left nothing behind that spoils the next one.
    EXPECT_EQ(respuesta_de(http_enviar(peticion(s.base() + "/"))).cuerpo.size(), 300u * 1024);
  }
}

// A streamed media request: the redirect is the reply, no limit on the whole request, but a
// reply that stops moving is abandoned; pieces never exceed the asked size.
TEST(HttpCliente, SinRedireccionesSinLimiteTotalYConInactividad) {
  ServidorHttpPrueba redirige(fijo(302, "", {{"Location", "/otra"}}));
  PeticionHttp p = peticion(redirige.base() + "/");
  // With redirects off, the 302 is handed to the caller like any other reply: al_cabeza sees it,
  // and Location can be read from the result.
  p.seguir_redirecciones = false;
  long visto = 0;
  p.al_cabeza = [&](const RespuestaHttp& r) {
    visto = r.estado;
    return true;
  };
  const RespuestaHttp r = respuesta_de(http_enviar(p));
  EXPECT_EQ(r.estado, 302);
  EXPECT_EQ(visto, 302);
  EXPECT_EQ(r.cabecera("Location"), "/otra");
  EXPECT_EQ(redirige.conexiones(), 1);

  // Dribbles for longer than a whole-request limit would allow, but never goes quiet.
  ServidorHttpPrueba goteo([](const PeticionRecibida& q) {
    // The wait comes before the first byte. At 1200 ms it stays under the 5 s of silence allowed
    // to the first request; at 4000 ms it goes past the 1 s allowed to the second.
    std::this_thread::sleep_for(q.ruta == "/callada" ? 4000ms : 1200ms);
    return ServidorHttpPrueba::respuesta(200, std::string(200 * 1024, 'g'));
  });
  PeticionHttp lenta = peticion(goteo.base() + "/");
  lenta.tiempo_total = 0ms;
  lenta.tiempo_inactivo = 5s;
  // Upper bound for one call to al_cuerpo. The 204800-byte body therefore needs at least 13 calls,
  // since 12 pieces of 16384 carry only 196608.
  lenta.pieza_maxima = 16384;
  std::size_t mayor = 0, total = 0;
  lenta.al_cuerpo = [&](std::string_view parte) {
    mayor = std::max(mayor, parte.size());
    total += parte.size();
    return true;
  };
  respuesta_de(http_enviar(lenta));
  EXPECT_EQ(total, 200u * 1024);
  EXPECT_LE(mayor, 16384u);

  lenta.url = goteo.base() + "/callada";
  lenta.tiempo_inactivo = 1s;
  auto callada = http_enviar(lenta);
  // The silence falls before the head, so there is no reply to return, and the result is a failure
  // that may be tried again.
  auto* f = std::get_if<FalloHttp>(&callada);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->reintentable);
}

// One connection answered with a head, then the body in pieces, each after its pause, and
// then the connection held open for `despues` before it closes.
class Goteo {
 public:
  struct Pieza {
    std::chrono::milliseconds antes;
    std::string bytes;
  };
  // The listening socket is open before the thread starts, so base() can be used as soon as the
  // constructor returns. The head and the pieces are moved into the lambda, so the thread does not
  // depend on the caller's arguments.
  Goteo(std::string cabeza, std::vector<Pieza> piezas, std::chrono::milliseconds despues)
      : escucha_(pruebas::escuchar_local(puerto_)) {
    hilo_ = std::thread([this, cabeza = std::move(cabeza), piezas = std::move(piezas), despues] {
      struct pollfd p = {escucha_.fd(), POLLIN, 0};
      // Waits in steps of 100 ms rather than blocking in accept, so that a test that never
      // connects can still end: the destructor's flag is seen at the next step.
      while (!parar_ && ::poll(&p, 1, 100) <= 0) {
      }
      if (parar_) return;
      comun::Descriptor c(::accept4(escucha_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
      std::string pedido;
      char b[4096];
      // Reads up to the blank line that ends the request's head before answering. If the client
      // closes first, the thread ends without sending anything.
      while (pedido.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c.fd(), b, sizeof b, 0);
        if (n <= 0) return;
        pedido.append(b, static_cast<std::size_t>(n));
      }
      // MSG_NOSIGNAL matters because the client may have dropped the connection already, as the
      // inactivity test expects; without it the write could raise SIGPIPE and end the whole test
      // program. The result of send is ignored for the same reason.
      auto enviar = [&](const std::string& t) { (void)!::send(c.fd(), t.data(), t.size(), MSG_NOSIGNAL); };
      enviar(cabeza);
      for (const auto& pieza : piezas) {
        if (!dormir(pieza.antes)) return;
        enviar(pieza.bytes);
      }
      // Keeps the connection open and silent; it closes when the descriptor goes out of scope at
      // the end of the lambda.
      dormir(despues);
    });
  }
  ~Goteo() {
    // The flag goes first: a join without it would sit through the rest of the pauses, up to 15 s
    // in the test that holds its connection open.
    parar_ = true;
    hilo_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto_); }

 private:
  // False when the test is over.
  bool dormir(std::chrono::milliseconds t) {
    // Sleeps in steps of 10 ms against a steady clock, so the destructor is not kept waiting for a
    // long pause and a change of the system time does not alter it.
    for (auto fin = std::chrono::steady_clock::now() + t; std::chrono::steady_clock::now() < fin;) {
      if (parar_) return false;
      std::this_thread::sleep_for(10ms);
    }
    return !parar_;
  }
  // Has to stay declared before escucha_. Members are initialised in this order, and
  // escuchar_local writes the port here; the other way round, the 0 would overwrite it.
  std::uint16_t puerto_ = 0;
  comun::Descriptor escucha_;
  // Written by the thread that destroys the object and read by hilo_, hence atomic.
  std::atomic<bool> parar_{false};
  std::thread hilo_;
};

// largo is the length promised, which need not match what is sent: promising more than the pieces
// hold keeps the client waiting for the rest.
std::string cabeza_de(std::size_t largo) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(largo) + "\r\nConnection: close\r\n\r\n";
}

// The read limit is silence, not a rate: a sender that never goes quiet for the whole limit
// is waited for however slow it is, and one that stops is dropped that long after its last
// byte, whatever it sent before.
TEST(HttpCliente, InactividadEsSilencioNoLentitud) {
  using Reloj = std::chrono::steady_clock;
  {
    // One byte every 1.5 s against a 2 s limit: under one byte a second, never silent.
    Goteo goteo(cabeza_de(4), {{0ms, "a"}, {1500ms, "b"}, {1500ms, "c"}, {1500ms, "d"}}, 0ms);
    PeticionHttp p = peticion(goteo.base() + "/");
    // The total limit is off, so only silence can end this request. The body takes 4.5 s, more
    // than twice the 2 s limit, and still arrives whole because no single gap goes over 1.5 s.
    p.tiempo_total = 0ms;
    p.tiempo_inactivo = 2s;
    const RespuestaHttp r = respuesta_de(http_enviar(p));
    EXPECT_TRUE(r.cuerpo_leido) << r.cuerpo_leido.error();
    EXPECT_EQ(r.cuerpo, "abcd");
  }
  {
    // 30,000 bytes at once, then nothing on a connection left open.
    Goteo goteo(cabeza_de(60000), {{0ms, std::string(30000, 'x')}}, 15s);
    // Half of the promised 60000 bytes never come. The server holds on for 15 s, far beyond the 5
    // s bound below, so the end has to come from the client's limit and not from the connection
    // closing.
    PeticionHttp p = peticion(goteo.base() + "/");
    p.tiempo_total = 0ms;
    p.tiempo_inactivo = 2s;
    const auto inicio = Reloj::now();
    auto r = http_enviar(p);
    const auto duro = Reloj::now() - inicio;
    const RespuestaHttp& resp = respuesta_de(r);
    EXPECT_FALSE(resp.cuerpo_leido);
    EXPECT_NE(resp.cuerpo_leido.error().find("tiempo de espera agotado"), std::string::npos) << resp.cuerpo_leido.error();
    // What came before the silence is kept in the reply, next to the error in cuerpo_leido.
    EXPECT_EQ(resp.cuerpo.size(), 30000u);
    EXPECT_GE(duro, 2s);
    EXPECT_LT(duro, 5s) << "dropped at the limit after the last byte, not much later";
  }
}

// A caller that gives up (the page it copies to went away) stops a request still waiting
// for its head, without waiting for the inactivity limit; a throw there stops it too.
TEST(HttpCliente, SeguirFalsoAbandonaMientrasEsperaLaCabeza) {
  // Holds the handlers back until the end of the test, so no head is sent while the cases run. It
  // is declared before the server, whose handler refers to it, and so is destroyed after it.
  Compuerta libre;
  ServidorHttpPrueba callado([&](const PeticionRecibida&) {
    libre.esperar();
    return ServidorHttpPrueba::respuesta(200, "tarde");
  });
  struct Caso {
    const char* nombre;
    bool lanza;
  } casos[] = {{"false", false}, {"throw", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    PeticionHttp p = peticion(callado.base() + "/");
    p.tiempo_total = 0ms;
    p.tiempo_inactivo = 60s;
    // Changed by the test's thread while the callback reads it on the thread that runs
    // http_enviar.
    std::atomic<bool> seguir{true};
    p.seguir = [&] {
      if (!seguir) {
        if (c.lanza) throw std::runtime_error("cortada");
        return false;
      }
      return true;
    };
    // launch::async gives the request a thread of its own; a deferred launch would not start it
    // until get(). An exception thrown in seguir travels through the future and comes out of
    // get().
    auto envio = std::async(std::launch::async, [&] { return http_enviar(p); });
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(envio.wait_for(0s), std::future_status::timeout) << "still waiting for the head";
    seguir = false;
    // The 20 s are a generous bound that stays well under the 60 s of inactivity, so being ready
    // in time shows that seguir ended the wait and not the limit.
    ASSERT_EQ(envio.wait_for(20s), std::future_status::ready) << "it kept waiting";
    if (c.lanza) {
      EXPECT_THROW(envio.get(), std::runtime_error);
    } else {
      auto r = envio.get();
      auto* f = std::get_if<FalloHttp>(&r);
      ASSERT_TRUE(f);
      EXPECT_TRUE(f->abandonado);
      EXPECT_FALSE(f->reintentable);
    }
  }
  // Lets the handlers that are still blocked return, so that the server can finish when it is
  // destroyed.
  libre.abrir();
}

// ---- redirects ----

DireccionHttp dir(const char* esquema, const char* host, std::uint16_t puerto) {
  // The url leaves the port out, so in a failure label the row for port 8443 reads like one for
  // 443. The port is given to the rule in its own field.
  return {std::string(esquema) + "://" + host + "/", esquema, host, puerto};
}

// The rule by rows: https never falls back to http, not even towards loopback, and other schemes
// are refused. After 301, 302 or 303 a POST goes on as GET without its body, while HEAD stays
// HEAD. 307 and 308 keep method and body, but a body may only go to the same scheme, host and
// port: from https on 443 to 8443 on the same host it is refused.
TEST(HttpRedireccion, ReglaDeCadaSalto) {
  struct Caso {
    DireccionHttp desde, hacia;
    long estado;
    const char* metodo;
    bool con_cuerpo;
    bool rechazada;
    const char* metodo_siguiente;
    bool cuerpo_siguiente;
  } casos[] = {
      {dir("https", "a", 443), dir("http", "a", 80), 302, "GET", false, true, "", false},
      {dir("https", "a", 443), dir("http", "127.0.0.1", 80), 307, "GET", false, true, "", false},
      {dir("http", "a", 80), dir("https", "a", 443), 301, "GET", false, false, "GET", false},
      {dir("http", "a", 80), dir("ftp", "a", 21), 302, "GET", false, true, "", false},
      {dir("https", "a", 443), dir("https", "b", 443), 302, "GET", false, false, "GET", false},
      {dir("https", "a", 443), dir("https", "b", 443), 302, "POST", true, false, "GET", false},
      {dir("https", "a", 443), dir("https", "b", 443), 301, "POST", true, false, "GET", false},
      {dir("https", "a", 443), dir("https", "b", 443), 303, "POST", true, false, "GET", false},
      {dir("https", "a", 443), dir("https", "a", 443), 303, "HEAD", false, false, "HEAD", false},
      {dir("https", "a", 443), dir("https", "a", 443), 307, "POST", true, false, "POST", true},
      {dir("https", "a", 443), dir("https", "a", 443), 308, "POST", true, false, "POST", true},
      {dir("https", "a", 443), dir("https", "b", 443), 307, "POST", true, true, "", false},
      {dir("https", "a", 443), dir("https", "a", 8443), 308, "POST", true, true, "", false},
      {dir("http", "a", 80), dir("https", "a", 443), 307, "POST", true, true, "", false},
      {dir("https", "a", 443), dir("https", "b", 443), 307, "GET", false, false, "GET", false},
  };
  for (const auto& c : casos) {
    auto d = http_redireccion_decidir(c.desde, c.hacia, c.estado, c.metodo, c.con_cuerpo);
    std::string donde = c.desde.url + " -> " + c.hacia.url + " " + std::to_string(c.estado) + " " + c.metodo;
    EXPECT_EQ(!d.ok(), c.rechazada) << donde;
    // The second condition guards the reads below: if a row expected to pass is refused, the check
    // above has already failed and there is no decision to look into.
    if (!c.rechazada && d) {
      EXPECT_EQ(d->metodo, c.metodo_siguiente) << donde;
      EXPECT_EQ(d->con_cuerpo, c.cuerpo_siguiente) << donde;
    }
  }
}

TEST(HttpRedireccion, CadaSaltoPideSusCabecerasYPasaLaRegla) {
  ServidorHttpPrueba destino(fijo(200, "fin"));
  const std::string otro = "http://localhost:" + std::to_string(destino.puerto()) + "/fin";
  // Two hops: /inicio leads to a relative address on this server, and any other path leads to the
  // second origin. The 301 carries a body to show that the text of a redirect does not end up in
  // the final reply.
  ServidorHttpPrueba origen([&](const PeticionRecibida& q) {
    if (q.ruta == "/inicio") return ServidorHttpPrueba::respuesta(302, "", {{"Location", "/medio?x=1"}});
    return ServidorHttpPrueba::respuesta(301, "cuerpo que no se lee", {{"Location", otro}});
  });
  std::vector<std::string> vistas;
  PeticionHttp p = peticion(origen.base() + "/inicio");
  p.cabeceras = {{"Accept", "application/json"}};
  const std::uint16_t puerto_origen = origen.puerto();
  // Asked again for each hop with that hop's address, so the choice of who gets the private header
  // is made here by host and port. Sending d.url as the value lets the checks see which hop the
  // header was made for.
  p.cabeceras_salto = [&](const DireccionHttp& d) {
    if (d.host == "127.0.0.1" && d.puerto == puerto_origen) return CabecerasHttp{{"X-Privada", d.url}};
    return CabecerasHttp{};
  };
  // Records the addresses it is asked about. The first one is included, not just the redirects, so
  // three are expected, in the order visited.
  p.direccion_permitida = [&](const DireccionHttp& d) -> Resultado<void> {
    vistas.push_back(d.url);
    return {};
  };
  const RespuestaHttp r = respuesta_de(http_enviar(p));
  EXPECT_EQ(r.cuerpo, "fin");
  EXPECT_EQ(r.url, otro);
  EXPECT_EQ(vistas, (std::vector<std::string>{origen.base() + "/inicio", origen.base() + "/medio?x=1", otro}));
  auto o = origen.recibidas();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].cabecera("X-Privada"), origen.base() + "/inicio");
  EXPECT_EQ(o[1].cabecera("X-Privada"), origen.base() + "/medio?x=1") << "same origin: asked again, given again";
  auto d = destino.recibidas();
  ASSERT_EQ(d.size(), 1u);
  bool hay = true;
  d[0].cabecera("X-Privada", &hay);
  EXPECT_FALSE(hay) << "another origin never gets the private headers";
  EXPECT_EQ(d[0].cabecera("Accept"), "application/json");
}

TEST(HttpRedireccion, ElCuerpoNoViajaAOtroOrigen) {
  ServidorHttpPrueba destino(fijo(200, "{}"));
  const std::string otro = "http://localhost:" + std::to_string(destino.puerto()) + "/fin";
  // Three routes: /mismo sends a 307 within this origin, /ver a 302 to the other origin, and the
  // remaining paths a 307 to the other origin, which is the case that has to be refused.
  ServidorHttpPrueba origen([&](const PeticionRecibida& q) {
    if (q.ruta == "/mismo") return ServidorHttpPrueba::respuesta(307, "", {{"Location", "/final"}});
    if (q.ruta == "/final") return ServidorHttpPrueba::respuesta(200, "ok");
    if (q.ruta == "/ver") return ServidorHttpPrueba::respuesta(302, "", {{"Location", otro}});
    return ServidorHttpPrueba::respuesta(307, "", {{"Location", otro}});
  });
  PeticionHttp p = peticion(origen.base() + "/otro");
  p.metodo = "POST";
  p.cuerpo = R"({"token":"t"})";
  p.cabeceras = {{"Content-Type", "application/json"}};
  auto r = http_enviar(p);
  auto* f = std::get_if<FalloHttp>(&r);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->reintentable);
  // The refusal comes before connecting, so the other origin sees neither the body nor a
  // connection.
  EXPECT_EQ(destino.conexiones(), 0);

  p.url = origen.base() + "/mismo";
  EXPECT_EQ(respuesta_de(http_enviar(p)).cuerpo, "ok");
  auto o = origen.recibidas();
  ASSERT_EQ(o.back().ruta, "/final");
  EXPECT_EQ(o.back().metodo, "POST");
  // A 307 within the origin repeats the POST with the same bytes; compare the 302 below, which
  // loses them.
  EXPECT_EQ(o.back().cuerpo, *p.cuerpo);

  p.url = origen.base() + "/ver";  // 302: continues as GET without body or its type
  EXPECT_EQ(respuesta_de(http_enviar(p)).estado, 200);
  auto d = destino.recibidas();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].metodo, "GET");
  EXPECT_TRUE(d[0].cuerpo.empty());
  bool hay = true;
  d[0].cabecera("Content-Type", &hay);
  EXPECT_FALSE(hay);
}

TEST(HttpRedireccion, LimitesYDestinosRechazados) {
  // Each reply adds a letter to the path, so no address comes up twice: /x, /xx, /xxx and so on.
  // Only a count of hops can stop it, not a memory of addresses already seen.
  ServidorHttpPrueba bucle([](const PeticionRecibida& q) {
    return ServidorHttpPrueba::respuesta(302, "", {{"Location", q.ruta + "x"}});
  });
  auto r = http_enviar(peticion(bucle.base() + "/x"));
  ASSERT_TRUE(std::holds_alternative<FalloHttp>(r));
  EXPECT_NE(std::get<FalloHttp>(r).texto.find("demasiadas redirecciones"), std::string::npos);
  EXPECT_EQ(bucle.conexiones(), 6) << "the first address and five redirects";

  ServidorHttpPrueba vetado(fijo(200, "{}"));
  struct Caso {
    std::string destino;
    bool rechazado;  // a target refused, rather than an address that cannot be read
  } casos[] = {{"http://localhost:" + std::to_string(vetado.puerto()) + "/", true},
               {"ftp://127.0.0.1/x", true},
               {"file:///etc/passwd", true},
               {"http://exa mple/", false}};
  for (const auto& [destino, rechazado] : casos) {
    ServidorHttpPrueba origen([&](const PeticionRecibida&) {
      return ServidorHttpPrueba::respuesta(302, "", {{"Location", destino}});
    });
    PeticionHttp p = peticion(origen.base() + "/");
    p.direccion_permitida = [](const DireccionHttp& d) -> Resultado<void> {
      if (d.host == "localhost") return Fallo{"no a localhost"};
      return {};
    };
    auto res = http_enviar(p);
    auto* f = std::get_if<FalloHttp>(&res);
    ASSERT_TRUE(f) << destino;
    EXPECT_FALSE(f->reintentable) << destino;
    EXPECT_FALSE(f->nunca_salio) << "the first address had the request: " << destino;
    EXPECT_EQ(f->destino_rechazado, rechazado) << destino;
  }
  EXPECT_EQ(vetado.conexiones(), 0);

  // Refused before the first address: nothing left this machine.
  PeticionHttp p = peticion(vetado.base() + "/");
  // Refuses at the first question, so nunca_salio is true here, while in the cases above the first
  // server had already been reached.
  p.direccion_permitida = [](const DireccionHttp&) -> Resultado<void> { return Fallo{"no"}; };
  auto res = http_enviar(p);
  ASSERT_TRUE(std::holds_alternative<FalloHttp>(res));
  EXPECT_TRUE(std::get<FalloHttp>(res).nunca_salio);
  EXPECT_EQ(vetado.conexiones(), 0);
}

TEST(HttpCliente, LeerHastaGuardaElLimiteYNoLeeMas) {
  const std::string cuerpo(10000, 'b');
  ServidorHttpPrueba s(fijo(200, cuerpo));
  struct Caso {
    std::size_t limite;
    // The smaller of the limit and the 10000 bytes of the body. The rows sit on both sides of the
    // edge: 9999 cuts one byte, 10000 fits exactly, and 10001 must not wait for a byte that never
    // comes.
    std::size_t esperado;
  };
  for (const Caso& c : {Caso{1000, 1000}, Caso{9999, 9999}, Caso{10000, 10000}, Caso{10001, 10000}}) {
    PeticionHttp p = peticion(s.base() + "/");
    p.leer_hasta = c.limite;
    auto r = http_enviar(p);
    auto leido = cuerpo_leer_limitado(std::move(std::get<RespuestaHttp>(r)));
    ASSERT_TRUE(leido) << c.limite << ": " << leido.error();
    EXPECT_EQ(leido->size(), c.esperado) << c.limite;
  }
  // A body cut short is a read failure, not a short body.
  ServidorHttpPrueba cortado([](const PeticionRecibida&) {
    // Promises 5000 bytes and sends 100. The limit of 4000 lies between the two, so the body
    // breaks off before the limit is reached and the missing bytes cannot be taken for a normal
    // stop.
    return std::string("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n") + std::string(100, 'c');
  });
  PeticionHttp p = peticion(cortado.base() + "/");
  p.leer_hasta = 4000;
  auto r = http_enviar(p);
  EXPECT_FALSE(cuerpo_leer_limitado(std::move(std::get<RespuestaHttp>(r))));
}

TEST(HttpCliente, ConectarALlevaElNombreAOtroPuertoSinCambiarLaDireccion) {
  ServidorHttpPrueba s(fijo(200, "desviado"));
  // The .invalid ending is reserved and does not resolve, so a reply can only come through the
  // matching entry in conectar_a.
  PeticionHttp p = peticion("http://servicio.ejemplo.invalid/ruta?q=1");
  // Each entry reads as name, port, and then the host and port to connect to instead. The first
  // one is for another name and has to be skipped; taking it would lead to port 1.
  p.conectar_a = {"otro.invalid:80:127.0.0.1:1", "servicio.ejemplo.invalid:80:127.0.0.1:" + std::to_string(s.puerto())};
  const RespuestaHttp r = respuesta_de(http_enviar(p));
  EXPECT_EQ(r.cuerpo, "desviado");
  ASSERT_EQ(s.recibidas().size(), 1u);
  // The Host header and the path stay those of the original address; only the connection goes
  // elsewhere.
  EXPECT_EQ(s.recibidas()[0].cabecera("Host"), "servicio.ejemplo.invalid");
  EXPECT_EQ(s.recibidas()[0].ruta, "/ruta?q=1");
}

TEST(HttpRedireccion, UnDestinoRechazadoSeDistingue) {
  ServidorHttpPrueba destino(fijo(200, "{}"));
  ServidorHttpPrueba origen([&](const PeticionRecibida&) {
    return ServidorHttpPrueba::respuesta(302, "", {{"Location", "http://localhost:" + std::to_string(destino.puerto()) + "/"}});
  });
  // Shared by both halves of the test: the same refusal counts as destino_rechazado when it falls
  // on a redirect's target, and not when it falls on the address the caller gave.
  auto sin_localhost = [](const DireccionHttp& d) -> Resultado<void> {
    if (d.host == "localhost") return Fallo{"no a localhost"};
    return {};
  };
  PeticionHttp p = peticion(origen.base() + "/");
  p.direccion_permitida = sin_localhost;
  auto r = http_enviar(p);
  ASSERT_TRUE(std::holds_alternative<FalloHttp>(r));
  EXPECT_TRUE(std::get<FalloHttp>(r).destino_rechazado);
  // The text of the rule's own Fallo reaches the caller unchanged.
  EXPECT_EQ(std::get<FalloHttp>(r).texto, "no a localhost");
  EXPECT_EQ(destino.conexiones(), 0);

  // The first address refused, or a loop of redirects, is not a refused target.
  PeticionHttp q = peticion("http://localhost:" + std::to_string(destino.puerto()) + "/");
  q.direccion_permitida = sin_localhost;
  auto primera = http_enviar(q);
  ASSERT_TRUE(std::holds_alternative<FalloHttp>(primera));
  EXPECT_FALSE(std::get<FalloHttp>(primera).destino_rechazado);
  ServidorHttpPrueba bucle([](const PeticionRecibida& x) {
    return ServidorHttpPrueba::respuesta(302, "", {{"Location", x.ruta + "x"}});
  });
  auto vueltas = http_enviar(peticion(bucle.base() + "/x"));
  ASSERT_TRUE(std::holds_alternative<FalloHttp>(vueltas));
  EXPECT_FALSE(std::get<FalloHttp>(vueltas).destino_rechazado);
}

// A redirect leaves its connection open; when the server reads the next hop's POST on it and
// then closes it without answering, libcurl would send the POST again on a new connection by
// itself, and the server would act twice. A write goes out once per hop, each hop on a
// connection of its own; reads still share theirs.
TEST(HttpCliente, UnaEscrituraNoSeReenviaPorDebajoTrasUnaRedireccion) {
  pruebas::CuentaFalsa falsa;
  const std::string ruta = "/api/cantarel/monedas";
  struct Caso {
    const char* que;
    nlohmann::json segunda;  // what happens to the request after the redirect
  } casos[] = {
      {"se atiende y se corta sin respuesta", {{"aplicar_y_soltar", true}}},
      {"llega a una conexión que el servidor cierra", {{"soltar", true}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    // Clears the log for this case, so that the count of two below does not include requests from
    // the case before.
    falsa.control("DELETE", "/registro");
    // The order of the two rules matters: the first answers the first request with a 307 to the
    // same address, and the second decides what happens to the request that follows.
    falsa.control("POST", "/reglas", {{"ruta", ruta}, {"redirigir", "misma"}, {"estado", 307}});
    nlohmann::json segunda = c.segunda;
    segunda["ruta"] = ruta;
    falsa.control("POST", "/reglas", segunda);
    PeticionHttp p = peticion(falsa.base() + ruta);
    p.metodo = "POST";
    p.cabeceras = {{"Content-Type", "application/json"}};
    p.cuerpo = R"({"token":"token-bar"})";
    ResultadoHttp r = http_enviar(p);
    auto* f = std::get_if<FalloHttp>(&r);
    // The message is only built when the check fails, and f is null only when r holds a reply, so
    // the std::get in it finds what it asks for.
    ASSERT_NE(f, nullptr) << "answered " << std::get<RespuestaHttp>(r).estado;
    // The server had the request, so the caller must not treat this as a write that can simply be
    // sent again.
    EXPECT_FALSE(f->nunca_salio);
    const nlohmann::json vistas = falsa.registro(ruta);
    // One entry for the redirect and one for the dropped POST. A third would be the same write
    // sent again underneath.
    ASSERT_EQ(vistas.size(), 2u) << vistas.dump();
    EXPECT_EQ(vistas[0]["estado"], 307);
    EXPECT_EQ(vistas[1]["estado"], "soltada");
    EXPECT_EQ(vistas[1]["cuerpo"], *p.cuerpo);
    EXPECT_NE(vistas[0]["conexion"], vistas[1]["conexion"]);
  }

  // The same redirect with a GET, where a repeat does no harm: here both hops are expected on one
  // connection.
  falsa.control("DELETE", "/registro");
  falsa.control("POST", "/reglas", {{"ruta", "/api/cantarel/estado"}, {"redirigir", "misma"}, {"estado", 307}});
  ResultadoHttp r = http_enviar(peticion(falsa.base() + "/api/cantarel/estado?token=token-bar"));
  EXPECT_EQ(respuesta_de(r).estado, 200);
  const nlohmann::json vistas = falsa.registro("/api/cantarel/estado");
  ASSERT_EQ(vistas.size(), 2u);
  EXPECT_EQ(vistas[0]["conexion"], vistas[1]["conexion"]) << "a read keeps its connection";
}

}  // namespace
}  // namespace rk::comun
