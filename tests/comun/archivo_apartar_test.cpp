#include "comun/archivo_apartar.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::comun {
namespace {

namespace fs = std::filesystem;
using pruebas::archivo_escribir;
using pruebas::archivo_leer;
using pruebas::CarpetaTemporal;

// 1 June 2025 15:30:45 in the local time zone.
std::chrono::system_clock::time_point el_momento() {
  std::tm t{};
  t.tm_year = 125;
  t.tm_mon = 5;
  t.tm_mday = 1;
  t.tm_hour = 15;
  t.tm_min = 30;
  t.tm_sec = 45;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// The copy says what it is and when; a second damaged file in the same second never
// replaces the first copy.
TEST(ArchivoApartar, NombreConFechaSinReemplazarNunca) {
  CarpetaTemporal t{"rk-apartar"};
  const fs::path ajustes = t.ruta() / "ajustes.json";
  const char* contenidos[] = {"{roto", "{roto otra vez", "{y otra"};
  std::vector<fs::path> copias;
  for (const char* c : contenidos) {
    archivo_escribir(ajustes, c);
    auto r = archivo_apartar(ajustes, el_momento());
    ASSERT_TRUE(r) << r.error();
    copias.push_back(*r);
    EXPECT_FALSE(fs::exists(ajustes));
  }
  EXPECT_EQ(copias[0], t.ruta() / "ajustes.json.danado-2025-06-01-153045");
  EXPECT_EQ(copias[1], t.ruta() / "ajustes.json.danado-2025-06-01-153045-2");
  EXPECT_EQ(copias[2], t.ruta() / "ajustes.json.danado-2025-06-01-153045-3");
  for (std::size_t i = 0; i < copias.size(); ++i) EXPECT_EQ(archivo_leer(copias[i]), contenidos[i]);
}

TEST(ArchivoApartar, SinArchivoFallaConElTextoDelSistema) {
  CarpetaTemporal t{"rk-apartar"};
  auto r = archivo_apartar(t.ruta() / "equipo.json", el_momento());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.numero(), ENOENT);
  EXPECT_NE(r.error().find("(os error 2)"), std::string::npos);
}

}  // namespace
}  // namespace rk::comun
