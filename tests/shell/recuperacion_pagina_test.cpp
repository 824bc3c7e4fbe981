#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "shell/recuperacion_pagina.h"

namespace {

using rk::shell::RecuperacionPagina;
using std::chrono::seconds;
using Fase = RecuperacionPagina::Fase;
using Vencimiento = RecuperacionPagina::Vencimiento;

// A loss waits, then the page loads again; it shows once that load committed and finished.
// Events of a load that died with its process (it commits or fails late) change nothing.
TEST(RecuperacionPagina, LaPaginaVuelveTrasConfirmarYTerminarSuCarga) {
  RecuperacionPagina r;
  EXPECT_EQ(r.cargar(), RecuperacionPagina::kLimiteConfirmar);  // the first load takes the same course
  ASSERT_TRUE(r.confirmar());
  ASSERT_TRUE(r.terminar());
  EXPECT_EQ(r.fase(), Fase::Mostrada);
  EXPECT_FALSE(r.fallar());  // an ordinary navigation's failure is not the window's

  RecuperacionPagina::Reloj::time_point cero{};
  EXPECT_EQ(r.perder(cero), seconds(0));
  EXPECT_FALSE(r.confirmar());
  EXPECT_FALSE(r.terminar());
  EXPECT_FALSE(r.fallar());
  EXPECT_EQ(r.fase(), Fase::Esperando);
  r.cargar();
  EXPECT_EQ(r.fase(), Fase::Pedida);
  EXPECT_FALSE(r.terminar());  // a finish before the commit is the dead load's
  EXPECT_TRUE(r.confirmar());
  EXPECT_TRUE(r.terminar());
  EXPECT_EQ(r.fase(), Fase::Mostrada);
}

// A reload that fails before it commits is a loss like the first: tried again on the same
// waits, so the screen counts down to it, and never left waiting.
TEST(RecuperacionPagina, UnaRecargaQueFallaSeIntentaOtraVezConEsperasQueCrecen) {
  RecuperacionPagina r;
  RecuperacionPagina::Reloj::time_point cero{};
  EXPECT_EQ(r.perder(cero), seconds(0));
  std::vector<long> esperas;
  for (int i = 1; i <= 4; ++i) {
    r.cargar();
    ASSERT_TRUE(r.fallar()) << i;
    esperas.push_back(r.perder(cero + seconds(i)).count());
    EXPECT_EQ(r.fase(), Fase::Esperando);
  }
  EXPECT_EQ(esperas, (std::vector<long>{5, 10, 20, 40}));
  EXPECT_EQ(r.recientes(), 5);
}

// Every step has a limit: a load that never commits is stuck (the window ends its process, a
// loss); one that committed and never finishes shows as it is; a wait for its time has none
// but its own timer.
TEST(RecuperacionPagina, CadaPasoTieneSuLimite) {
  struct Caso {
    const char* nombre;
    void (*preparar)(RecuperacionPagina&);
    Vencimiento vence;
    Fase despues;
  } casos[] = {
      {"sin confirmar", [](RecuperacionPagina& r) { r.cargar(); }, Vencimiento::Atascada, Fase::Pedida},
      {"confirmada sin terminar",
       [](RecuperacionPagina& r) {
         r.cargar();
         r.confirmar();
       },
       Vencimiento::Mostrar, Fase::Mostrada},
      {"esperando su hora", [](RecuperacionPagina& r) { r.perder({}); }, Vencimiento::Nada, Fase::Esperando},
      {"ya mostrada",
       [](RecuperacionPagina& r) {
         r.cargar();
         r.confirmar();
         r.terminar();
       },
       Vencimiento::Nada, Fase::Mostrada},
  };
  for (const auto& c : casos) {
    RecuperacionPagina r;
    c.preparar(r);
    EXPECT_EQ(r.vencer(), c.vence) << c.nombre;
    EXPECT_EQ(r.fase(), c.despues) << c.nombre;
  }
}

// The page reads the marker as a frozen object on window with the loss's reason and counts.
TEST(RecuperacionPagina, ScriptDeRecuperacionDejaLosDatosEnLaVentana) {
  std::string s = rk::shell::script_recuperacion(rk::shell::MotivoPerdida::Memoria, 3, seconds(10));
  std::string prefijo = "Object.defineProperty(window,'__rkRecuperada',{value:Object.freeze(";
  ASSERT_EQ(s.rfind(prefijo, 0), 0u) << s;
  auto fin = s.rfind(")})");
  auto datos = nlohmann::json::parse(s.substr(prefijo.size(), fin - prefijo.size()));
  EXPECT_EQ(datos, (nlohmann::json{{"motivo", "memoria"}, {"recientes", 3}, {"minutos", 10}, {"espera", 10}}));
}

}  // namespace
