#include "app/espera_lineas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/estados.h"

namespace {

using rk::app::EstadoApp;
using rk::app::lineas_monedas_guardadas;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// What the waiting screen promises of the kept coins follows whether anything can count them:
// with an account they count when the jukebox is back; without one (an empty or blank token)
// the login screen cannot, and the guest is told to call the operator.
TEST(LineasEspera, DicenLoQuePasaraConLasMonedasGuardadas) {
  struct Caso {
    const char* token;
    int monedas;
    std::vector<std::string> lineas;
  } casos[] = {
      {"token-bar", 0, {}},
      {"", 0, {}},
      {"token-bar", 1, {"Moneda guardada: se contará en cuanto vuelva la rockola."}},
      {"token-bar", 3, {"3 monedas guardadas: se contarán en cuanto vuelva la rockola."}},
      {"", 1, {"Moneda sin registrar: no hay una cuenta conectada. Avisa al encargado."}},
      {" \t", 2, {"2 monedas sin registrar: no hay una cuenta conectada. Avisa al encargado."}},
  };
  for (const auto& c : casos) {
    EstadoApp app;
    app.ajustes.token = c.token;
    const auto cero = rk::app::MonedasRetenidas::Reloj::time_point{};
    // A second apart, on one channel: each is a coin, none a bounce.
    for (int i = 0; i < c.monedas; ++i) ASSERT_TRUE(app.monedas_retenidas.senal(1, milliseconds(250), cero + i * 1s));
    EXPECT_EQ(lineas_monedas_guardadas(app), c.lineas) << "token '" << c.token << "', " << c.monedas << " monedas";
  }
}

}  // namespace
