/*
 * Pins down the JSON form of a progress message, its delivery through a channel, and the pacing of
 * messages by RitmoProgreso. The pacing tests replace the clock with a lambda that reads a local
 * variable, so time moves only when the test changes it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "comun/progreso.h"

namespace rk::comun {
namespace {

using namespace std::chrono_literals;

TEST(Progreso, FormaJsonCompactaEnOrden) {
  const struct {
    Progreso p;
    std::string texto;
  } casos[] = {
      {{"Buscando archivos", 0, std::nullopt, "archivos"},
       R"({"fase":"Buscando archivos","actual":0,"total":null,"unidad":"archivos"})"},
      {{"Leyendo m\xC3\xBAsica y portadas", 32, 100, "archivos"},
       "{\"fase\":\"Leyendo m\xC3\xBAsica y portadas\",\"actual\":32,\"total\":100,\"unidad\":\"archivos\"}"},
      {{"Fase \"rara\"\\\n", 18446744073709551615ull, 5, "bytes"},  // actual may exceed total
       R"({"fase":"Fase \"rara\"\\\n","actual":18446744073709551615,"total":5,"unidad":"bytes"})"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(progreso_texto(c.p), c.texto);
    // Comparing parsed objects ignores key order, so the text comparison above is what fixes the
    // order of the fields.
    EXPECT_EQ(progreso_valor(c.p), nlohmann::json::parse(c.texto));
  }
}

TEST(Progreso, EnvioPorElCanal) {
  std::vector<nlohmann::json> recibidos;
  const CanalProgreso canal = [&](const nlohmann::json& m) { recibidos.push_back(m); };
  EXPECT_TRUE(progreso_a_json(canal, {"Guardando canci\xC3\xB3n", 10, 20, "bytes"}));
  ASSERT_EQ(recibidos.size(), 1u);
  EXPECT_EQ(recibidos[0]["fase"], "Guardando canci\xC3\xB3n");
  EXPECT_TRUE(recibidos[0].contains("total"));

  // A page that went away: the sender is told, nothing is thrown.
  const CanalProgreso roto = [](const nlohmann::json&) { throw std::runtime_error("canal cerrado"); };
  EXPECT_FALSE(progreso_a_json(roto, {"x", 0, std::nullopt, "archivos"}));
  EXPECT_FALSE(progreso_a_json(CanalProgreso{}, {"x", 0, std::nullopt, "archivos"}));
}

TEST(Progreso, RitmoConRelojFalso) {
  std::chrono::steady_clock::time_point ahora{};
  RitmoProgreso ritmo(80ms, [&] { return ahora; });
  // (time since start, expected answer of toca())
  const struct {
    std::chrono::milliseconds t;
    bool toca;
  } pasos[] = {{0ms, true}, {10ms, false}, {79ms, false}, {80ms, true}, {100ms, false}, {159ms, false}, {160ms, true}};
  // Only a true answer restarts the 80 ms: the one at 80 makes 159 too early (79 ms) and 160 due.
  for (const auto& p : pasos) {
    ahora = std::chrono::steady_clock::time_point{} + p.t;
    EXPECT_EQ(ritmo.toca(), p.toca) << p.t.count();
  }
}

TEST(Progreso, RitmoDelEscaneoConMensajesForzados) {
  // Every 32nd file or after 80 ms: forced messages restart the interval.
  std::chrono::steady_clock::time_point ahora{};
  RitmoProgreso ritmo(80ms, [&] { return ahora; });
  // A fresh object is already due. Unlike toca(), vencido() only asks, and marcar() restarts the
  // interval.
  EXPECT_TRUE(ritmo.vencido());
  ritmo.marcar();
  std::vector<int> enviados;
  for (int i = 0; i < 100; ++i) {
    ahora += 5ms;  // 5 ms per file
    // File 0 is forced at 5 ms and restarts the interval, so the next message is due at 85 ms,
    // which is file 16. Without that restart it would be file 15, at 80 ms.
    if (i % 32 == 0 || ritmo.vencido()) {
      enviados.push_back(i);
      ritmo.marcar();
    }
  }
  EXPECT_EQ(enviados, (std::vector<int>{0, 16, 32, 48, 64, 80, 96}));
}

}  // namespace
}  // namespace rk::comun
