#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "comun/caidas.h"

namespace {

using rk::comun::Caidas;
using std::chrono::seconds;

// The first fall comes back at once; falls that keep coming within ten minutes wait longer
// each time up to five minutes, and a quiet spell starts over.
TEST(Caidas, EsperaCreceConCaidasSeguidasYVuelveACeroTrasLaVentana) {
  struct Caso {
    const char* nombre;
    std::vector<int> segundos;  // times of the falls
    long espera;                // wait after the last one
    int recientes;
  } casos[] = {
      {"una sola", {0}, 0, 1},
      {"dos seguidas", {0, 30}, 5, 2},
      {"tres seguidas", {0, 30, 60}, 10, 3},
      {"cinco seguidas", {0, 10, 20, 30, 40}, 40, 5},
      {"muchas: tope de cinco minutos", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 300, 12},
      {"la anterior ya salió de la ventana", {0, 600}, 0, 1},
      {"sólo cuentan las de los últimos diez minutos", {0, 300, 599, 850}, 10, 3},
  };
  for (const auto& c : casos) {
    Caidas p;
    Caidas::Reloj::time_point cero{};
    seconds espera{-1};
    for (int s : c.segundos) espera = p.registrar(cero + seconds(s));
    EXPECT_EQ(espera.count(), c.espera) << c.nombre;
    EXPECT_EQ(p.recientes(), c.recientes) << c.nombre;
  }
}

}  // namespace
