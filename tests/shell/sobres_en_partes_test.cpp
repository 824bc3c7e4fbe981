/*
 * Checks that an answer cut into parts stays available to its own window until the last part is
 * taken, or until it grows too old. The tests hand guardar the time themselves, so age needs no
 * sleeping, and then ask tomar by window, id and index.
 */
#include "shell/sobres_en_partes.h"

#include <gtest/gtest.h>

namespace {

using namespace rk::shell;
using namespace std::chrono_literals;

// sobre_de(3) cuts 12 x's every 4, giving indices 0 to 2.
std::shared_ptr<const SobreTexto> sobre_de(std::size_t partes) {
  return std::make_shared<const SobreTexto>(puente_sobre_partir("", std::string(partes * 4, 'x'), "", 4));
}

TEST(SobresEnPartes, CadaParteASuVentanaHastaTomarlasTodas) {
  SobresEnPartes s;
  const auto t0 = SobresEnPartes::Reloj::time_point{};
  const auto id = s.guardar("main", sobre_de(3), t0);
  struct Caso {
    std::string ventana;
    std::uint64_t id;
    std::size_t indice;
    bool hay;
  } casos[] = {
      {"pantalla", id, 1, false},  // another window's answer
      {"main", id + 1, 1, false},  // no such answer
      {"main", id, 0, false},      // the first went with the answer
      {"main", id, 3, false},      // past the last
      {"main", id, 2, true},
      {"main", id, 2, true},  // asked again: still there while another is missing
      {"main", id, 1, true},
      {"main", id, 1, false},  // every part taken: forgotten
  };
  // The cases share one store, so their order counts: part 2 can be taken twice only because part
  // 1 is still missing.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ventana + " " + std::to_string(c.indice));
    auto parte = s.tomar(c.ventana, c.id, c.indice);
    ASSERT_EQ(parte.has_value(), c.hay);
    if (parte) {
      EXPECT_EQ(*parte, std::string(kMarcaParte) + "xxxx");
    }
  }
  EXPECT_EQ(s.cantidad(), 0u);
}

TEST(SobresEnPartes, LaRespuestaQueNadiePideSeDescartaConLaSiguiente) {
  SobresEnPartes s;
  const auto t0 = SobresEnPartes::Reloj::time_point{};
  const auto vieja = s.guardar("main", sobre_de(2), t0);
  const auto reciente = s.guardar("main", sobre_de(2), t0 + 30s);
  // Now vieja is kPlazo + 1s old and goes, while reciente, 29s short of kPlazo, stays.
  s.guardar("main", sobre_de(2), t0 + SobresEnPartes::kPlazo + 1s);
  EXPECT_FALSE(s.tomar("main", vieja, 1));
  EXPECT_TRUE(s.tomar("main", reciente, 1));
  EXPECT_EQ(s.cantidad(), 1u);
}

}  // namespace
