/*
 * Checks how the text of a byte range becomes first and last positions within a file of known
 * size, and how the unit in front of that text is removed. The two functions are tested apart, so
 * the range table holds text without "bytes=".
 */
#include "stream/rango.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rk::stream {
namespace {

struct CasoRango {
  std::string tramo;
  std::uint64_t tamano;
  // Both ends are inclusive; nullopt means the text is malformed or no byte of the file satisfies
  // it.
  std::optional<Rango> esperado;
};

// The last valid position is 999: "500-9999" is clamped to it, "-100" starts at 1000 - 100 = 900,
// and "1000-" begins just past the end.
constexpr std::uint64_t kMil = 1000;

TEST(RangoInterpretar, FormasYCasosLimite) {
  const CasoRango casos[] = {
        CasoRango{"0-", kMil, Rango{0, 999}}, CasoRango{"500-9999", kMil, Rango{500, 999}},
        CasoRango{"-100", kMil, Rango{900, 999}}, CasoRango{"-5000", kMil, Rango{0, 999}},
        CasoRango{"1000-", kMil, std::nullopt}, CasoRango{"5-3", kMil, std::nullopt},
        CasoRango{"-0", kMil, std::nullopt}, CasoRango{"0-1,5-9", kMil, Rango{0, 1}},
        CasoRango{"abc", kMil, std::nullopt}, CasoRango{"10-20", kMil, Rango{10, 20}},
        CasoRango{"999-999", kMil, Rango{999, 999}},
        // Blanks around each part, and one '+' before a number.
        CasoRango{"  10 - 20 , 30-40", kMil, Rango{10, 20}},
        CasoRango{"+10-+20", kMil, Rango{10, 20}}, CasoRango{"++10-20", kMil, std::nullopt},
        CasoRango{"+-20", kMil, std::nullopt}, CasoRango{"-", kMil, std::nullopt},
        CasoRango{"--5", kMil, std::nullopt}, CasoRango{"5--", kMil, std::nullopt},
        CasoRango{"1x-", kMil, std::nullopt}, CasoRango{"", kMil, std::nullopt},
        // 2^64 does not fit; 2^64 - 1 does.
        CasoRango{"0-18446744073709551616", kMil, std::nullopt},
        CasoRango{"0-18446744073709551615", kMil, Rango{0, 999}},
        CasoRango{"-18446744073709551615", kMil, Rango{0, 999}},
        // An empty file has no satisfiable range.
        CasoRango{"0-", 0, std::nullopt}, CasoRango{"-1", 0, std::nullopt},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the message names
  // the row.
  for (const auto& c : casos) {
    EXPECT_EQ(rango_interpretar(c.tramo, c.tamano), c.esperado) << "tramo '" << c.tramo << "'";
  }
}

// Surrounding blanks go along with the unit, while a different unit stays in place.
TEST(RangoSinUnidad, QuitaSoloBytesIgual) {
  EXPECT_EQ(rango_sin_unidad("  bytes=0-1 "), "0-1");
  EXPECT_EQ(rango_sin_unidad("10-20"), "10-20");
  EXPECT_EQ(rango_sin_unidad("items=0-1"), "items=0-1");
}

}  // namespace
}  // namespace rk::stream
