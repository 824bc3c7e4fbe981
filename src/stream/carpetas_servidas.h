#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The folders whose files the media server may send. For the process's server: the
// configured music folders (they change whenever the settings are saved) and the program's
// own folders (the cache and the folders of imported images), fixed at start-up; the rest of
// the configuration folder (the settings, the identity, their temporary and damaged copies)
// is never sent, whatever music folder holds it. Anything else answers 404.
namespace rk::stream {

struct CarpetaServida {
  std::string ruta;
  // Its real path when it could be resolved as the list was made; empty: resolved per use.
  std::string real;
};

// A regular file is served when the deepest folder of either list that holds it (by its
// real path) is one of `servidas`; a folder of `vedadas` wins a tie.
struct CarpetasServidas {
  std::vector<CarpetaServida> servidas, vedadas;

  static CarpetasServidas de(const std::vector<std::string>& servidas, const std::vector<std::string>& vedadas = {});
};

void carpetas_musica_fijar(const std::vector<std::string>& carpetas);
// The cache folder, served whole, and the configuration folder, of which only publicidad/
// and fondos/ are served. An empty path is left out.
void carpetas_programa_fijar(const std::filesystem::path& cache, const std::filesystem::path& config);

// The lists as they are now; cheap to call for every request.
std::shared_ptr<const CarpetasServidas> carpetas_servidas();

}  // namespace rk::stream
