#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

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

// Reads one record from the text of equipo.json: an object (any member order, unknown keys
// skipped, a field given twice refused) or an array of at most thirteen values in field
// order; absent fields keep their new-record values; only white space may follow.
// None when the text is not such a record.
std::optional<Disco> disco_leer(std::string_view texto);

// The pretty (two-space) JSON of the record, thirteen members in field order, with a final
// line feed.
std::string disco_texto(const Disco& disco);

}  // namespace rk::equipo
