// The main of every unit-test program: a wait on the window's thread (comun/hilo_ventana.h)
// stops the test that made it.
#include <gtest/gtest.h>

#include "comun/hilo_ventana.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  rk::comun::hilo_ventana_estricto(true);
  return RUN_ALL_TESTS();
}
