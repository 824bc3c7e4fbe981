#pragma once
#include <string>

#include "shell/ventanas.h"

namespace rk::app {

// When "main" is gone, the external screen goes too.
void ventana_evento_atender(shell::VentanasAbiertas& ventanas, const std::string& etiqueta,
                            shell::EventoVentana evento);

}  // namespace rk::app
