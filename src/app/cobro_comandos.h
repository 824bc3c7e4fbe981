#pragma once
// Paid play and the server-driven queue: credits per play (ondal_credito,
// ondal_reiniciar_creditos), coins and vouchers (ondal_monedas, ondal_folio,
// ondal_moneda_teclado; the coin keys the window reads until the page does, and the signals
// kept until a screen counts them: teclas_a_la_pagina, moneda_retener, monedas_retenidas,
// moneda_retenida_atendida and monedas_sin_contar), tariffs (ondal_tarifas,
// ondal_guardar_tarifas), guests' requests (ondal_cola, ondal_cola_estado,
// ondal_cola_entregados, ondal_cola_sin_guardar) and server advertisements (ondal_anuncios).
#include <vector>

#include "app/comando.h"

namespace rk::app {

std::vector<Comando> cobro_comandos(const Proveedores& proveedores);

}  // namespace rk::app
