/*
 * Pins the text format of the device record in both directions. A table of inputs settles what
 * disco_leer accepts, further tests check the values it fills in, and the last one fixes the exact
 * output of disco_texto and reads it back to an equal record.
 */
#include "equipo/disco.h"

#include <gtest/gtest.h>

namespace rk::equipo {
namespace {

// The name doubles as the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
struct CasoLectura {
  const char* nombre;
  std::string texto;
  bool valido;
};
// GoogleTest finds this overload through the parameter's namespace and prints the case name
// instead of the raw bytes of the struct.
void PrintTo(const CasoLectura& c, std::ostream* os) { *os << c.nombre; }

class DiscoLectura : public ::testing::TestWithParam<CasoLectura> {};

TEST_P(DiscoLectura, AceptaSoloRegistrosBienFormados) {
  const auto& c = GetParam();
  EXPECT_EQ(disco_leer(c.texto).has_value(), c.valido) << c.texto;
}

// The array form is positional: 13 elements fill the 13 fields, a shorter array is accepted, and a
// 14th element is refused. A repeated known field is an error, but a repeated unknown key is
// tolerated. Null does not stand in for a text or for baneado.
INSTANTIATE_TEST_SUITE_P(
    Casos, DiscoLectura,
    ::testing::Values(
        CasoLectura{"objeto_vacio", "{}", true}, CasoLectura{"solo_id", R"({"id":"x"})", true},
        CasoLectura{"espacio_final", " {\"id\":\"x\"} \t\r\n", true},
        CasoLectura{"clave_ajena_cualquier_valor", R"({"otra":[1,{"a":null}],"id":"x"})", true},
        CasoLectura{"forma_arreglo", R"(["a","b","c"])", true},
        CasoLectura{"arreglo_completo", R"(["","","","","","","","","","",true,"",{"x":1}])", true},
        CasoLectura{"arreglo_de_14", R"(["","","","","","","","","","",true,"",null,""])", false},
        CasoLectura{"baneado_null", R"({"baneado":null})", false},
        CasoLectura{"texto_null", R"({"sesion":null})", false},
        CasoLectura{"texto_numero", R"({"nombre":5})", false},
        CasoLectura{"campo_repetido", R"({"id":"a","id":"a"})", false},
        CasoLectura{"clave_ajena_repetida", R"({"otra":1,"otra":2})", true},
        CasoLectura{"texto_tras_objeto", R"({"id":"x"} x)", false}, CasoLectura{"vacio", "", false},
        CasoLectura{"solo_espacios", "  \n", false}, CasoLectura{"texto_suelto", R"("id")", false},
        CasoLectura{"arreglo_tipo_malo", R"(["a",1])", false},
        CasoLectura{"anidado_excesivo", std::string(200, '[') + std::string(200, ']'), false},
        CasoLectura{"estado_cualquiera", R"({"estado":[1,"dos",{"b":2,"a":1}]})", true}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(Disco, LeeCamposYValoresPorDefecto) {
  auto d = disco_leer(R"({"id":"abc","baneado":true,"motivo":"m","desconocida":1})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, "abc");
  EXPECT_TRUE(d->baneado);
  EXPECT_EQ(d->motivo, "m");
  EXPECT_EQ(d->instalacion, "");
  EXPECT_TRUE(d->estado.is_null());

  // Array elements follow the order in which disco_texto writes the fields, so "n" lands in
  // instalacion and nombre, the third, keeps its default.
  auto a = disco_leer(R"(["i","n"])");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->id, "i");
  EXPECT_EQ(a->instalacion, "n");
  EXPECT_EQ(a->nombre, "");
}

TEST(Disco, TextoEnOrdenDeCamposConSangriaDeDos) {
  Disco d;
  d.id = "i";
  d.nombre = "ñandú";
  d.so = "linux";
  d.baneado = true;
  // "z" comes before "a" here but after it in the expected text: nested keys are sorted, while the
  // record's own fields keep their fixed order.
  d.estado = nlohmann::json::parse(R"({"z":1,"a":{"y":[1,2.5]}})");
  EXPECT_EQ(disco_texto(d),
            "{\n"
            "  \"id\": \"i\",\n"
            "  \"instalacion\": \"\",\n"
            "  \"nombre\": \"ñandú\",\n"
            "  \"so\": \"linux\",\n"
            "  \"version_so\": \"\",\n"
            "  \"tipo_id\": \"\",\n"
            "  \"servidor\": \"\",\n"
            "  \"cuenta\": \"\",\n"
            "  \"sesion\": \"\",\n"
            "  \"clave\": \"\",\n"
            "  \"baneado\": true,\n"
            "  \"motivo\": \"\",\n"
            "  \"estado\": {\n"
            "    \"a\": {\n"
            "      \"y\": [\n"
            "        1,\n"
            "        2.5\n"
            "      ]\n"
            "    },\n"
            "    \"z\": 1\n"
            "  }\n"
            "}");
  // Reading the text back must lose nothing, including the accented name and the nested reply.
  auto vuelta = disco_leer(disco_texto(d));
  ASSERT_TRUE(vuelta);
  EXPECT_EQ(*vuelta, d);
}

}  // namespace
}  // namespace rk::equipo
