/*
 * Checks how a profile is read from JSON text and written back, including the wording of each
 * refusal. Texts go through `leer`; accepted ones are then written by `escribir` and read a second
 * time, so reader and writer are held to each other. A separate test covers the nesting limit and
 * `json_leer_valor`, which takes a value that is already parsed.
 */
#include "ondal/perfil.h"

#include <gtest/gtest.h>

namespace rk::ondal {
namespace {

// What the writer gives for a default profile. Inputs that set no known field must come out as
// exactly this text, with absent optional fields written as null rather than left out.
constexpr const char* kVacioEscrito =
    R"({"usuario":"","nombre":"","rol":"","creditos":0,"monedas":false,"skin":"","mensaje":null,)"
    R"("mantenimiento":false,"umbralBajo":0,"configApp":null,"desarrollador":null,"pedidos":null})";

// Succeeds only if the profile reads and `terminar` then accepts the rest of the text, so
// leftovers after a complete value are a failure too. Either way the message comes from the same
// reader.
comun::Resultado<Perfil> leer(std::string_view texto) {
  comun::LectorJson l(texto);
  Perfil p;
  if (!perfil_leer(l, p) || !l.terminar()) return comun::Fallo{l.error()};
  return p;
}

std::string escribir(const Perfil& p) {
  comun::EscritorJson e;
  perfil_a_json(e, p);
  return e.tomar();
}

// An object matches fields by name and an array by position, and what is missing keeps its
// default. The profile has twelve fields, so a thirteenth array element is refused as trailing
// characters. A name and its alias count as one field: `umbralBajo` followed by `umbral_bajo` is a
// duplicate.
TEST(Perfil, LecturaDeCadaForma) {
  struct Caso {
    const char* texto;
    const char* escrito;  // null: the read fails
    const char* error = "";
  } casos[] = {
      {"{}", kVacioEscrito},
      {"[]", kVacioEscrito},
      {R"({"mensaje":null})", kVacioEscrito},
      {R"({"extra":{"a":[1,{"b":null}]},"Usuario":"x"})", kVacioEscrito},
      {R"( {"umbral_bajo":3,"config_app":{"b":1,"a":2}} )",
       R"({"usuario":"","nombre":"","rol":"","creditos":0,"monedas":false,"skin":"","mensaje":null,)"
       R"("mantenimiento":false,"umbralBajo":3,"configApp":{"a":2,"b":1},"desarrollador":null,"pedidos":null})"},
      {R"({"pedidos":{"url":"https://x/pedir/ab12cd","url":"https://y"},"creditos":-3,"mensaje":"Hola"})",
       R"({"usuario":"","nombre":"","rol":"","creditos":-3,"monedas":false,"skin":"","mensaje":"Hola",)"
       R"("mantenimiento":false,"umbralBajo":0,"configApp":null,"desarrollador":null,"pedidos":{"url":"https://y"}})"},
      {R"(["ana","Bar Uno","bar",5])",
       R"({"usuario":"ana","nombre":"Bar Uno","rol":"bar","creditos":5,"monedas":false,"skin":"","mensaje":null,)"
       R"("mantenimiento":false,"umbralBajo":0,"configApp":null,"desarrollador":null,"pedidos":null})"},
      {R"({"creditos":9223372036854775807,"umbralBajo":-9223372036854775808,"desarrollador":[1,"a",true]})",
       R"({"usuario":"","nombre":"","rol":"","creditos":9223372036854775807,"monedas":false,"skin":"",)"
       R"("mensaje":null,"mantenimiento":false,"umbralBajo":-9223372036854775808,"configApp":null,)"
       R"("desarrollador":[1,"a",true],"pedidos":null})"},
      // refusals
      {R"({"umbralBajo":1,"umbral_bajo":2})", nullptr, "duplicate field `umbralBajo`"},
      {R"({"configApp":null,"config_app":{}})", nullptr, "duplicate field `configApp`"},
      {R"({"usuario":"a","usuario":"b"})", nullptr, "duplicate field `usuario`"},
      {R"({"creditos":10.0})", nullptr, "invalid type: floating point `10.0`, expected i64"},
      {R"({"creditos":5e0})", nullptr, "invalid type"},
      {R"({"creditos":"10"})", nullptr, "invalid type: string \"10\", expected i64"},
      {R"({"creditos":9223372036854775808})", nullptr, "invalid value"},
      {R"({"usuario":null})", nullptr, "invalid type: unit value, expected a string"},
      {R"({"monedas":1})", nullptr, "invalid type: integer `1`, expected a boolean"},
      {R"(["a","b","c",1,false,"s",null,false,0,null,null,null,13])", nullptr, "trailing characters"},
      {R"("perfil")", nullptr, "expected struct Perfil"},
      {"5", nullptr, "expected struct Perfil"},
      {"true", nullptr, "expected struct Perfil"},
      {"null", nullptr, "expected struct Perfil"},
  };
  for (const auto& c : casos) {
    auto r = leer(c.texto);
    if (c.escrito) {
      ASSERT_TRUE(r) << c.texto << ": " << r.error();
      EXPECT_EQ(escribir(*r), c.escrito) << c.texto;
      auto otra = leer(escribir(*r));
      ASSERT_TRUE(otra);
      EXPECT_EQ(*otra, *r) << "what the writer produced reads back equal";
    } else {
      ASSERT_FALSE(r) << c.texto;
      // Only part of the message is compared; the next check asks for a position without fixing
      // the column.
      EXPECT_NE(r.error().find(c.error), std::string::npos) << c.texto << ": " << r.error();
      EXPECT_NE(r.error().find(" at line 1 column "), std::string::npos) << r.error();
    }
  }
}

TEST(Perfil, ProfundidadYValoresYaLeidos) {
  // The outer object takes one level, so 127 arrays reach 128 and pass, while 128 arrays make 129
  // and fail.
  std::string hondo = R"({"configApp":)" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_TRUE(leer(hondo));  // 128 levels with the profile's own object
  hondo = R"({"configApp":)" + std::string(128, '[') + std::string(128, ']') + "}";
  EXPECT_FALSE(leer(hondo));

  // The alias must work on this path as well: `umbral_bajo` fills `umbralBajo` with 2.
  auto v = comun::json_leer_valor<Perfil>(nlohmann::json::parse(R"({"usuario":"ana","umbral_bajo":2})"));
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->usuario, "ana");
  EXPECT_EQ(v->umbralBajo, 2);
  auto mal = comun::json_leer_valor<Perfil>(nlohmann::json::parse(R"({"creditos":1.5})"));
  ASSERT_FALSE(mal);
  EXPECT_EQ(mal.error().find(" at line"), std::string::npos) << "a parsed value has no position";
}

}  // namespace
}  // namespace rk::ondal
