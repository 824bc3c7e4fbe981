/*
 * Turns a Commons file name into a downloaded image with its credits. One metadata request gives
 * the licence, the addresses and the author; the licence is cleaned and judged first, and only an
 * accepted one leads to the image request. Missing information, a refused licence and a 404 all
 * end as no image, while request failures are passed on as they are.
 */
#include "portadas/commons.h"

#include "comun/utf8.h"
#include "portadas/acceso.h"
#include "portadas/lectura_json.h"
#include "portadas/servicios.h"

namespace rk::portadas {
namespace {

constexpr std::size_t kHtmlLeido = 3000;
constexpr std::size_t kHtmlGuardado = 500;

// The search resumes after each match in the original text, so new text is not scanned again:
// "&amp;amp;" becomes "&amp;" and no more. `buscado` must not be empty, or `i` would never
// advance.
std::string reemplazar_todo(std::string_view texto, std::string_view buscado, std::string_view nuevo) {
  std::string salida;
  for (std::size_t i = 0;;) {
    const std::size_t j = texto.find(buscado, i);
    if (j == std::string_view::npos) {
      salida += texto.substr(i);
      return salida;
    }
    salida += texto.substr(i, j - i);
    salida += nuevo;
    i = j + buscado.size();
  }
}

// The member's "value" text inside extmetadata, or none.
const std::string* metadato(const json* extmetadata, std::string_view nombre) {
  return comun::json_texto_si(json_miembro(json_miembro(extmetadata, nombre), "value"));
}

// The first page, in byte order of page names, that carries image information.
const json* informacion_imagen(const json& respuesta) {
  // The result points into `respuesta`, which must outlive it. An absent member passes through the
  // nested json_miembro calls as absent, so one test covers both levels.
  const json* paginas = json_miembro(json_miembro(respuesta, "query"), "pages");
  if (!paginas || !paginas->is_object()) return nullptr;
  for (const auto& [nombre, pagina] : paginas->items()) {
    const json* info = json_miembro(pagina, "imageinfo");
    if (info && info->is_array() && !info->empty()) return &(*info)[0];
  }
  return nullptr;
}

}  // namespace

bool licencia_aceptada(std::string_view l) {
  return l == "CC0" || l == "PD" || l.starts_with("CC BY") || l.starts_with("Public domain");
}

// For example, "<b>Ana</b> &amp; Luis" becomes " Ana  &amp; Luis" once the tags are dropped, then
// "Ana & Luis" after the replacement and the joining of words.
std::string html_limpiar(std::string_view texto) {
  texto = comun::texto_recortar(texto, kHtmlLeido);
  std::string sin_etiquetas;
  bool en_etiqueta = false;
  for (char c : texto) {
    if (c == '>') {
      // The space keeps words apart where only a tag divided them: "Ana<br>Luis" gives "Ana Luis".
      // A "<" that is never closed drops the rest of the text.
      sin_etiquetas += ' ';
      en_etiqueta = false;
    } else if (c == '<') {
      en_etiqueta = true;
    } else if (!en_etiqueta) {
      sin_etiquetas += c;
    }
  }
  std::string t = reemplazar_todo(sin_etiquetas, "&amp;", "&");
  t = reemplazar_todo(t, "&quot;", "\"");
  t = reemplazar_todo(t, "&#39;", "'");
  t = reemplazar_todo(t, "&nbsp;", " ");
  std::string unido;
  for (std::string_view p : comun::texto_palabras(t)) {
    if (!unido.empty()) unido += ' ';
    unido += p;
  }
  return std::string(comun::texto_recortar(unido, kHtmlGuardado));
}

Hallazgo imagen_commons_buscar(const Busqueda& b, std::string_view archivo, std::string_view tipo,
                               std::string_view titulo) {
  const std::string titulo_archivo = componente_codificar("File:" + std::string(archivo));
  auto respuesta = metadatos_pedir(b.servicio,
                                   std::string(kCommonsSitio) + "/w/api.php?action=query&prop=imageinfo&titles=" +
                                       titulo_archivo + "&iiprop=url%7Cextmetadata&iiurlwidth=600&format=json",
                                   b.n);
  if (!respuesta) return respuesta.fallo();
  const json* info = informacion_imagen(*respuesta);
  if (!info) return sin_imagen();
  const json* meta = json_miembro(*info, "extmetadata");
  const std::string* nombre_licencia = metadato(meta, "LicenseShortName");
  // A missing licence becomes an empty text, which licencia_aceptada refuses, so a file of unknown
  // licence is not downloaded.
  const std::string licencia = html_limpiar(nombre_licencia ? *nombre_licencia : "");
  if (!licencia_aceptada(licencia)) return sin_imagen();
  std::string_view direccion = json_texto(json_miembro(*info, "thumburl"));
  // The full file is used only when the reply has no scaled rendition; it must still fit the image
  // limit.
  if (direccion.empty()) direccion = json_texto(json_miembro(*info, "url"));
  if (direccion.empty()) return sin_imagen();

  auto descargada = imagen_descargar(b.servicio, std::string(direccion), b.carpeta, b.clave, b.n);
  if (!descargada) return descargada.fallo();
  if (!*descargada) return sin_imagen();

  const std::string* autor = metadato(meta, "Artist");
  const std::string* licencia_url = metadato(meta, "LicenseUrl");
  // The slash ends the host text, so a longer host that merely begins the same way does not match
  // and the general Commons page is linked instead.
  const std::string creative_commons = std::string(kCreativeCommons) + "/";
  Portada p;
  p.ruta = (*descargada)->string();
  p.titulo = titulo;
  p.artista = b.artista;
  p.tipo = tipo;
  p.fuente = "Wikimedia Commons";
  p.pagina = std::string(kCommonsSitio) + "/wiki/" + titulo_archivo;
  p.autor = autor ? html_limpiar(*autor) : "";
  // Tested after cleaning, because an author made only of tags also ends up empty.
  if (p.autor.empty()) p.autor = "Autor indicado en la fuente";
  p.licencia = licencia;
  p.licenciaUrl = licencia_url && licencia_url->starts_with(creative_commons)
                      ? *licencia_url
                      : std::string(kCommonsSitio) + "/wiki/Commons:Reusing_content_outside_Wikimedia";
  return std::optional<Portada>(std::move(p));
}

}  // namespace rk::portadas
