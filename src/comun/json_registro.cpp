/*
 * Names parsed JSON values for refusal messages and walks an array's elements as strings, wording
 * its own refusals with those names.
 */
#include "comun/json_registro.h"

#include "comun/json_numero.h"

namespace rk::comun {

std::string json_describir(const json& valor) {
  switch (valor.type()) {
    case json::value_t::null:
    case json::value_t::discarded: return "unit value";
    case json::value_t::boolean: return valor.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer: return "integer `" + std::to_string(valor.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned: return "integer `" + std::to_string(valor.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: return json_describir_flotante(valor.get<double>());
    case json::value_t::string: return json_describir_texto(valor.get_ref<const std::string&>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    case json::value_t::binary: return "byte array";
  }
  return "unit value";
}

Resultado<std::optional<std::string>> json_texto_siguiente(ElementosJson& elementos) {
  // The end of the array is a success holding an empty optional, so callers can tell it from a
  // refusal.
  if (elementos.actual == elementos.fin) return std::optional<std::string>{};
  const json& elemento = *elementos.actual;
  // The cursor moves before the type check, so a refused element is consumed too and a further
  // call would start after it.
  ++elementos.actual;
  if (!elemento.is_string()) return Fallo{json_tipo_invalido(json_describir(elemento), "a string")};
  return std::optional<std::string>{elemento.get<std::string>()};
}

}  // namespace rk::comun
