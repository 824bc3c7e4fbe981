#include "catalogo/zip_karaoke.h"

#include <string>

#include "catalogo/caratulas.h"
#include "catalogo/etiquetas.h"
#include "catalogo/extensiones.h"
#include "catalogo/flujo_archivo.h"
#include "catalogo/huella.h"
#include "catalogo/ruta_texto.h"
#include "catalogo/titulo_limpiar.h"
#include "catalogo/zip_archivo.h"
#include "catalogo/zip_extraer.h"

namespace rk::catalogo {

std::optional<Pista> zip_karaoke_leer(const std::filesystem::path& zip, const std::filesystem::path& carpeta_cache,
                                      const PortadaCarpeta& portada_carpeta) {
  auto archivo = ZipArchivo::abrir(zip);
  if (!archivo || archivo->cantidad() == 0) return std::nullopt;

  // Every entry is looked at, in order; the first of each kind wins. Entries that cannot be
  // opened (encrypted, unknown method, bad local header) are passed over.
  std::optional<std::string> medio, grafico;
  for (std::size_t i = 0; i < archivo->cantidad(); ++i) {
    if (!archivo->entrada_abrir(i)) continue;
    const std::string& nombre = archivo->entrada(i).nombre;
    std::string ext = extension_minusculas(std::filesystem::path(nombre));
    if (ext == "cdg" && !grafico) grafico = nombre;
    if ((extension_es_audio(ext) || extension_es_video(ext)) && !medio) medio = nombre;
  }
  if (!medio || !grafico) return std::nullopt;

  auto huella = huella_archivo(zip);
  if (!huella) return std::nullopt;
  std::filesystem::path carpeta = carpeta_cache / "karaoke" / huella_hash(*huella);
  auto ruta_medio = zip_entrada_extraer(*archivo, *medio, carpeta);
  if (!ruta_medio) return std::nullopt;
  auto ruta_grafico = zip_entrada_extraer(*archivo, *grafico, carpeta);
  if (!ruta_grafico) return std::nullopt;

  Pista p;
  p.ruta = ruta_texto(*ruta_medio);
  p.id = "l:" + p.ruta;
  p.titulo = titulo_limpiar(ruta_texto(ruta_medio->stem()));
  p.tipo = extension_es_video(extension_minusculas(*ruta_medio)) ? "video" : "audio";
  p.origen = "local";
  p.portada = portada_carpeta ? portada_carpeta(zip) : caratula_carpeta_buscar(zip, carpeta_cache);
  p.cdg = ruta_texto(*ruta_grafico);
  FlujoArchivo flujo(*ruta_medio);
  p.tamano = flujo.isOpen() ? static_cast<std::uint64_t>(flujo.metadatos().st_size) : 0;
  p.karaoke = true;
  p.categoria = categoria_de_carpeta(zip.parent_path());

  // Only the title and the artist come from the tags; an archive track has no album, genre,
  // duration or tag picture.
  Etiquetas etiquetas = etiquetas_leer(flujo, extension_minusculas(*ruta_medio));
  if (!etiquetas.artista.empty()) p.artista = etiquetas.artista;
  if (!etiquetas.titulo.empty()) p.titulo = etiquetas.titulo;
  if (p.artista.empty()) p.artista = p.categoria;
  return p;
}

}  // namespace rk::catalogo
