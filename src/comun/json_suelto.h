#pragma once
// Loose reading of outside JSON replies whose shape the program does not own (the cover
// services): a member that is missing, or of another type, simply reads as absent, never
// as an error or an exception.
//
//   const json* hits = json_miembro(respuesta, "search");
//   for (const json& hit : json_arreglo(hits)) usar(json_texto(json_miembro(&hit, "label")));
#include <string_view>

#include <nlohmann/json.hpp>

namespace rk::comun {

// The member `clave` of an object, or null when `valor` is null, not an object or lacks it.
inline const nlohmann::json* json_miembro(const nlohmann::json* valor, std::string_view clave) {
  if (!valor || !valor->is_object()) return nullptr;
  auto it = valor->find(clave);
  return it == valor->end() ? nullptr : &*it;
}
inline const nlohmann::json* json_miembro(const nlohmann::json& valor, std::string_view clave) {
  return json_miembro(&valor, clave);
}

// The text of a string value, or null for anything else.
inline const std::string* json_texto_si(const nlohmann::json* valor) {
  return valor && valor->is_string() ? valor->get_ptr<const std::string*>() : nullptr;
}

// The text of a string value; the empty text for anything else.
inline std::string_view json_texto(const nlohmann::json* valor) {
  const std::string* t = json_texto_si(valor);
  return t ? std::string_view(*t) : std::string_view();
}

// The elements of an array value; none for anything else.
inline const nlohmann::json& json_arreglo(const nlohmann::json* valor) {
  static const nlohmann::json vacio = nlohmann::json::array();
  return valor && valor->is_array() ? *valor : vacio;
}

}  // namespace rk::comun
