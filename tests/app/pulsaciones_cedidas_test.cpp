#include "app/pulsaciones_cedidas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using rk::app::PulsacionesCedidas;
using std::chrono::milliseconds;

// A coin key handed back by the page is a coin only as a press the window let through: once,
// at the moment of that press, on its own channel, while the page that got it lives and not
// long after. Two presses handed back come back in the order they were pressed.
TEST(PulsacionesCedidas, CadaPulsacionCedidaSeReclamaUnaVez) {
  const auto t0 = PulsacionesCedidas::Reloj::now();
  using Momento = std::optional<PulsacionesCedidas::Reloj::time_point>;

  PulsacionesCedidas p;
  EXPECT_EQ(p.reclamar(1, t0), Momento()) << "ninguna cedida";
  p.cedida(1, t0);
  EXPECT_EQ(p.reclamar(2, t0 + milliseconds(20)), Momento()) << "otro monedero";
  EXPECT_EQ(p.reclamar(1, t0 + milliseconds(20)), Momento(t0));
  EXPECT_EQ(p.reclamar(1, t0 + milliseconds(30)), Momento()) << "ya reclamada";

  p.cedida(2, t0 + milliseconds(100));
  p.cedida(2, t0 + milliseconds(400));
  EXPECT_EQ(p.reclamar(2, t0 + milliseconds(500)), Momento(t0 + milliseconds(100)));
  EXPECT_EQ(p.reclamar(2, t0 + milliseconds(500)), Momento(t0 + milliseconds(400)));

  p.cedida(1, t0);
  EXPECT_EQ(p.reclamar(1, t0 + PulsacionesCedidas::kVigencia + milliseconds(1)), Momento()) << "vieja";

  // A press the window could not name is either channel's, after the presses of the channel.
  p.cedida(rk::app::kCanalSinNombre, t0);
  p.cedida(2, t0 + milliseconds(50));
  EXPECT_EQ(p.reclamar(2, t0 + milliseconds(60)), Momento(t0 + milliseconds(50)));
  EXPECT_EQ(p.reclamar(1, t0 + milliseconds(60)), Momento(t0));
  EXPECT_EQ(p.reclamar(2, t0 + milliseconds(60)), Momento()) << "ya reclamada";

  p.cedida(1, t0);
  p.olvidar();
  EXPECT_EQ(p.reclamar(1, t0 + milliseconds(10)), Momento()) << "la página se fue";
}

}  // namespace
