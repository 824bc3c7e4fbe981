// Server advertisements: the reply goes to the page as the server wrote it.
#include "ondal/anuncios.h"

#include <gtest/gtest.h>

#include "apoyo_ondal.h"
#include "support/cuenta_falsa.h"

namespace rk::ondal {
namespace {

using nlohmann::json;

TEST(AnunciosServidor, LaRespuestaPasaTalCualYLosFallosConSusTextos) {
  pruebas::CuentaFalsa falsa;
  prueba::Opciones op;
  // The odd entries are deliberate: "extra" is an unknown member and the second "duracion" is text
  // instead of a number, yet both must come back untouched.
  const json lista = {{"cada", 2},
                      {"anuncios", json::array({{{"url", "https://a.example/1.png"}, {"duracion", 4}, {"titulo", "Uno"},
                                                 {"extra", {{"z", 1}, {"a", 2}}}},
                                                {{"url", "http://b.example/2.png"}, {"duracion", "x"}}})}};
  falsa.control("POST", "/sembrar",
                {{"anuncios", lista}, {"cuentas", json::array({{{"usuario", "bar"}, {"token", "a b&c"}}})}});
  // The base ends in "/" here, yet the request must still be logged under the plain path. The
  // token holds a space and an ampersand, which have to travel as %20 and %26; a raw ampersand
  // would end the parameter early.
  auto r = anuncios_consultar({falsa.base() + "/", "a b&c"}, op.o);
  ASSERT_TRUE(r) << r.error();
  // nlohmann::json keeps object keys sorted, so "anuncios" comes before "cada" and "a" before "z"
  // whatever order they were sent in.
  EXPECT_EQ(r->dump(),
            R"({"anuncios":[{"duracion":4,"extra":{"a":2,"z":1},"titulo":"Uno","url":"https://a.example/1.png"},{"duracion":"x","url":"http://b.example/2.png"}],"cada":2})");
  EXPECT_EQ(falsa.registro("/api/cantarel/anuncios").at(0)["consulta"], "token=a%20b%26c");

  // Any shape passes; a body that is not JSON and a refusal give the client's texts.
  struct Caso {
    int estado;
    // A body of null is valid JSON, so it counts as a success holding a null value, not as a
    // failure.
    const char* cuerpo;
    const char* respuesta;  // null: fails with `error`
    const char* error;
  } casos[] = {
      {200, R"([1,"dos"])", R"([1,"dos"])", nullptr},
      {200, "null", "null", nullptr},
      {200, "no es json", nullptr, "Respuesta del servidor ilegible: expected ident"},
      {401, R"({"error":"Sesión no válida. Vuelve a iniciar sesión."})", nullptr,
       "Sesión no válida. Vuelve a iniciar sesión."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cuerpo);
    falsa.control("POST", "/reglas", {{"ruta", "/api/cantarel/anuncios"}, {"estado", c.estado}, {"cuerpo", c.cuerpo}});
    auto x = anuncios_consultar({falsa.base(), "token-bar"}, op.o);
    if (c.respuesta) {
      ASSERT_TRUE(x) << x.error();
      EXPECT_EQ(x->dump(), c.respuesta);
    } else {
      ASSERT_FALSE(x);
      // Finding the text at position 0 makes this a prefix check, so the parser may add details
      // after it.
      EXPECT_EQ(x.error().rfind(c.error, 0), 0u) << x.error();
    }
  }
}

}  // namespace
}  // namespace rk::ondal
