#include "comun/nmcli_linea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rk::comun {
namespace {

TEST(NmcliLinea, EscapesLeidosDeIzquierdaADerecha) {
  using Campos = std::vector<std::string>;
  struct Caso {
    const char* linea;
    Campos campos;
  } casos[] = {
      {R"(yes:Bar Central:AA\:BB\:CC\:DD\:EE\:FF:70:2437 MHz:130 Mbit/s)",
       {"yes", "Bar Central", "AA:BB:CC:DD:EE:FF", "70", "2437 MHz", "130 Mbit/s"}},
      {R"(Bar\:Norte:x)", {"Bar:Norte", "x"}},
      {R"(C\\D:x)", {R"(C\D)", "x"}},
      // A name ending in a backslash: the escaped backslash comes first, then a real separator.
      {R"(yes:Bar\\:AA\:BB:55)", {"yes", R"(Bar\)", "AA:BB", "55"}},
      {R"(a\\\:b)", {R"(a\:b)"}},
      {R"(a\xb:c)", {"axb", "c"}},
      {R"(a:b\)", {"a", R"(b\)"}},
      {"::", {"", "", ""}},
      {"", {""}},
  };
  for (const auto& c : casos) EXPECT_EQ(nmcli_campos_separar(c.linea), c.campos) << c.linea;
}

}  // namespace
}  // namespace rk::comun
