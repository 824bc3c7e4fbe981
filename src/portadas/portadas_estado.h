#pragma once
// What the online cover cache holds (<cache>/portadas-online), for portadas_estado.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace rk::portadas {

struct EstadoPortadas {
  std::uint64_t imagenes = 0;
  std::uint64_t bytes = 0;
  std::uint64_t espera_segundos = 0;
};

// Counts <cache>/portadas-online without descending or following links: every entry's size,
// and the entries named *.jpg, *.png or *.webp as images. An unreadable folder counts as empty.
EstadoPortadas portadas_contar(const std::filesystem::path& carpeta_cache);
nlohmann::json portadas_estado_json(const EstadoPortadas& e);

}  // namespace rk::portadas
