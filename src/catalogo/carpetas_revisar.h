#pragma once
#include <optional>
#include <string>
#include <vector>

namespace rk::catalogo {

// Why a configured music folder gives the scan nothing. The scan skips such a folder
// without a word; the page asks for this to tell the operator (an unplugged USB disk).
enum class ProblemaCarpeta {
  no_existe,      // nothing at that path (or a component of it is not a folder)
  no_es_carpeta,  // a file, a device or the like
  ilegible,       // it cannot be examined or listed (permissions, a dead disk)
};

struct CarpetaConProblema {
  std::string ruta;
  ProblemaCarpeta problema;
};

// The problem of one configured folder, or none when the scan can walk it. The text is
// taken unchanged as a path, as the scan takes it; an empty text names no folder.
std::optional<ProblemaCarpeta> carpeta_problema(const std::string& carpeta);

// The folders of the list that have a problem, in list order.
std::vector<CarpetaConProblema> carpetas_revisar(const std::vector<std::string>& carpetas);

// [{"ruta": …, "motivo": "no_existe" | "no_es_carpeta" | "ilegible"}, …], compact.
std::string carpetas_con_problema_json(const std::vector<CarpetaConProblema>& lista);

}  // namespace rk::catalogo
