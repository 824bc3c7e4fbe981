#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "shell/perdidas_pagina.h"

namespace {

using rk::shell::PerdidasPagina;
using std::chrono::seconds;

// The first loss reloads at once; losses that keep coming within ten minutes wait longer
// each time up to five minutes, and a quiet spell starts over.
TEST(PerdidasPagina, EsperaCreceConPerdidasSeguidasYVuelveACeroTrasLaVentana) {
  struct Caso {
    const char* nombre;
    std::vector<int> segundos;  // times of the losses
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
    PerdidasPagina p;
    PerdidasPagina::Reloj::time_point cero{};
    seconds espera{-1};
    for (int s : c.segundos) espera = p.registrar(cero + seconds(s));
    EXPECT_EQ(espera.count(), c.espera) << c.nombre;
    EXPECT_EQ(p.recientes(), c.recientes) << c.nombre;
  }
}

// The page reads the marker as a frozen object on window with the loss's reason and counts.
TEST(PerdidasPagina, ScriptDeRecuperacionDejaLosDatosEnLaVentana) {
  std::string s = rk::shell::script_recuperacion(rk::shell::MotivoPerdida::Memoria, 3, seconds(10));
  std::string prefijo = "Object.defineProperty(window,'__rkRecuperada',{value:Object.freeze(";
  ASSERT_EQ(s.rfind(prefijo, 0), 0u) << s;
  auto fin = s.rfind(")})");
  auto datos = nlohmann::json::parse(s.substr(prefijo.size(), fin - prefijo.size()));
  EXPECT_EQ(datos, (nlohmann::json{{"motivo", "memoria"}, {"recientes", 3}, {"minutos", 10}, {"espera", 10}}));
}

}  // namespace
