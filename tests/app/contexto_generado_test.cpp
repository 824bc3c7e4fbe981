#include "app/contexto_generado.h"

#include <gtest/gtest.h>

#include "comun/version.h"

namespace rk::app {
namespace {

// The identity the program gives the shell: the version comes from the build, each window
// kind has its own user agent.
TEST(ContextoGenerado, IdentidadYAgentes) {
  const shell::ContextoGenerado ctx = contexto_generado({});
  EXPECT_EQ(ctx.nombre, "RukCantarel");
  EXPECT_EQ(ctx.version, comun::kVersion);
  EXPECT_EQ(ctx.identificador, "com.borvane.rukcantarel");
  ASSERT_EQ(ctx.ventanas.size(), 1u);
  EXPECT_EQ(ctx.ventanas[0].etiqueta, "main");
  EXPECT_EQ(ctx.ventanas[0].agente_usuario, "RukCantarel/1.1 (desktop jukebox)");
  EXPECT_EQ(ctx.agente_ventanas_pagina, "RukCantarel/1.1 (external display)");
}

}  // namespace
}  // namespace rk::app
