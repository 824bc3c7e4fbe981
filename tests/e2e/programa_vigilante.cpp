// The program as a desktop starts it (app/vigilante.h), with the window's silence limit
// shortened so a test sees a hung window ended without waiting the shipped program's limit.
// It runs the real window's program, rukcantarel_ventana. arnes.PROGRAMA_VIGILANTE.
#include <chrono>

#include "app/vigilante.h"

int main() {
  rk::comun::LimitesSilencio limites;
  limites.silencio = std::chrono::seconds(8);
  rk::app::vigilante_ejecutar(RK_VENTANA, limites);
}
