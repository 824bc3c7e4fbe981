/*
 * Tries each configured folder on the file system with carpeta_problema, gathers the ones that
 * fail in carpetas_revisar, and writes that list as a JSON array of paths and reasons.
 */
#include "catalogo/carpetas_revisar.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "comun/json_escritor.h"

namespace rk::catalogo {

std::optional<ProblemaCarpeta> carpeta_problema(const std::string& carpeta) {
  if (carpeta.empty()) return ProblemaCarpeta::no_existe;
  // Links followed, as the scan follows a configured folder that is a link.
  struct stat st {};
  if (::stat(carpeta.c_str(), &st) != 0) {
    // A path such as /a/file/b, where /a/file is a plain file, fails with ENOTDIR and counts as
    // missing.
    return errno == ENOENT || errno == ENOTDIR ? ProblemaCarpeta::no_existe : ProblemaCarpeta::ilegible;
  }
  if (!S_ISDIR(st.st_mode)) return ProblemaCarpeta::no_es_carpeta;
  // Opening is the real test: stat succeeds on a folder without read permission, which cannot be
  // listed. The handle is closed at once, as only the outcome matters.
  DIR* d = ::opendir(carpeta.c_str());
  if (!d) return ProblemaCarpeta::ilegible;
  ::closedir(d);
  return std::nullopt;
}

std::vector<CarpetaConProblema> carpetas_revisar(const std::vector<std::string>& carpetas) {
  std::vector<CarpetaConProblema> lista;
  for (const auto& c : carpetas) {
    if (auto p = carpeta_problema(c)) lista.push_back({c, *p});
  }
  return lista;
}

std::string carpetas_con_problema_json(const std::vector<CarpetaConProblema>& lista) {
  comun::EscritorJson e;
  e.arreglo_abrir();
  for (const auto& c : lista) {
    e.objeto_abrir();
    e.clave("ruta");
    e.texto(c.ruta);
    e.clave("motivo");
    switch (c.problema) {
      case ProblemaCarpeta::no_existe: e.texto("no_existe"); break;
      case ProblemaCarpeta::no_es_carpeta: e.texto("no_es_carpeta"); break;
      case ProblemaCarpeta::ilegible: e.texto("ilegible"); break;
    }
    e.objeto_cerrar();
  }
  e.arreglo_cerrar();
  return e.tomar();
}

}  // namespace rk::catalogo
