// Requests for server media files: what goes out, which replies reach the caller, and the
// rule that tells a whole file from a part of one.
#include "ondal/medio_servidor.h"

#include <gtest/gtest.h>

#include <string>

#include "apoyo_ondal.h"
#include "support/cuenta_falsa.h"
#include "support/servidor_http_prueba.h"

namespace rk::ondal {
namespace {

using nlohmann::json;
using pruebas::PeticionRecibida;
using pruebas::ServidorHttpPrueba;
using prueba::Identidad;
using prueba::Opciones;

// The total has a value only when the reply is the entire file, so a caller may treat an empty
// result as "possibly a part".
TEST(RespuestaCompleta, TotalSoloCuandoLaRespuestaLlevaElArchivoEntero) {
  using O = std::optional<std::string>;
  // A 200 goes by its length. A 206 goes by its range, which must start at 0 and end one short of
  // the total: 0-99/100 gives 100, while 0-98/100 lacks a byte. The length 18446744073709551616 is
  // one more than 64 bits hold. An end of 18446744073709551615 plus one would wrap to 0 and seem
  // to match the total 0, so that must give nothing as well.
  struct Caso {
    long estado;
    O longitud, tramo;
    std::optional<std::uint64_t> total;
  } casos[] = {
      {200, "123", {}, 123},
      {200, "+5", {}, 5},
      {200, " 7 ", {}, 7},
      {200, {}, {}, {}},
      {200, "12a", {}, {}},
      {200, "-1", {}, {}},
      {200, "18446744073709551616", {}, {}},
      {206, {}, "bytes 0-99/100", 100},
      {206, "100", " bytes 0-99/100 ", 100},
      {206, {}, "bytes 1-99/100", {}},
      {206, {}, "bytes 0-98/100", {}},
      {206, {}, "bytes 0-99/*", {}},
      {206, {}, "Bytes 0-99/100", {}},
      {206, {}, "bytes 0-18446744073709551615/0", {}},
      {206, "100", {}, {}},
      {204, "10", {}, {}},
      {416, {}, "bytes */100", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.estado) + " " + c.longitud.value_or("-") + " " + c.tramo.value_or("-"));
    EXPECT_EQ(respuesta_completa(c.estado, c.longitud, c.tramo), c.total);
  }
}

// Outer blanks are trimmed and the unit may be in capitals, yet the digits are strict: "+1" is
// refused here although a length of "+5" is accepted above. A value with a line break is refused
// whole, since it would begin another header line.
TEST(RangoReenviable, SoloUnTramoDeBytesBienFormado) {
  struct Caso {
    const char* valor;
    const char* enviado;  // nullptr: nothing is sent
  } casos[] = {
      {"bytes=0-", "bytes=0-"},
      {"bytes=0-99", "bytes=0-99"},
      {"bytes=-500", "bytes=-500"},
      {"  bytes=5000000- ", "bytes=5000000-"},
      {"BYTES=1-2", "BYTES=1-2"},
      {"bytes=7-7", "bytes=7-7"},
      {"bytes=0-1,5-9", nullptr},
      {"bytes=5-3", nullptr},
      {"bytes=-", nullptr},
      {"bytes=abc", nullptr},
      {"bytes=+1-2", nullptr},
      {"bytes= 1-2", nullptr},
      {"10-20", nullptr},
      {"items=0-1", nullptr},
      {"bytes=0-1\r\nX-Otra: 1", nullptr},
      {"bytes=99999999999999999999-", nullptr},
      {"", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    auto r = rango_reenviable(c.valor);
    // A null enviado cannot be compared as text, so the refused values take the other branch.
    if (c.enviado)
      EXPECT_EQ(r, c.enviado);
    else
      EXPECT_FALSE(r);
  }
}

// A small server whose replies the test writes; the client's waits are recorded.
class MedioPedir : public ::testing::Test {
 protected:
  // Sends one request with the fixture's recording options. The token "tok en" holds a blank on
  // purpose, so the URL shows whether it was encoded.
  comun::Resultado<EntregaMedio> pedir(const std::string& base, std::string ruta = "/player/media?f=a.mp3",
                                       std::string metodo = "GET", std::optional<std::string> rango = {}) {
    // Clears the previous call's head and body, so what a test reads afterwards belongs to this
    // call. mayor_pieza_ is left alone and keeps the largest piece of the whole test.
    recibido_.clear();
    cabeza_ = {};
    ReceptorMedio r;
    r.al_cabeza = [&](const comun::RespuestaHttp& c) {
      // Keeps a copy of the head; a status still at 0 afterwards means that this callback was
      // never called.
      cabeza_ = c;
      return true;
    };
    r.al_cuerpo = [&](std::string_view p) {
      mayor_pieza_ = std::max(mayor_pieza_, p.size());
      // The view is appended as a copy, because the piece need not outlive the callback.
      recibido_ += p;
      return true;
    };
    return medio_servidor_pedir({base, "tok en", std::move(ruta), std::move(metodo), std::move(rango)}, r, op_.o);
  }

  Opciones op_;
  comun::RespuestaHttp cabeza_;
  std::string recibido_;
  std::size_t mayor_pieza_ = 0;
};

TEST_F(MedioPedir, PeticionConAgenteIdentidadSinCompresionYElRangoDeLaPagina) {
  // 200 × 1024 is 204800 bytes, so the range 0-204799/204800 in the reply covers all of it.
  const std::string cuerpo(200 * 1024, 'm');
  ServidorHttpPrueba s([&](const PeticionRecibida&) {
    return ServidorHttpPrueba::respuesta(206, cuerpo, {{"Content-Type", "audio/mpeg"},
                                                       {"Content-Range", "bytes 0-204799/204800"}});
  });
  auto r = pedir(s.base() + "/", "/player/media?f=a.mp3", "GET", "bytes=0-");
  ASSERT_TRUE(r) << r.error();
  // A 206 is complete here because its range spans the file and the body arrived to its end.
  EXPECT_TRUE(r->completa);
  EXPECT_EQ(recibido_, cuerpo);
  // The body is handed over in pieces and none may exceed the limit, which a relay can rely on
  // when sizing its buffers.
  EXPECT_LE(mayor_pieza_, kPiezaMedio);
  EXPECT_EQ(cabeza_.estado, 206);
  const auto q = s.recibidas().at(0);
  EXPECT_EQ(q.metodo, "GET");
  EXPECT_EQ(q.ruta, "/player/media?f=a.mp3&token=tok%20en") << "base trimmed of its '/', token encoded";
  EXPECT_EQ(q.cabecera("User-Agent"), "RukCantarel/1.1 (audio relay)");
  // Compression is declined, so that lengths and ranges refer to the bytes of the file itself.
  EXPECT_EQ(q.cabecera("Accept-Encoding"), "identity");
  EXPECT_EQ(q.cabecera("Range"), "bytes=0-");
  EXPECT_EQ(q.cabecera("Accept").find("json"), std::string::npos) << "a media request asks for no JSON";
  bool hay = true;

  // A Range that is not one well-formed byte range stays here: the server sends the file.
  for (const char* malo : {"bytes=0-1,5-9", "bytes=9-3", "10-20"}) {
    ASSERT_TRUE(pedir(s.base(), "/player/media?f=a.mp3", "GET", std::string(malo)));
    // The second argument reports whether the header was there at all, which an empty returned
    // text could not tell.
    s.recibidas().back().cabecera("Range", &hay);
    EXPECT_FALSE(hay) << malo;
  }
}

TEST_F(MedioPedir, QueRespuestasLleganAlLlamadorYCualesSonTexto) {
  // A 200 without a type is passed on, while HTML or JSON in a 200 or 206 is refused as not being
  // media. A 416 goes through whatever its type, since it answers the caller's own range. For
  // other failures the server's text is used if it has one, else a text naming the status.
  struct Caso {
    const char* nombre;
    std::string respuesta;
    const char* error;  // nullptr: the reply reaches the caller
  } casos[] = {
      {"200 audio", ServidorHttpPrueba::respuesta(200, "abc", {{"Content-Type", "audio/mpeg"}}), nullptr},
      {"200 sin tipo", ServidorHttpPrueba::respuesta(200, "abc"), nullptr},
      {"416 html", ServidorHttpPrueba::respuesta(416, "<p>no</p>", {{"Content-Type", "text/html"}}), nullptr},
      {"404", ServidorHttpPrueba::respuesta(404, R"({"error":"no está"})"), kTextoMedioRetirado},
      {"200 html", ServidorHttpPrueba::respuesta(200, "<html>", {{"Content-Type", "text/html; charset=utf-8"}}),
       kTextoNoMultimedia},
      {"206 json", ServidorHttpPrueba::respuesta(206, "{}", {{"Content-Type", "application/json"}}),
       kTextoNoMultimedia},
      {"302", ServidorHttpPrueba::respuesta(302, "", {{"Location", "/player/media?f=b.mp3"}}),
       kTextoSinAudioDirecto},
      {"204", ServidorHttpPrueba::respuesta(204, ""), kTextoSinAudioDirecto},
      {"401 con texto", ServidorHttpPrueba::respuesta(401, R"({"error":"Sesión no válida."})"),
       "Sesión no válida."},
      {"500 html", ServidorHttpPrueba::respuesta(500, "<html>"), "El servidor respondió 500."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A new server for each case, so its connection count starts at zero.
    ServidorHttpPrueba s([&](const PeticionRecibida&) { return c.respuesta; });
    auto r = pedir(s.base());
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      // A track that is gone has its own code: the page goes on without it, by that code alone.
      // A reply the client cannot use has the client's; the server's words have none.
      const std::string_view e = c.error;
      // The comparison is between texts and not pointers, because e is a string_view. The server's
      // own words fall through to the empty code.
      EXPECT_EQ(r.fallo().codigo, e == kTextoMedioRetirado          ? kCodigoMedioRetirado
                                  : e == "El servidor respondió 500." ? kCodigoRespuestaInesperada
                                                                      : "");
      EXPECT_EQ(cabeza_.estado, 0) << "the caller never sees a refused reply";
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_TRUE(r->completa);
    }
    EXPECT_EQ(s.conexiones(), 1) << "a redirect is not followed and a status is not retried";
    EXPECT_TRUE(op_.esperas->empty());
  }
}

TEST_F(MedioPedir, RutaOMetodoInvalidosNoSalen) {
  ServidorHttpPrueba s([](const PeticionRecibida&) { return ServidorHttpPrueba::respuesta(200, "x"); });
  // The path must begin exactly with "/player/media?", capitals included, and may hold neither a
  // fragment nor control characters, since it is put into the request as it stands and the token
  // is added to its query.
  for (std::string ruta : {std::string("/api/cantarel/estado?x=1"), std::string("/player/media"),
                           std::string("/player/media?f=a#b"), std::string("/player/media?f=a\nHost: x"),
                           std::string("/player/media?f=a\r"), std::string("/player/media?f=\x7f"),
                           std::string("/Player/media?f=a")}) {
    auto r = pedir(s.base(), ruta);
    ASSERT_FALSE(r) << ruta;
    EXPECT_EQ(r.error(), kTextoSolicitudInvalida);
  }
  // The method is matched exactly: the lower-case form is refused, and so is an empty one.
  for (const char* metodo : {"POST", "get", ""}) {
    auto r = pedir(s.base(), "/player/media?f=a", metodo);
    ASSERT_FALSE(r) << metodo;
    EXPECT_EQ(r.error(), kTextoSolicitudInvalida);
  }
  // No connection at all shows that the checks come before any network use.
  EXPECT_EQ(s.conexiones(), 0);
}

TEST_F(MedioPedir, TresIntentosConEsperasSoloAntesDeLaRespuesta) {
  // Nothing listens on this port, so each attempt fails before any reply and asking again can do
  // no harm.
  auto r = pedir("http://127.0.0.1:" + std::to_string(pruebas::puerto_cerrado()));
  ASSERT_FALSE(r);
  // Searching backwards from position 0 tests for a prefix; the cause of the failure may follow
  // the fixed text.
  EXPECT_EQ(r.error().rfind(kTextoSinConexion, 0), 0u) << r.error();
  // Each wait is 350 longer than the one before, and the waits are recorded through the options.
  EXPECT_EQ(*op_.esperas, (std::vector<long>{350, 700, 1050}));

  // A body cut after the head is no reason to ask again: part of it already went on.
  ServidorHttpPrueba corta([](const PeticionRecibida&) {
    // Promises 100 bytes, sends 4 and closes, which gives a valid head with a broken body.
    return std::string("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123");
  });
  // Drops the waits of the first half, so the final check sees only those of this request.
  op_.esperas->clear();
  auto c = pedir(corta.base());
  // Once the head has been delivered the call counts as a success, and the caller must read the
  // flags to learn that the body fell short.
  ASSERT_TRUE(c) << c.error();
  EXPECT_FALSE(c->completa);
  EXPECT_FALSE(c->cuerpo_leido);
  EXPECT_TRUE(c->cuerpo_corto) << "closed before its length";
  EXPECT_EQ(recibido_, "0123");
  EXPECT_EQ(corta.conexiones(), 1);
  EXPECT_TRUE(op_.esperas->empty());
}

TEST_F(MedioPedir, ElReceptorPuedeDetenerla) {
  ServidorHttpPrueba s([](const PeticionRecibida&) {
    return ServidorHttpPrueba::respuesta(200, std::string(300 * 1024, 'x'), {{"Content-Type", "audio/mpeg"}});
  });
  ReceptorMedio r;
  // Refuses the first piece. The head callback is left unset, which the request has to accept.
  r.al_cuerpo = [](std::string_view) { return false; };
  auto e = medio_servidor_pedir({s.base(), "t", "/player/media?f=a", "GET", {}}, r, op_.o);
  // Stopping is the receiver's choice and not a failure, so the result has a value, with detenida
  // set and completa false.
  ASSERT_TRUE(e) << e.error();
  EXPECT_TRUE(e->detenida);
  EXPECT_FALSE(e->completa);
  EXPECT_EQ(s.conexiones(), 1);
}

// The real contract: identity headers and the server's block order.
TEST(MedioPedirFalsa, IdentidadYBloqueoDelServidor) {
  pruebas::CuentaFalsa falsa;
  Identidad id;
  // Puts a registration straight into the device's record, so the headers can be checked without a
  // heartbeat first.
  id.registrar(falsa.base(), "sesion-1", "clave-1");
  Opciones op(id.estado);
  // The catalogue's paths already have the form the request accepts, query included.
  const std::string ruta = falsa.control("GET", "/catalogo")[0]["path"];
  // HEAD is accepted as well as GET, and a receiver with no callbacks will do.
  auto r = medio_servidor_pedir({falsa.base(), "token-bar", ruta, "HEAD", {}}, {}, op.o);
  ASSERT_TRUE(r) << r.error();
  const json visto = falsa.registro("/player/media")[0];
  EXPECT_EQ(visto["metodo"], "HEAD");
  EXPECT_EQ(visto["parametros"]["token"], "token-bar");
  EXPECT_EQ(visto["cabeceras"]["x-ruk-device"], "dispositivo-1");
  EXPECT_EQ(visto["cabeceras"]["x-ruk-session"], "sesion-1");
  EXPECT_EQ(visto["cabeceras"]["x-ruk-key"], "clave-1");

  falsa.control("POST", "/banear", {{"equipo_id", "dispositivo-1"}, {"motivo", "Sin pago"}});
  auto b = medio_servidor_pedir({falsa.base(), "token-bar", ruta, "GET", {}}, {}, op.o);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), "Sin pago");
  // A refused media request also marks the device as banned, so the block is known without waiting
  // for the next heartbeat.
  EXPECT_TRUE(id.estado->disco.baneado);

  // Default options carry no identity, so the ban on the device does not apply and the missing
  // file is what gets reported. The temporary lives until the call has ended.
  auto otro = medio_servidor_pedir({falsa.base(), "token-bar", "/player/media?f=no-existe", "GET", {}}, {}, Opciones().o);
  ASSERT_FALSE(otro);
  EXPECT_EQ(otro.error(), kTextoMedioRetirado);
}

}  // namespace
}  // namespace rk::ondal
