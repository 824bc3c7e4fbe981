#include "shell/pantalla_espera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using rk::shell::espera_cuando;
using rk::shell::espera_letras;
using namespace std::chrono_literals;

// The countdown never reads a whole second short (no "0 s" while the reload is still pending),
// and the longer waits read in minutes.
TEST(PantallaEspera, CuentaAtrasHastaElSegundoEnteroYLuegoCargando) {
  struct Caso {
    std::chrono::steady_clock::duration falta;
    const char* texto;
  } casos[] = {
      {35s, "Vuelve en 35 s"},
      {34200ms, "Vuelve en 35 s"},
      {300ms, "Vuelve en 1 s"},
      {1ns, "Vuelve en 1 s"},
      {59500ms, "Vuelve en 1 min"},
      {125s, "Vuelve en 2 min 5 s"},
      {300s, "Vuelve en 5 min"},
      {0s, "Cargando…"},
      {-2s, "Cargando…"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(espera_cuando(c.falta), c.texto) << std::chrono::nanoseconds(c.falta).count() << " ns";
  }
}

// Large on the two screens a bar has, grows with the window, and a wide short window is held by
// its height (the text must still fit it).
TEST(PantallaEspera, LetrasSiguenALaVentana) {
  const auto chica = espera_letras(1280, 820);
  const auto grande = espera_letras(1920, 1080);
  for (const auto& l : {chica, grande}) {
    EXPECT_GE(l.lineas, 32);
    EXPECT_GT(l.titulo, l.lineas);
    EXPECT_GT(l.cuando, l.lineas);
  }
  EXPECT_GT(grande.lineas, chica.lineas * 1.2);
  EXPECT_DOUBLE_EQ(espera_letras(2560, 820).titulo, chica.titulo);
  EXPECT_DOUBLE_EQ(espera_letras(1280, 1600).titulo, chica.titulo);
}

}  // namespace
