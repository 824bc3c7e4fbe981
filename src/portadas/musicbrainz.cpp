/*
 * Finds album covers by release group. The artist and album become a search query, the reply's
 * groups are filtered again and sorted by first release date, and the archive is asked for each
 * front image in turn until one exists. A second entry, atajo_grupo, skips the search when the
 * caller already has a group id. Both store the image under the search's key and fill in the
 * credits.
 */
#include "portadas/musicbrainz.h"

#include <algorithm>
#include <array>
#include <vector>

#include "comun/hashes.h"
#include "portadas/acceso.h"
#include "portadas/lectura_json.h"
#include "portadas/servicios.h"
#include "portadas/textos.h"

namespace rk::portadas {
namespace {

// Makes a text fit inside a quoted phrase of the query. Backslashes are doubled before quotes are
// escaped; the other way round would double the backslashes added for the quotes. For example,
// AC"DC becomes AC\"DC, and a\b becomes a\\b.
std::string escapar(std::string_view texto) {
  std::string doble;
  for (char c : texto) {
    if (c == '\\') doble += '\\';
    doble += c;
  }
  std::string salida;
  for (char c : doble) {
    if (c == '"') salida += '\\';
    salida += c;
  }
  return salida;
}

// `artista` must already be in comparable form, as only the reply's names are converted here. A
// match on either the credited name or the artist's own name is enough, in any one of the credits.
bool credito_coincide(const json& creditos, const std::string& artista) {
  for (const json& c : json_arreglo(&creditos)) {
    if (texto_comparable(json_texto(json_miembro(c, "name"))) == artista) return true;
    if (texto_comparable(json_texto(json_miembro(json_miembro(c, "artist"), "name"))) == artista) return true;
  }
  return false;
}

bool tipo_excluido(const json* secundarios) {
  static constexpr std::array<std::string_view, 4> kExcluidos = {"Live", "DJ-mix", "Interview", "Compilation"};
  for (const json& s : json_arreglo(secundarios)) {
    const std::string_view t = json_texto(&s);
    if (s.is_string() && std::find(kExcluidos.begin(), kExcluidos.end(), t) != kExcluidos.end()) return true;
  }
  return false;
}

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// "1975-06-12: Live", "2000-2010 Hits": a title that is a date, not an album's name.
bool titulo_fechado(std::string_view titulo) {
  // Eleven characters means something follows a ten-character date, so "1975-06-12" alone is kept
  // while "1975-06-12: Live" is dropped. The size test also makes the indexing valid.
  return titulo.size() >= 11 && es_digito(titulo[0]) && es_digito(titulo[1]) && es_digito(titulo[2]) &&
         es_digito(titulo[3]) && titulo[4] == '-';
}

std::string_view fecha_de(const json& grupo) {
  const std::string_view f = json_texto(json_miembro(grupo, "first-release-date"));
  // Dates are compared as text, so "9999" puts undated groups last, and "1975" comes before
  // "1975-06-12" because a prefix sorts first.
  return f.empty() ? std::string_view("9999") : f;
}

std::string portada_frontal(std::string_view grupo) {
  return std::string(kCoverArtArchive) + "/release-group/" + std::string(grupo) + "/front-500";
}

}  // namespace

std::string consulta_musicbrainz(std::string_view artista, std::string_view album) {
  std::string q = "artist:\"" + escapar(artista) +
                  "\" AND primarytype:album AND NOT secondarytype:live AND NOT secondarytype:compilation";
  if (!album.empty()) q += " AND releasegroup:\"" + escapar(album) + "\"";
  return q;
}

// Tests the reply itself rather than relying on the query: comparable texts must be equal, so a
// title that merely contains the album's name is refused. With an empty album, any title passes.
bool candidato_album_valido(const json& grupo, std::string_view artista, std::string_view album) {
  const json* creditos = json_miembro(grupo, "artist-credit");
  if (!creditos || !creditos->is_array() || !credito_coincide(*creditos, texto_comparable(artista))) return false;
  if (tipo_excluido(json_miembro(grupo, "secondary-types"))) return false;
  // The id is placed in addresses without encoding, so only a valid UUID may go further.
  if (!comun::uuid_valido(json_texto(json_miembro(grupo, "id")))) return false;
  return album.empty() || texto_comparable(json_texto(json_miembro(grupo, "title"))) == texto_comparable(album);
}

Hallazgo paso_musicbrainz(const Busqueda& b) {
  if (auto v = b.servicio.vigente(b.n); !v) return v.fallo();
  const std::string url = std::string(kMusicBrainzServicio) + "/ws/2/release-group/?query=" +
                          componente_codificar(consulta_musicbrainz(b.artista, b.album)) + "&fmt=json&limit=25";
  auto respuesta = metadatos_pedir(b.servicio, url, b.n);
  if (!respuesta) return respuesta.fallo();
  const json* grupos = json_miembro(*respuesta, "release-groups");
  if (!grupos || !grupos->is_array()) return sin_imagen();

  // These point into `respuesta`, which must stay alive and unchanged until the loop below ends.
  std::vector<const json*> candidatos;
  for (const json& g : *grupos)
    if (candidato_album_valido(g, b.artista, b.album) && !titulo_fechado(json_texto(json_miembro(g, "title"))))
      candidatos.push_back(&g);
  // The stable sort keeps the service's own order among groups with equal dates.
  std::stable_sort(candidatos.begin(), candidatos.end(),
                   [](const json* x, const json* y) { return fecha_de(*x) < fecha_de(*y); });
  // Cut after sorting, so the earliest groups remain; this also bounds the number of image
  // requests.
  if (candidatos.size() > kCandidatosMaximos) candidatos.resize(kCandidatosMaximos);

  for (const json* g : candidatos) {
    if (auto v = b.servicio.vigente(b.n); !v) return v.fallo();
    const std::string id(json_texto(json_miembro(*g, "id")));
    auto archivo = imagen_descargar(b.servicio, portada_frontal(id), b.carpeta, b.clave, b.n);
    // Only a 404 moves on to the next candidate; any other failure ends the step, so a failing
    // host is not asked again for each group.
    if (!archivo) return archivo.fallo();
    if (!*archivo) continue;  // the archive has no front image for this one
    const std::string_view titulo = json_texto(json_miembro(*g, "title"));
    Portada p;
    p.ruta = (*archivo)->string();
    p.titulo = titulo.empty() ? b.artista : std::string(titulo);
    p.artista = b.artista;
    p.tipo = "album";
    p.fuente = "Cover Art Archive / MusicBrainz";
    p.pagina = std::string(kMusicBrainzSitio) + "/release-group/" + id;
    p.autor = "Portada de " + p.titulo + " · " + b.artista;
    p.licencia = "Derechos indicados en la fuente";
    p.licenciaUrl = std::string(kCoverArtArchive) + "/release-group/" + id;
    return std::optional<Portada>(std::move(p));
  }
  return sin_imagen();
}

// Neither artist nor title is checked against the group, so the caller must know that it is the
// album sought. An invalid id gives no image without a request, and the title in the credits is
// the search's normalised album.
Hallazgo atajo_grupo(const Busqueda& b, std::string_view grupo) {
  if (!comun::uuid_valido(grupo)) return sin_imagen();
  auto archivo = imagen_descargar(b.servicio, portada_frontal(grupo), b.carpeta, b.clave, b.n);
  if (!archivo) return archivo.fallo();
  if (!*archivo) return sin_imagen();
  Portada p;
  p.ruta = (*archivo)->string();
  p.titulo = b.album;
  p.artista = b.artista;
  p.tipo = "album";
  p.fuente = "Cover Art Archive";
  p.pagina = std::string(kMusicBrainzSitio) + "/release-group/" + std::string(grupo) + "/cover-art";
  p.autor = "Titulares de la portada; consulta la fuente";
  p.licencia = "Derechos indicados en la fuente";
  p.licenciaUrl = std::string(kCoverArtArchive) + "/release-group/" + std::string(grupo);
  return std::optional<Portada>(std::move(p));
}

}  // namespace rk::portadas
