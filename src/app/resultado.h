#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace rk::app {

// What a command answers: a JSON value, or one Spanish sentence as its error.
struct Resultado {
  std::optional<nlohmann::json> valor;
  std::string error;
  // A result already written as JSON text by our writer (large replies such as the
  // catalogue go to the page without a JSON tree in between).
  std::optional<std::string> texto_json;

  static Resultado ok(nlohmann::json v = nullptr) { return {std::move(v), {}, {}}; }
  static Resultado ok_texto(std::string json) { return {std::nullopt, {}, std::move(json)}; }
  static Resultado fallo(std::string texto) { return {std::nullopt, std::move(texto), {}}; }
  bool es_ok() const { return valor.has_value() || texto_json.has_value(); }
};

inline constexpr const char* kTextoNoDisponible = "Esta función todavía no está disponible.";

}  // namespace rk::app
