// The operator panel's rows as the page calls them: arguments the reader refuses before
// anything is sent, the account or device endpoint by `sesion`, and the device list as a
// task.
#include <gtest/gtest.h>

#include <string>

#include "apoyo_despacho.h"
#include "support/cuenta_falsa.h"

namespace rk::app {
namespace {

using nlohmann::json;
using prueba::Despacho;

// Runs the `ondal_*` commands against a fake account server: the fixture points the settings'
// server and token at `falsa_` before any command goes out. Tests dispatch through `llamar` or
// `error_de`, wait for the answer, then read the fake's register to see which requests left the
// program.
class PanelDespacho : public Despacho {
 protected:
  PanelDespacho() {
    app_->ajustes.servidor = falsa_.base();
    app_->ajustes.token = "token-bar";
  }
  pruebas::CuentaFalsa falsa_;
};

TEST_F(PanelDespacho, ArgumentosRechazadosSinEnviarNada) {
  // The other three arguments are valid, so a refusal can only come from `umbralBajo`. 1.5 is not
  // an integer, and 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds.
  const auto guardar = [](json umbral) {
    return json{{"anuncio", ""}, {"anuncioActivo", false}, {"mantenimiento", false}, {"umbralBajo", umbral}};
  };
  struct Caso {
    const char* comando;
    json args;
    const char* error;  // prefix
  } casos[] = {
      {"ondal_guardar_control", guardar(1.5),
       "invalid args `umbralBajo` for command `ondal_guardar_control`: invalid type: floating point `1.5`"},
      {"ondal_guardar_control", guardar(9223372036854775808ULL),
       "invalid args `umbralBajo` for command `ondal_guardar_control`: "},
      {"ondal_comando", {{"command", "volume"}, {"value", 50.5}},
       "invalid args `value` for command `ondal_comando`: invalid type: floating point `50.5`"},
      {"ondal_desbloquear", {{"id", "5"}}, "invalid args `id` for command `ondal_desbloquear`: invalid type: string"},
      {"ondal_historial", {{"periodo", 7}, {"orden", "newest"}}, "invalid args `periodo` for command `ondal_historial`"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando);
    const std::string error = error_de(c.comando, c.args);
    // `rfind` from position 0 matches only at the start, so a case may give just the beginning of
    // the message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  EXPECT_TRUE(falsa_.registro("/api/cantarel/").empty());
}

TEST_F(PanelDespacho, SesionNulaOAusenteEsLaCuenta) {
  struct Caso {
    json args;
    const char* ruta;
  } casos[] = {
      {{{"command", "next"}, {"value", 50}}, "/api/cantarel/comando"},
      {{{"command", "next"}, {"value", 50}, {"sesion", nullptr}}, "/api/cantarel/comando"},
      {{{"command", "next"}, {"value", 50}, {"sesion", ""}}, "/api/cantarel/equipos/comando"},
  };
  for (const auto& c : casos) {
    // The register is emptied each round; otherwise the second case would count two requests.
    falsa_.control("DELETE", "/registro");
    llamar("ondal_comando", c.args).esperar();
    const json enviados = falsa_.registro("/api/cantarel/");
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(enviados.size(), 1u) << c.args;
    EXPECT_EQ(enviados[0]["ruta"], c.ruta) << c.args;
  }
  auto r = llamar("ondal_comando", {{"command", "next"}, {"value", 50}}).esperar();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.valor, nullptr);
}

TEST_F(PanelDespacho, ControlYEquiposRespondenComoLosLeeLaPagina) {
  auto r = llamar("ondal_control").esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["perfil"]["usuario"], "bar");
  EXPECT_EQ(r.valor["ahora"], nullptr);
  EXPECT_TRUE(r.valor["bloqueadas"].is_array());

  r = llamar("ondal_equipos").esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, json({{"sesiones", json::array()}}));
  EXPECT_NE(r.hilo, std::this_thread::get_id());

  // The earlier tasks have been waited for, so none is still using the token when it changes.
  app_->ajustes.token = "";
  EXPECT_EQ(error_de("ondal_equipos", json::object()), "Primero conecta tu cuenta del servidor en Ajustes.");
}

}  // namespace
}  // namespace rk::app
