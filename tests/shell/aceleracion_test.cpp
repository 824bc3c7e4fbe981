#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/medios_temporal.h"
#include "shell/aceleracion.h"

namespace {

using rk::pruebas::CarpetaTemporal;

// Only a render node the user can open counts: the card node alone (a display without a
// render node) or a folder named like one leaves the view on its CPU renderer.
TEST(Aceleracion, SoloUnNodoDeRenderQueSePuedeAbrir) {
  struct Caso {
    const char* nombre;
    std::vector<std::string> archivos;
    std::vector<std::string> carpetas;
    bool esperado;
  } casos[] = {
      {"sin nada", {}, {}, false},
      {"solo la tarjeta", {"card0"}, {}, false},
      {"nodo de render", {"card0", "renderD128"}, {}, true},
      {"carpeta con nombre de nodo", {"card0"}, {"renderD128"}, false},
      {"nombre parecido", {"xrenderD128"}, {}, false},
  };
  for (const auto& c : casos) {
    CarpetaTemporal dri;
    for (const auto& a : c.archivos) std::ofstream(dri / a).put('\0');
    for (const auto& d : c.carpetas) std::filesystem::create_directory(dri / d);
    EXPECT_EQ(rk::shell::hay_nodo_de_render(dri.ruta()), c.esperado) << c.nombre;
  }
  EXPECT_FALSE(rk::shell::hay_nodo_de_render("/no/existe/dri"));
}

}  // namespace
