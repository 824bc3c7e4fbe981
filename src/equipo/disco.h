#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "comun/json_registro.h"

namespace rk::equipo {

// The device identity as stored in equipo.json. A new record has every text empty,
// baneado false and estado null.
struct Disco {
  std::string id;
  std::string instalacion;
  std::string nombre;
  std::string so;
  std::string version_so;
  std::string tipo_id;
  std::string servidor;
  std::string cuenta;
  std::string sesion;
  std::string clave;
  bool baneado = false;
  std::string motivo;
  nlohmann::json estado;  // null until the first registration or heartbeat reply

  bool operator==(const Disco&) const = default;
};

inline auto descripcion_json(std::type_identity<Disco>) {
  using namespace rk::comun;
  return registro_json<Disco>("Disco", campo("id", &Disco::id), campo("instalacion", &Disco::instalacion),
                              campo("nombre", &Disco::nombre), campo("so", &Disco::so),
                              campo("version_so", &Disco::version_so), campo("tipo_id", &Disco::tipo_id),
                              campo("servidor", &Disco::servidor), campo("cuenta", &Disco::cuenta),
                              campo("sesion", &Disco::sesion), campo("clave", &Disco::clave),
                              campo("baneado", &Disco::baneado), campo("motivo", &Disco::motivo),
                              campo("estado", &Disco::estado));
}

// Reads one record from the text of equipo.json: an object (any member order, unknown keys
// skipped, a field given twice refused) or an array of at most thirteen values in field
// order; absent fields keep their new-record values; only white space may follow.
// None when the text is not such a record.
std::optional<Disco> disco_leer(std::string_view texto);

// The pretty (two-space) JSON of the record, thirteen members in field order; estado keeps
// its members in key order.
std::string disco_texto(const Disco& disco);

}  // namespace rk::equipo
