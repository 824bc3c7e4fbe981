/*
 * Finds a cover through Wikidata in a chain of requests, each built from the reply before it.
 * paso_wikidata searches the artist by name, fetches the matching entities together and settles on
 * one; with a usable album it then looks for an album entity performed by that artist and tries
 * its images before the artist's photo. A failed request ends the step with its failure, while an
 * empty result lets it go on to the next source. Members are looked up in nested calls, so a
 * missing one has to pass through as null.
 */
#include "portadas/wikidata.h"

#include <algorithm>
#include <array>
#include <vector>

#include "portadas/acceso.h"
#include "portadas/lectura_json.h"
#include "portadas/commons.h"
#include "portadas/musicbrainz.h"
#include "portadas/servicios.h"
#include "portadas/textos.h"

namespace rk::portadas {
namespace {

// Stems found anywhere in the description, so one serves Spanish and English: "mus" covers
// "músico" and "musician", "cant" covers "cantante". They are compared with comparable text, so a
// new one must be lower case and without accents.
constexpr std::array<std::string_view, 9> kPalabrasMusica = {"mus",   "cant",       "band", "grupo", "singer",
                                                             "rapper", "compositor", "duo",  "vocal"};

comun::Resultado<json> buscar_entidades(const Busqueda& b, std::string_view texto) {
  return metadatos_pedir(b.servicio,
                         std::string(kWikidataApi) + "/w/api.php?action=wbsearchentities&search=" +
                             componente_codificar(texto) + "&language=es&uselang=es&format=json&limit=5",
                         b.n);
}

// "Q1" and "Q2" give "Q1|Q2", the form wbgetentities takes for several ids, so one request covers
// them all.
std::string unir_ids(const std::vector<std::string>& ids) {
  std::string unidos;
  for (const auto& id : ids) {
    if (!unidos.empty()) unidos += '|';
    unidos += id;
  }
  return unidos;
}

// An album may have several performers, and one P175 claim naming the artist is enough. The value
// of such a claim is an object whose "id" is the performer's entity id, not a plain text.
bool nombra_interprete(const json& entidad, std::string_view artista_id) {
  for (const json& claim : json_arreglo(json_miembro(json_miembro(entidad, "claims"), "P175"))) {
    const json* valor = json_miembro(json_miembro(json_miembro(claim, "mainsnak"), "datavalue"), "value");
    if (const std::string* id = comun::json_texto_si(json_miembro(valor, "id")); id && *id == artista_id) return true;
  }
  return false;
}

// The album's entity: its search, then, in byte order of entity names, the first whose
// performer is the artist. None when nothing qualifies.
comun::Resultado<std::optional<json>> album_buscar(const Busqueda& b, std::string_view artista_id) {
  auto hits = buscar_entidades(b, b.album);
  if (!hits) return hits.fallo();
  std::vector<std::string> ids;
  for (const json& hit : json_arreglo(json_miembro(*hits, "search")))
    if (auto id = entidad_album_coincide(hit, b.album)) ids.push_back(std::move(*id));
  // With no ids there is nothing to ask for, so the second request is saved.
  if (ids.empty()) return std::optional<json>();
  auto respuesta = entidades_pedir(b, unir_ids(ids));
  if (!respuesta) return respuesta.fallo();
  const json* entidades = json_miembro(*respuesta, "entities");
  if (!entidades || !entidades->is_object()) return std::optional<json>();
  // Byte order is not numeric order: "Q10" comes before "Q9". The search's ranking plays no part
  // in this choice.
  for (const auto& [nombre, entidad] : entidades->items())  // nlohmann keeps members in byte order
    if (nombra_interprete(entidad, artista_id)) return std::optional<json>(entidad);
  return std::optional<json>();
}

Hallazgo foto_artista(const Busqueda& b, const json& artista) {
  auto archivo = declaracion_texto_leer(artista, "P18");
  if (!archivo) return sin_imagen();
  return imagen_commons_buscar(b, *archivo, "artista", b.artista);
}

}  // namespace

// The size test keeps out a bare "Q", which all_of would accept because its range is empty. An id
// that passes holds no "|", so it cannot split the joined list.
bool id_entidad_valido(std::string_view id) {
  return id.size() >= 2 && id[0] == 'Q' &&
         std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The match text is the name the search hit on, often an alias, so an artist entered under another
// name than the label is still found. The description test then drops namesakes outside music; an
// empty description holds no stem and is refused.
bool entidad_artista_coincide(const json& hit, std::string_view artista_comparable) {
  const bool nombre = texto_comparable(json_texto(json_miembro(hit, "label"))) == artista_comparable ||
                      texto_comparable(json_texto(json_miembro(json_miembro(hit, "match"), "text"))) == artista_comparable;
  if (!nombre) return false;
  const std::string descripcion = texto_comparable(json_texto(json_miembro(hit, "description")));
  return std::any_of(kPalabrasMusica.begin(), kPalabrasMusica.end(),
                     [&](std::string_view p) { return descripcion.find(p) != std::string::npos; });
}

std::optional<std::string> entidad_album_coincide(const json& hit, std::string_view album) {
  if (texto_comparable(json_texto(json_miembro(hit, "label"))) != texto_comparable(album)) return std::nullopt;
  const std::string_view id = json_texto(json_miembro(hit, "id"));
  if (!id_entidad_valido(id)) return std::nullopt;
  // Copied, because the view points into the hit and the id has to outlive it.
  return std::string(id);
}

comun::Resultado<json> entidades_pedir(const Busqueda& b, std::string_view ids) {
  // "%7C" is the encoded "|" between the values of a list.
  return metadatos_pedir(b.servicio,
                         std::string(kWikidataApi) + "/w/api.php?action=wbgetentities&ids=" + componente_codificar(ids) +
                             "&props=labels%7Cclaims&languages=es%7Cen&format=json",
                         b.n);
}

std::optional<std::string> declaracion_texto_leer(const json& entidad, std::string_view propiedad) {
  for (const json& claim : json_arreglo(json_miembro(json_miembro(entidad, "claims"), propiedad))) {
    const json* valor = json_miembro(json_miembro(json_miembro(claim, "mainsnak"), "datavalue"), "value");
    // A claim marked as unknown or no value carries no datavalue, so the next claim gets its turn.
    if (!valor) continue;
    if (const std::string* t = comun::json_texto_si(valor)) return *t;
    // A value that is not text, such as the object of an entity claim, ends the search instead of
    // falling to a later claim.
    return std::nullopt;
  }
  return std::nullopt;
}

Hallazgo paso_wikidata(const Busqueda& b) {
  auto respuesta = buscar_entidades(b, b.artista);
  if (!respuesta) return respuesta.fallo();
  const std::string artista_comparable = texto_comparable(b.artista);
  // These point into respuesta, which must stay alive and unchanged while hits is in use.
  std::vector<const json*> hits;
  for (const json& hit : json_arreglo(json_miembro(*respuesta, "search")))
    if (entidad_artista_coincide(hit, artista_comparable)) hits.push_back(&hit);
  if (hits.empty()) return sin_imagen();
  // Hits named exactly as the artist first; the reply's order within each group.
  std::stable_partition(hits.begin(), hits.end(), [&](const json* h) {
    return texto_comparable(json_texto(json_miembro(*h, "label"))) == artista_comparable;
  });

  // If A matched by alias and B and C by label, the order is now B, C, A, and the choice below
  // follows it.
  std::vector<std::string> ids;
  for (const json* h : hits)
    if (std::string_view id = json_texto(json_miembro(*h, "id")); id_entidad_valido(id)) ids.emplace_back(id);
  if (ids.empty()) return sin_imagen();
  auto entidades = entidades_pedir(b, unir_ids(ids));
  if (!entidades) return entidades.fallo();

  const json* miembros = json_miembro(*entidades, "entities");
  const json* artista = nullptr;
  std::string artista_id;
  // Walks the hits rather than the reply, whose members are sorted by name, so the preferred order
  // decides. A hit whose entity did not come back leaves the turn to the next one.
  for (const json* h : hits) {
    const std::string* id = comun::json_texto_si(json_miembro(*h, "id"));
    if (!id) continue;
    if (const json* e = json_miembro(miembros, *id)) {
      artista = e;
      artista_id = *id;
      break;
    }
  }
  if (!artista) return sin_imagen();

  // The placeholder list serves for albums too: one titled "Karaoke" or "Music" identifies no
  // record, so the artist's photo is used directly.
  if (!b.album.empty() && !artista_generico(b.album)) {
    auto album = album_buscar(b, artista_id);
    if (!album) return album.fallo();
    if (*album) {
      if (auto archivo = declaracion_texto_leer(**album, "P18")) {
        auto imagen = imagen_commons_buscar(b, *archivo, "album", b.album);
        // A failure or an image ends the step here; only an empty result moves on to the release
        // group.
        if (!imagen || *imagen) return imagen;
      }
      if (auto grupo = declaracion_texto_leer(**album, "P436")) {
        auto imagen = atajo_grupo(b, *grupo);
        if (!imagen || *imagen) return imagen;
      }
    }
  }
  // Also reached when the album was not found or none of its images could be had.
  return foto_artista(b, *artista);
}

}  // namespace rk::portadas
