/*
 * Reads a saved cover without a search, and empties the cover folder. The read takes no lock, so
 * it can run while a search works; the cleanup raises the generation first and then takes `turno`,
 * so the folder is not removed in the middle of a search's writes.
 */
#include "portadas/guardadas.h"

#include <sys/stat.h>

#include <mutex>
#include <system_error>

#include "comun/error_sistema.h"
#include "portadas/cache_leer.h"
#include "portadas/clave.h"
#include "portadas/textos.h"

namespace rk::portadas {

std::optional<Portada> portada_guardada(const std::filesystem::path& carpeta_cache, std::string_view artista,
                                        std::string_view album) {
  const std::string a = texto_portada_normalizar(artista);
  if (artista_generico(a)) return std::nullopt;
  // The normalising and the key must stay the same as in portada_consultar, or saved covers would
  // no longer be found.
  auto registro = cache_portada_leer(carpeta_portadas(carpeta_cache), portada_clave(a, texto_portada_normalizar(album)));
  if (!registro || !registro->resultado) return std::nullopt;
  struct stat st{};
  if (::stat(registro->resultado->ruta.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return std::move(registro->resultado);
}

comun::Resultado<void> portadas_limpiar(ServicioPortadas& servicio, const std::filesystem::path& carpeta_cache) {
  ++servicio.generacion;
  std::lock_guard<std::mutex> turno(servicio.turno);
  const std::filesystem::path carpeta = carpeta_portadas(carpeta_cache);
  struct stat st{};
  if (::stat(carpeta.c_str(), &st) != 0) return {};
  std::error_code ec;
  std::filesystem::remove_all(carpeta, ec);
  if (ec) return comun::fallo_sistema(ec.value());
  return {};
}

}  // namespace rk::portadas
