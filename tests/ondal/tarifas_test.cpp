// Tariffs: the record's reader and writer, and reading and saving them on the fake account
// server as the card and the poll do.
#include "ondal/tarifas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "apoyo_ondal.h"
#include "support/cuenta_falsa.h"

namespace rk::ondal {
namespace {

using nlohmann::json;
using prueba::Opciones;

// Looks for the prefix at position 0 only, so a match further into the text does not count. An
// empty prefix matches any text.
bool empieza(const std::string& texto, const std::string& prefijo) { return texto.rfind(prefijo, 0) == 0; }

// Each row is read twice, once straight from the text and once from an already parsed value, and
// both ways must give the same record or the same error. The two rows where the ways differ are
// handled apart at the end of the loop.
TEST(Tarifas, LectorDelRegistro) {
  // The first and third rows leave out `editable` and still equal this record, so a missing
  // `editable` reads as false. The other five fields are required: leaving out `moneda` is an
  // error.
  const Tarifas base{1, 4, true, 10.0, "MXN", false};
  struct Caso {
    const char* texto;
    // Left empty in the rows that expect an error, where it is not compared.
    Tarifas leidas;
    const char* error;  // prefix; null: reads
  } casos[] = {
      {R"({"costoCredito":1,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":10,"moneda":"MXN"})", base,
       nullptr},
      {R"({"moneda":"USD","editable":true,"denominacionMoneda":0.5,"monedasActivas":false,"valorMoneda":-2,"costoCredito":3,"x":null})",
       {3, -2, false, 0.5, "USD", true}, nullptr},
      {R"([1,4,true,10,"MXN"])", base, nullptr},
      {R"([1,4,true,10.0,"MXN",true])", {1, 4, true, 10.0, "MXN", true}, nullptr},
      {R"([1,4,true,10])", {}, "invalid length 4, expected struct Tarifas with 6 elements"},
      {R"([1,4,true,10,"MXN",true,1])", {}, "trailing characters"},
      {R"({"costoCredito":5.0,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":10,"moneda":"MXN"})", {},
       "invalid type: floating point `5.0`, expected i64"},
      {R"({"costoCredito":1,"valorMoneda":9223372036854775808,"monedasActivas":true,"denominacionMoneda":10,"moneda":"MXN"})",
       {}, "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"costoCredito":1,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":null,"moneda":"MXN"})", {},
       "invalid type: unit value, expected f64"},
      {R"({"costoCredito":1,"valorMoneda":4,"monedasActivas":1,"denominacionMoneda":10,"moneda":"MXN"})", {},
       "invalid type: integer `1`, expected a boolean"},
      {R"({"costoCredito":1,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":10})", {},
       "missing field `moneda`"},
      {R"({"costoCredito":1,"costoCredito":1,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":10,"moneda":"MXN"})",
       {}, "duplicate field `costoCredito`"},
      {R"({"costocredito":1,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":10,"moneda":"MXN"})", {},
       "missing field `costoCredito`"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    auto texto = comun::json_leer<Tarifas>(c.texto);
    // The parse result is dereferenced without a check, so each row has to be well-formed JSON,
    // even one that the tariff reader refuses.
    auto valor = tarifas_leer_valor(*comun::json_analizar(c.texto));
    if (!c.error) {
      ASSERT_TRUE(texto) << texto.error();
      ASSERT_TRUE(valor) << valor.error();
      EXPECT_EQ(*texto, c.leidas);
      EXPECT_EQ(*valor, c.leidas);
    } else {
      ASSERT_FALSE(texto);
      EXPECT_TRUE(empieza(texto.error(), c.error)) << texto.error();
      // A parsed value has lost repeated keys; a longer array has its own text.
      const std::string e = c.error;
      if (e.starts_with("duplicate")) continue;
      ASSERT_FALSE(valor);
      // For the seven-element array the text reader takes six elements and trips over the rest,
      // while the value reader sees the whole array at once and reports its length.
      EXPECT_TRUE(empieza(valor.error(), e == "trailing characters" ? "invalid length 7" : c.error)) << valor.error();
    }
  }
}

// Keys come out in the record's own order, not sorted, and the text is compared whole, so moving a
// field in the writer breaks this test.
TEST(Tarifas, EscritorEnOrdenYNoFinitosComoNull) {
  EXPECT_EQ(comun::json_escribir(Tarifas{1, 4, true, 0.1, "MXN", false}),
            R"({"costoCredito":1,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":0.1,"moneda":"MXN","editable":false})");
  // JSON has no form for NaN or the infinities, so all three become null. The reader refuses null
  // for this field, so such a record cannot be read back.
  for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(comun::json_escribir(Tarifas{2, 5, false, d, "EUR", true}),
              R"({"costoCredito":2,"valorMoneda":5,"monedasActivas":false,"denominacionMoneda":null,"moneda":"EUR","editable":true})");
  }
}

// The fake server is a plain member, so each test starts with its own server and an empty request
// log. The log positions used below count from the start of the test.
class TarifasServidor : public ::testing::Test {
 protected:
  // Adds a slash after the base address, while another test passes the base without one. Both
  // reach the same logged path, so the client has to cope with either form.
  SesionServidor sesion(const char* token) const { return {falsa_.base() + "/", token}; }
  pruebas::CuentaFalsa falsa_;
  Opciones op_;
};

TEST_F(TarifasServidor, ConsultarYGuardarComoAdministrador) {
  auto bar = tarifas_consultar(sesion("token-bar"), op_.o);
  ASSERT_TRUE(bar) << bar.error();
  // The two accounts read the same tariffs but a different `editable`: false for this one, true
  // for the administrator. It tells what the asking account may do.
  EXPECT_EQ(*bar, (Tarifas{1, 4, true, 10.0, "MXN", false}));
  EXPECT_TRUE(tarifas_consultar(sesion("token-admin"), op_.o)->editable);

  // The server checks and rounds; the answer is what it stored.
  auto guardadas = tarifas_guardar_enviar(sesion("token-admin"), {3, 6, false, 12.345, "USD", false}, op_.o);
  ASSERT_TRUE(guardadas) << guardadas.error();
  // 12.345 was sent and 12.35 came back, and `editable` went out false and came back true, so the
  // caller must use the answer and not what it sent.
  EXPECT_EQ(*guardadas, (Tarifas{3, 6, false, 12.35, "USD", true}));
  EXPECT_EQ(*tarifas_consultar(sesion("token-bar"), op_.o), (Tarifas{3, 6, false, 12.35, "USD", false}));
  // Entries 0 and 1 are the two first reads, so 2 is the save, and the read just above is 3. The
  // body still carries 12.345, which shows that the client does not round. Its keys are sorted,
  // unlike those of the record's own writer.
  EXPECT_EQ(falsa_.registro("/api/cantarel/tarifas").at(2)["cuerpo"],
            R"({"tarifas":{"costoCredito":3,"denominacionMoneda":12.345,"editable":false,"moneda":"USD","monedasActivas":false,"valorMoneda":6},"token":"token-admin"})");

  EXPECT_EQ(tarifas_guardar_enviar(sesion("token-bar"), *bar, op_.o).error(),
            "Solo un administrador puede cambiar las tarifas.");
  auto nan = tarifas_guardar_enviar(sesion("token-admin"), {1, 4, true, std::nan(""), "MXN", true}, op_.o);
  ASSERT_FALSE(nan);
  // NaN is not stopped on the client: it leaves as null, and the failure comes after the request
  // was sent.
  EXPECT_NE(falsa_.registro("/api/cantarel/tarifas").back()["cuerpo"].get<std::string>().find(R"("denominacionMoneda":null)"),
            std::string::npos);
  // No wait was recorded, so none of these calls, refused or not, went through a delayed retry.
  EXPECT_TRUE(op_.esperas->empty());
}

TEST_F(TarifasServidor, TokenCodificadoYRespuestasIlegibles) {
  // The result is dropped because only the query string that reached the server matters here.
  tarifas_consultar({falsa_.base(), "a b&c/ñ"}, op_.o);
  // The space becomes %20, & becomes %26, / becomes %2F and the two UTF-8 bytes of ñ become
  // %C3%B1. A bare & would end the token early and start another parameter.
  EXPECT_EQ(falsa_.registro("/api/cantarel/tarifas").at(0)["consulta"], "token=a%20b%26c%2F%C3%B1");

  struct Caso {
    const char* cuerpo;
    // Compared as a prefix, so the last row can stop before the parser's own words.
    const char* error;
  } casos[] = {
      {R"({"costoCredito":5.0,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":10,"moneda":"MXN"})",
       "Respuesta del servidor ilegible: Failed to read JSON: invalid type: floating point `5.0`, expected i64"},
      {R"({"costoCredito":5,"valorMoneda":4,"monedasActivas":true,"denominacionMoneda":null,"moneda":"MXN"})",
       "Respuesta del servidor ilegible: Failed to read JSON: invalid type: unit value, expected f64"},
      {"null", "Respuesta del servidor ilegible: Failed to read JSON: invalid type: unit value, expected struct Tarifas"},
      {"no es json", "Respuesta del servidor ilegible: Failed to read JSON: "},
  };
  for (const auto& c : casos) {
    // The status is 200, so the error has to come from reading the body and not from the HTTP
    // status.
    falsa_.control("POST", "/reglas", {{"ruta", "/api/cantarel/tarifas"}, {"estado", 200}, {"cuerpo", c.cuerpo}});
    auto r = tarifas_consultar(sesion("token-bar"), op_.o);
    ASSERT_FALSE(r) << c.cuerpo;
    EXPECT_TRUE(empieza(r.error(), c.error)) << r.error();
  }
}

}  // namespace
}  // namespace rk::ondal
