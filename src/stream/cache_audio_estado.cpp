#include "stream/cache_audio_estado.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "equipo/carpeta_audio.h"
#include "stream/cache_audio.h"

namespace rk::stream {
namespace fs = std::filesystem;

namespace {

bool fijada(const fs::path& ruta) {
  struct stat info;
  return ::lstat(cache_audio_hermano(ruta, "fija").c_str(), &info) == 0;
}

// Calls `f(path)` for every entry of the folder; nothing when it cannot be listed.
template <class F>
void recorrer(const fs::path& carpeta, F f) {
  DIR* d = ::opendir(carpeta.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) f(carpeta / e->d_name);
  ::closedir(d);
}

}  // namespace

EstadoCacheAudio cache_audio_estado(const fs::path& carpeta) {
  EstadoCacheAudio e;
  recorrer(carpeta, [&](const fs::path& ruta) {
    if (ruta.extension() != ".audio" || fijada(ruta)) return;
    struct stat info;
    // Gone meanwhile, or not an entry: a link counts nothing, whatever it points at.
    if (::lstat(ruta.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    ++e.canciones;
    e.bytes += static_cast<std::uint64_t>(info.st_size);
  });
  return e;
}

EstadoCacheAudio cache_audio_estado() {
  auto carpeta = equipo::carpeta_audio();
  return carpeta ? cache_audio_estado(*carpeta) : EstadoCacheAudio{};
}

void cache_audio_vaciar(const fs::path& carpeta) {
  recorrer(carpeta, [](const fs::path& ruta) {
    const fs::path ext = ruta.extension();
    if ((ext != ".audio" && ext != ".tipo") || fijada(ruta)) return;
    // unlink never removes a folder, whatever its name.
    (void)::unlink(ruta.c_str());
  });
}

void cache_audio_vaciar() {
  if (auto carpeta = equipo::carpeta_audio()) cache_audio_vaciar(*carpeta);
}

}  // namespace rk::stream
