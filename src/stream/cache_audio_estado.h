#pragma once
// What the settings screen shows and empties of the audio cache: the tracks that stayed
// after playing. Offline downloads ({h}.fija beside them) are never counted nor removed.
#include <cstdint>
#include <filesystem>

#include "comun/json_registro.h"

namespace rk::stream {

struct EstadoCacheAudio {
  std::uint64_t bytes = 0;      // sum of their sizes
  std::uint64_t canciones = 0;  // unpinned {h}.audio entries

  bool operator==(const EstadoCacheAudio&) const = default;
};

inline auto descripcion_json(std::type_identity<EstadoCacheAudio>) {
  using namespace rk::comun;
  return registro_json<EstadoCacheAudio>("EstadoCacheAudio", campo("bytes", &EstadoCacheAudio::bytes),
                                         campo("canciones", &EstadoCacheAudio::canciones));
}

// Counts the folder's unpinned entries whose extension is exactly "audio" (their own
// metadata, links not followed). A missing folder, or one that cannot be listed, counts 0.
EstadoCacheAudio cache_audio_estado(const std::filesystem::path& carpeta);
// On the process's audio folder; {0, 0} while it is not fixed.
EstadoCacheAudio cache_audio_estado();

// Removes every unpinned entry whose extension is exactly "audio" or "tipo". Partial files,
// pin markers, the download list and the type of a pinned entry stay. Failures are skipped.
void cache_audio_vaciar(const std::filesystem::path& carpeta);
void cache_audio_vaciar();

}  // namespace rk::stream
