/*
 * Exercises the numbering and end mark of a channel, and the single answer of a reply. In both,
 * copies act on one shared state, so the tests send or answer through different copies and threads
 * and look at what reaches the callbacks.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "shell/comandos.h"

namespace {

using rk::shell::Canal;
using rk::shell::Respuesta;

TEST(Canal, IndicesUnicosYSinHuecosDesdeVariosHilos) {
  std::mutex m;
  std::set<std::uint64_t> vistos;
  Canal c(4, [&](std::uint32_t id, std::uint64_t i, const nlohmann::json&) {
    EXPECT_EQ(id, 4u);
    // Eight threads send at once and std::set has no locking of its own.
    std::lock_guard<std::mutex> l(m);
    EXPECT_TRUE(vistos.insert(i).second);
  });
  std::vector<std::thread> hilos;
  for (int h = 0; h < 8; ++h) hilos.emplace_back([&] { for (int n = 0; n < 500; ++n) c.enviar(n); });
  for (auto& t : hilos) t.join();
  // 8 × 500 sends give 4000 distinct indices; with 3999 the largest, they must be exactly 0 to
  // 3999.
  ASSERT_EQ(vistos.size(), 4000u);
  EXPECT_EQ(*vistos.rbegin(), 3999u);
}

TEST(Respuesta, SoloLaPrimeraCuenta) {
  int llamadas = 0;
  bool ok = false;
  Respuesta r([&](bool exito, nlohmann::json) { ++llamadas; ok = exito; });
  Respuesta copia = r;
  copia.rechazar("no");
  r.resolver(1);
  EXPECT_EQ(llamadas, 1);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(r.respondida());
}

}  // namespace

namespace {

TEST(Canal, MarcaDeFinAlSoltarLaUltimaCopia) {
  std::vector<std::uint64_t> fines;
  {
    Canal c(7, [](std::uint32_t, std::uint64_t, const nlohmann::json&) {},
            [&](std::uint32_t id, std::uint64_t i) {
              EXPECT_EQ(id, 7u);
              fines.push_back(i);
            });
    Canal copia = c;
    c.enviar(1);
    copia.enviar(2);
    EXPECT_TRUE(fines.empty());
  }
  // Indices 0 and 1 were sent, so the end mark carries 2, the count of messages, and comes once
  // although two copies died.
  EXPECT_EQ(fines, std::vector<std::uint64_t>{2});
}

}  // namespace
