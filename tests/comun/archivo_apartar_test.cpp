#include "comun/archivo_apartar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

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

// A file damaged at every start leaves only the newest copies of it: kept by the time and number
// in their names, the new one always among them; copies of other files and names of another form
// are left alone.
TEST(ArchivoApartar, SoloQuedanLasCopiasMasRecientes) {
  CarpetaTemporal t{"rk-apartar"};
  const fs::path monedas = t.ruta() / "monedas.json";
  const char* ajenas[] = {"ajustes.json.danado-2020-01-01-000000", "monedas.json.danado-viejo",
                          "monedas.json.danado-2020-01-01-000000.txt", "monedas.json"};
  for (const char* n : ajenas) archivo_escribir(t.ruta() / n, n);
  // Written by earlier starts, one of them in a later second than the next copy.
  for (const char* n : {"monedas.json.danado-2024-01-01-000000", "monedas.json.danado-2025-06-01-153045-9",
                        "monedas.json.danado-2025-06-01-153045-10", "monedas.json.danado-2030-01-01-000000"})
    archivo_escribir(t.ruta() / n, n);
  auto r = archivo_apartar(monedas, el_momento());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, t.ruta() / "monedas.json.danado-2025-06-01-153045");
  std::vector<std::string> quedan;
  for (const auto& e : fs::directory_iterator(t.ruta())) quedan.push_back(e.path().filename().string());
  std::sort(quedan.begin(), quedan.end());
  EXPECT_EQ(quedan, (std::vector<std::string>{"ajustes.json.danado-2020-01-01-000000",
                                              "monedas.json.danado-2020-01-01-000000.txt",
                                              "monedas.json.danado-2025-06-01-153045",
                                              "monedas.json.danado-2025-06-01-153045-10",
                                              "monedas.json.danado-2030-01-01-000000", "monedas.json.danado-viejo"}));
  EXPECT_EQ(kCopiasApartadas, 3);

  // Twenty starts with a damaged list leave three copies.
  for (int i = 0; i < 20; ++i) {
    archivo_escribir(monedas, "[roto");
    ASSERT_TRUE(archivo_apartar(monedas, el_momento() + std::chrono::hours(24 * 365 * 10 + i)));
  }
  int copias = 0;
  for (const auto& e : fs::directory_iterator(t.ruta())) {
    const std::string n = e.path().filename().string();
    copias += n.starts_with("monedas.json.danado-2") && !n.ends_with(".txt");
  }
  EXPECT_EQ(copias, kCopiasApartadas);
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
