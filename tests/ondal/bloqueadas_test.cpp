/*
 * Runs ondal_desbloquear against a local HTTP server that answers 200 with whatever text the test
 * last stored. A table of replies covers good lists, absent members and malformed JSON, and the
 * requests gathered along the way are then checked together. The end covers writing a list back as
 * JSON and a blank token, which must fail without a connection.
 */
#include "ondal/bloqueadas.h"

#include <gtest/gtest.h>

#include "apoyo_ondal.h"
#include "ondal/sesion_servidor.h"
#include "support/servidor_http_prueba.h"

namespace rk::ondal {
namespace {

using prueba::Opciones;
using pruebas::PeticionRecibida;
using pruebas::ServidorHttpPrueba;

TEST(Desbloquear, EnviaIdYTokenYLeeLaLista) {
  std::string respuesta;
  // The handler captures the string by reference, so each assignment in the loop changes the next
  // reply without a new server.
  ServidorHttpPrueba s([&](const PeticionRecibida&) { return ServidorHttpPrueba::respuesta(200, respuesta); });
  comun::AjustesVivos estado;
  estado.ajustes.servidor = s.base();
  estado.ajustes.token = "tk";
  Opciones op;
  struct Caso {
    const char* respuesta;
    // An absent id reads as 0 and an absent title as empty, so {"id":4} becomes {4, ""}; unknown
    // members such as "extra" are skipped.
    std::vector<Bloqueada> lista;
    const char* error;  // prefix; null: success
  } casos[] = {
      {R"({"bloqueadas":[{"id":3,"title":"Uno"},{"title":"Sin id"},{"id":4},{"id":5,"title":"x","extra":1}]})",
       {{3, "Uno"}, {0, "Sin id"}, {4, ""}, {5, "x"}},
       nullptr},
      {"{}", {}, nullptr},
      {R"({"otro":1,"bloqueadas":[]})", {}, nullptr},
      {R"({"bloqueadas":[{"id":"5"}]})",
       {},
       "Respuesta del servidor ilegible: Failed to read JSON: invalid type: string \"5\", expected i64"},
      {R"({"bloqueadas":[{"id":1.5}]})", {}, "Respuesta del servidor ilegible: Failed to read JSON: invalid type"},
      {R"({"bloqueadas":null})", {}, "Respuesta del servidor ilegible: Failed to read JSON: invalid type: unit value"},
      {R"({"bloqueadas":[],"bloqueadas":[]})", {}, "Respuesta del servidor ilegible: Failed to read JSON: duplicate field `bloqueadas`"},
      {"<html>", {}, "Respuesta del servidor ilegible: "},
  };
  for (const auto& c : casos) {
    respuesta = c.respuesta;
    auto r = ondal_desbloquear(estado, -1, op.o);
    if (!c.error) {
      ASSERT_TRUE(r) << c.respuesta << ": " << r.error();
      EXPECT_EQ(*r, c.lista) << c.respuesta;
    } else {
      ASSERT_FALSE(r) << c.respuesta;
      EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
    }
  }
  for (const auto& q : s.recibidas()) {
    EXPECT_EQ(q.metodo, "POST");
    EXPECT_EQ(q.ruta, "/api/cantarel/desbloquear");
    EXPECT_EQ(q.cuerpo, R"({"id":-1,"token":"tk"})");
  }
  // Writing keeps both members even at their defaults, 0 and empty text.
  EXPECT_EQ(comun::json_escribir(std::vector<Bloqueada>{{3, "Uno"}, {0, ""}}),
            R"([{"id":3,"title":"Uno"},{"id":0,"title":""}])");

  estado.ajustes.token = " ";
  // Earlier calls already connected, so the count is compared with this value and not with zero.
  const int antes = s.conexiones();
  EXPECT_EQ(ondal_desbloquear(estado, 1, op.o).error(), kTextoSinCuenta);
  EXPECT_EQ(s.conexiones(), antes);
}

}  // namespace
}  // namespace rk::ondal
