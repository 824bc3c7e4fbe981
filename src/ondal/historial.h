#pragma once
// The account's play and credit history for a period (ondal_historial), read as one record;
// the lists keep the reply's order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comun/ajustes_vivos.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"

namespace rk::ondal {

struct EntradaHistorial {
  std::string pista;
  std::string fecha;
};

inline auto descripcion_json(std::type_identity<EntradaHistorial>) {
  using namespace rk::comun;
  return registro_json<EntradaHistorial>("EntradaHistorial", campo("pista", &EntradaHistorial::pista),
                                         campo("fecha", &EntradaHistorial::fecha));
}

struct EntradaCredito {
  std::int64_t cantidad = 0;
  std::string fecha;
};

inline auto descripcion_json(std::type_identity<EntradaCredito>) {
  using namespace rk::comun;
  return registro_json<EntradaCredito>("EntradaCredito", campo("cantidad", &EntradaCredito::cantidad),
                                       campo("fecha", &EntradaCredito::fecha));
}

struct Popular {
  std::string pista;
  std::int64_t veces = 0;
};

inline auto descripcion_json(std::type_identity<Popular>) {
  using namespace rk::comun;
  return registro_json<Popular>("Popular", campo("pista", &Popular::pista), campo("veces", &Popular::veces));
}

struct Resumen {
  std::int64_t hoy = 0;
  std::int64_t total = 0;
  std::int64_t cargadoMes = 0;
  std::int64_t saldo = 0;
};

// `cargado_mes` is read as `cargadoMes`; both in one summary are the same member twice.
inline auto descripcion_json(std::type_identity<Resumen>) {
  using namespace rk::comun;
  return registro_json<Resumen>("Resumen", campo("hoy", &Resumen::hoy), campo("total", &Resumen::total),
                                campo("cargadoMes", &Resumen::cargadoMes).alias("cargado_mes"),
                                campo("saldo", &Resumen::saldo));
}

struct Historial {
  std::vector<EntradaHistorial> reproducciones;
  std::vector<EntradaCredito> creditos;
  std::vector<Popular> populares;
  Resumen resumen;
};

inline auto descripcion_json(std::type_identity<Historial>) {
  using namespace rk::comun;
  return registro_json<Historial>("Historial", campo("reproducciones", &Historial::reproducciones),
                                  campo("creditos", &Historial::creditos), campo("populares", &Historial::populares),
                                  campo("resumen", &Historial::resumen));
}

// GET "{base}/api/cantarel/historial?token={}&periodo={}&orden={}", each value
// percent-encoded; `periodo` and `orden` pass unchanged otherwise. Blocks: call it off the
// UI thread.
comun::Resultado<Historial> ondal_historial(comun::AjustesVivos& estado, std::string_view periodo,
                                            std::string_view orden, const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
