#pragma once
// The account's tariffs, global to the server: what a song start costs in credits and what a
// coin is worth. Read and saved through the account-server client; nothing is kept here.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {

struct Tarifas {
  std::int64_t costoCredito = 0;
  std::int64_t valorMoneda = 0;
  bool monedasActivas = false;
  double denominacionMoneda = 0.0;  // written as null when not finite
  std::string moneda;
  bool editable = false;
  bool operator==(const Tarifas&) const = default;
};

// The first five keys are required, `editable` reads false when absent; integers strict (no
// 5.0); the array form takes five or six values in this order.
inline auto descripcion_json(std::type_identity<Tarifas>) {
  using namespace rk::comun;
  return registro_json<Tarifas>("Tarifas", campo("costoCredito", &Tarifas::costoCredito).requerido(),
                                campo("valorMoneda", &Tarifas::valorMoneda).requerido(),
                                campo("monedasActivas", &Tarifas::monedasActivas).requerido(),
                                campo("denominacionMoneda", &Tarifas::denominacionMoneda).requerido(),
                                campo("moneda", &Tarifas::moneda).requerido(),
                                campo("editable", &Tarifas::editable));
}

// The argument of ondal_guardar_tarifas, by the same rules.
comun::Resultado<Tarifas> tarifas_leer_valor(const nlohmann::json& valor);

// ondal_tarifas: GET {base}/api/cantarel/tarifas?token={}, the reply read as Tarifas. Blocks.
comun::Resultado<Tarifas> tarifas_consultar(const SesionServidor& sesion, const OpcionesCliente& opciones = {});

// ondal_guardar_tarifas: POST {base}/api/cantarel/tarifas {tarifas, token}, the record's six
// members in key order; answers what the server stored. Values are the server's to check.
comun::Resultado<Tarifas> tarifas_guardar_enviar(const SesionServidor& sesion, const Tarifas& tarifas,
                                                 const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
