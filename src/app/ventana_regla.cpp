#include "app/ventana_regla.h"

namespace rk::app {

void ventana_evento_atender(shell::VentanasAbiertas& ventanas, const std::string& etiqueta,
                            shell::EventoVentana evento) {
  if (etiqueta != "main" || evento != shell::EventoVentana::Destruida) return;
  if (!ventanas.es_ventana_simple("pantalla")) return;
  ventanas.pedir_cierre("pantalla");  // a failed request leaves it open; nothing else to do
}

}  // namespace rk::app
