#pragma once
// Paid play and the server-driven queue: credits per play (ondal_credito,
// ondal_reiniciar_creditos), coins and vouchers (ondal_monedas, ondal_folio,
// ondal_moneda_teclado; the coin signals the window keeps until a page counts them, and the
// page's word on whether its keys are text: teclas_texto, moneda_guardar, monedas_guardadas,
// moneda_guardada_atendida, monedas_guardadas_aviso, monedas_estado and
// monedas_sin_guardar; app/monedas_guardadas.h), tariffs (ondal_tarifas,
// ondal_guardar_tarifas), guests' requests (ondal_cola, ondal_cola_estado,
// ondal_cola_entregados, ondal_cola_sin_guardar) and server advertisements (ondal_anuncios).
#include <vector>

#include "app/comando.h"

namespace rk::app {

std::vector<Comando> cobro_comandos(const Proveedores& proveedores);

}  // namespace rk::app
