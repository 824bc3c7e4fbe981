#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace rk::app {

// What a command answers: a JSON value, or one Spanish sentence as its error.
struct Resultado {
  std::optional<nlohmann::json> valor;
  std::string error;

  static Resultado ok(nlohmann::json v = nullptr) { return {std::move(v), {}}; }
  static Resultado fallo(std::string texto) { return {std::nullopt, std::move(texto)}; }
  bool es_ok() const { return valor.has_value(); }
};

inline constexpr const char* kTextoNoDisponible = "Esta función todavía no está disponible.";

}  // namespace rk::app
