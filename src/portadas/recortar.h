#pragma once
#include <cstdint>
#include <filesystem>

namespace rk::portadas {

inline constexpr std::uint64_t kPortadasTope = 157'286'400;   // pruning starts above 150 MiB
inline constexpr std::uint64_t kPortadasMeta = 125'829'120;   // and stops at or below 120 MiB

// Keeps the cover folder under its cap, after each stored record: when the sizes of all its
// entries (records, images, partial files, anything; links not followed) add up to more than
// 150 MiB, deletes files oldest first (modification time, seconds then nanoseconds; ties in
// listing order) until at most 120 MiB are left or every entry was tried. A failed deletion
// (a folder, for one) is skipped and its size still counts. An unlistable folder is left.
void cache_portadas_recortar(const std::filesystem::path& carpeta);

}  // namespace rk::portadas
