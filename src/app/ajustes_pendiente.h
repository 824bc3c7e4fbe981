#pragma once
// Stand-in until the settings record lands in comun; removed then.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace rk::comun {
struct Ajustes {
  nlohmann::json valor = nlohmann::json::object();
};
inline Ajustes ajustes_predeterminados() { return {}; }
inline std::optional<Ajustes> ajustes_analizar(std::string_view texto) {
  auto v = nlohmann::json::parse(texto.begin(), texto.end(), nullptr, false);
  if (v.is_discarded() || !v.is_object()) return std::nullopt;
  return Ajustes{v};
}
}  // namespace rk::comun
