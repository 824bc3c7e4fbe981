/*
 * Checks that a floating-point number is accepted only when it fills the whole text, with nothing
 * before or after it.
 */
#include "comun/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace rk::comun {
namespace {

TEST(Decimal, FlotanteOcupaTodoElTexto) {
  struct Caso {
    const char* texto;
    std::optional<double> valor;
  } casos[] = {
      {"55", 55.0},   {"+70", 70.0},  {"-3.5", -3.5},      {".5", 0.5},          {"1e3", 1000.0},
      {"2437", 2437.0}, {"", std::nullopt}, {"+", std::nullopt}, {"+-1", std::nullopt}, {" 5", std::nullopt},
      {"5 ", std::nullopt}, {"5x", std::nullopt}, {"0x10", std::nullopt}, {"1e999", std::nullopt},
  };
  // Compares optionals, so a rejected text must give no value at all; "1e999" overflows and is
  // rejected, not turned into infinity.
  for (const auto& c : casos) EXPECT_EQ(decimal_flotante_leer(c.texto), c.valor) << c.texto;
  EXPECT_TRUE(std::isinf(*decimal_flotante_leer("-inf")));
  // NaN is unequal to itself, so it cannot go in the table.
  EXPECT_TRUE(std::isnan(*decimal_flotante_leer("NaN")));
}

}  // namespace
}  // namespace rk::comun
