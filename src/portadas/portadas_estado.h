#pragma once
// What the online cover cache holds (<cache>/portadas-online), for portadas_estado.
#include <cstdint>
#include <filesystem>

#include "comun/json_registro.h"

namespace rk::portadas {

// `EstadoPortadas`, answered with its members in this order.
struct EstadoPortadas {
  std::uint64_t imagenes = 0;
  std::uint64_t bytes = 0;
  std::uint64_t espera_segundos = 0;
};

inline auto descripcion_json(std::type_identity<EstadoPortadas>) {
  using namespace rk::comun;
  return registro_json<EstadoPortadas>("EstadoPortadas", campo("imagenes", &EstadoPortadas::imagenes),
                                       campo("bytes", &EstadoPortadas::bytes),
                                       campo("esperaSegundos", &EstadoPortadas::espera_segundos));
}

// Counts <cache>/portadas-online without descending or following links: every entry's size,
// and the entries named *.jpg, *.png or *.webp as images. An unreadable folder counts as empty.
EstadoPortadas portadas_contar(const std::filesystem::path& carpeta_cache);

}  // namespace rk::portadas
