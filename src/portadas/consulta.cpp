/*
 * Runs one search from the stored record to the network steps and back to a stored record. The
 * number is taken before the lock, so a search already holding `turno` becomes stale and gives up
 * at its next checkpoint instead of making this one wait for its full run.
 */
#include "portadas/consulta.h"

#include <sys/stat.h>

#include <chrono>
#include <mutex>

#include "comun/archivo_atomico.h"
#include "portadas/cache_leer.h"
#include "portadas/clave.h"
#include "portadas/musicbrainz.h"
#include "portadas/recortar.h"
#include "portadas/textos.h"
#include "portadas/wikidata.h"

namespace rk::portadas {
namespace {

std::uint64_t segundos_ahora() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return s.count() > 0 ? static_cast<std::uint64_t>(s.count()) : 0;
}

// `resultado` must hold an image or a miss, not a failure, since it is dereferenced unchecked. A
// stale search stops here before writing, and the folder is trimmed after the write so the new
// record is counted.
Hallazgo guardar(const Busqueda& b, Hallazgo resultado) {
  if (auto v = b.servicio.vigente(b.n); !v) return v.fallo();
  if (auto creada = comun::carpeta_crear(b.carpeta); !creada) return creada.fallo();
  const Cache registro{segundos_ahora(), *resultado};
  if (auto escrito = comun::archivo_escribir_atomico(registro_ruta(b.carpeta, b.clave), cache_a_json(registro));
      !escrito)
    return escrito.fallo();
  cache_portadas_recortar(b.carpeta);
  return resultado;
}

}  // namespace

bool registro_fresco(const Cache& registro, std::uint64_t ahora) {
  if (registro.resultado) {
    struct stat st{};
    // Through links, as the page's media server will open it.
    if (::stat(registro.resultado->ruta.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  }
  // The comparison avoids unsigned wrap when the clock has gone back: consulted at 1200 and read
  // at 1000 gives age 0. A miss aged 899 seconds is still answered, one aged 900 is not.
  const std::uint64_t edad = ahora > registro.consultado ? ahora - registro.consultado : 0;
  return edad < (registro.resultado ? kFrescuraImagen : kFrescuraFallo);
}

Hallazgo portada_consultar(ServicioPortadas& servicio, const std::filesystem::path& carpeta_cache,
                           std::string_view artista, std::string_view album) {
  Busqueda b{servicio, texto_portada_normalizar(artista), texto_portada_normalizar(album), {}, {}, 0};
  // Returned before the number is raised, so a generic artist does not cancel a running search.
  if (artista_generico(b.artista)) return sin_imagen();
  b.n = ++servicio.generacion;
  std::lock_guard<std::mutex> turno(servicio.turno);
  b.carpeta = carpeta_portadas(carpeta_cache);
  b.clave = portada_clave(b.artista, b.album);
  if (auto registro = cache_portada_leer(b.carpeta, b.clave); registro && registro_fresco(*registro, segundos_ahora()))
    return std::move(registro->resultado);

  if (auto v = servicio.vigente(b.n); !v) return v.fallo();
  Hallazgo wikidata = paso_wikidata(b);
  if (wikidata && *wikidata) return guardar(b, std::move(wikidata));
  Hallazgo musicbrainz = paso_musicbrainz(b);
  if (!musicbrainz) return musicbrainz;
  if (*musicbrainz) return guardar(b, std::move(musicbrainz));
  // A Wikidata failure is held until MusicBrainz has had its turn. It is returned unstored, so a
  // miss is recorded only when both steps answered without an image.
  if (!wikidata) return wikidata;
  return guardar(b, sin_imagen());
}

}  // namespace rk::portadas
