#pragma once
// Size caps of cache folders: the oldest files go first until the folder is small enough.
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace rk::comun {

struct ArchivoPodable {
  std::filesystem::path ruta;
  std::uint64_t tamano = 0;
  timespec modificado{};
};

// Sorts the entries oldest first (modification time, seconds then nanoseconds; stable, so
// ties keep the caller's order) and, while `total` is above `meta`, hands each to `borrar`;
// one that went (true) takes its size off the total, never below 0. Answers what is left.
std::uint64_t podar_mas_viejos(std::vector<ArchivoPodable> entradas, std::uint64_t total, std::uint64_t meta,
                               const std::function<bool(const std::filesystem::path&)>& borrar);

}  // namespace rk::comun
