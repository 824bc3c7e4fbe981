#include "catalogo/cache_pendiente.h"

#include <gtest/gtest.h>

#include "comun/archivo_atomico.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

namespace fs = std::filesystem;

// Files noted while a scan goes take their names only at publication; until then they are
// read from their temporary files.
TEST(CachePendiente, SeLeeDelTemporalYSePublicaAlFinal) {
  pruebas::CarpetaTemporal tmp;
  CachePendiente pendiente;
  std::vector<fs::path> destinos;
  for (const char* nombre : {"a.jpg", "b.png"}) {
    const fs::path destino = tmp.ruta() / nombre;
    auto temporal = comun::archivo_temporal_escribir(destino, std::string("datos de ") + nombre, 0644);
    ASSERT_TRUE(temporal.ok()) << temporal.error();
    pendiente.anotar(*temporal, destino);
    EXPECT_FALSE(fs::exists(destino));
    EXPECT_EQ(pendiente.lectura(destino), *temporal);
    destinos.push_back(destino);
  }
  EXPECT_EQ(pendiente.lectura(tmp.ruta() / "otro.jpg"), tmp.ruta() / "otro.jpg");

  EXPECT_TRUE(pendiente.publicar().empty());
  EXPECT_EQ(pruebas::archivo_leer(destinos[0]), "datos de a.jpg");
  EXPECT_EQ(pruebas::archivo_leer(destinos[1]), "datos de b.png");
  EXPECT_EQ(pendiente.lectura(destinos[0]), destinos[0]);
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.ruta()), fs::directory_iterator()), 2);
}

// A destination that cannot be published is named as failed and leaves nothing; what is never
// published is removed with the list.
TEST(CachePendiente, LoQueNoSePublicaNoQueda) {
  pruebas::CarpetaTemporal tmp;
  const fs::path bloqueado = tmp.ruta() / "bloqueado.jpg";
  fs::create_directories(bloqueado / "dentro");  // a folder in the way
  {
    CachePendiente pendiente;
    auto temporal = comun::archivo_temporal_escribir(bloqueado, "datos", 0644);
    ASSERT_TRUE(temporal.ok());
    pendiente.anotar(*temporal, bloqueado);
    const auto fallidos = pendiente.publicar();
    EXPECT_EQ(fallidos, std::unordered_set<std::string>{bloqueado.native()});
    EXPECT_TRUE(fs::is_directory(bloqueado));
  }
  {
    CachePendiente pendiente;
    auto temporal = comun::archivo_temporal_escribir(tmp.ruta() / "nunca.jpg", "datos", 0644);
    ASSERT_TRUE(temporal.ok());
    pendiente.anotar(*temporal, tmp.ruta() / "nunca.jpg");
  }
  std::vector<std::string> quedan;
  for (const auto& e : fs::directory_iterator(tmp.ruta())) quedan.push_back(e.path().filename().string());
  EXPECT_EQ(quedan, std::vector<std::string>{"bloqueado.jpg"});
}

// A first scan publishes thousands at once, on several threads: each one once, the blocked
// ones named, no temporary file left behind.
TEST(CachePendiente, MuchosEnVariosHilos) {
  pruebas::CarpetaTemporal tmp;
  CachePendiente pendiente;
  std::unordered_set<std::string> bloqueados;
  for (int i = 0; i < 1200; ++i) {
    const fs::path destino = tmp.ruta() / (std::to_string(i) + ".jpg");
    if (i % 300 == 7) {
      fs::create_directories(destino / "dentro");
      bloqueados.insert(destino.native());
    }
    auto temporal = comun::archivo_temporal_escribir(destino, "datos " + std::to_string(i), 0644);
    ASSERT_TRUE(temporal.ok()) << temporal.error();
    pendiente.anotar(*temporal, destino);
  }
  EXPECT_EQ(pendiente.publicar(4), bloqueados);
  std::size_t archivos = 0;
  for (const auto& e : fs::directory_iterator(tmp.ruta())) {
    if (!e.is_regular_file()) continue;
    ++archivos;
    EXPECT_EQ(pruebas::archivo_leer(e.path()), "datos " + e.path().stem().string()) << e.path();
  }
  EXPECT_EQ(archivos, 1200u - bloqueados.size());
}

}  // namespace
}  // namespace rk::catalogo
