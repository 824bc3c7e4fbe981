/*
 * Turns a catalogue into a JSON object of parallel columns and back, and keeps that text
 * compressed in memory. Writing takes two passes: the first gives each shared text a position
 * through Columna and Cadenas, the second writes the table and then the columns. Reading gathers
 * the columns in Leidas in whatever key order they come, checks that their lengths agree, and only
 * then joins row i of each into track i. catalogo_guardar and catalogo_columnas work on the text
 * as a whole and never look inside it.
 */
#include "catalogo/catalogo_compacto.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogo/pista_json.h"
#include "comun/brotli.h"
#include "comun/fatal.h"
#include "comun/json_escritor.h"
#include "comun/json_lector.h"
#include "comun/json_registro.h"

namespace rk::catalogo {
namespace {

// Stands for an absent path, as opposed to a path without a folder: "a.jpg" has the folder "",
// which gets a real position of 0 or more.
constexpr std::int64_t kNinguna = -1;

// Texts shared by the columns, each stored once. The views point into the catalogue,
// which outlives the writing.
class Cadenas {
 public:
  // The position offered to try_emplace is the list's size and is used only when the text is new,
  // so positions follow first appearance: "Rock", "Pop", "Rock" on an empty table give 0, 1, 0.
  // Map and list must grow together, or positions would stop matching the written array.
  std::int64_t indice(std::string_view texto) {
    auto [it, nueva] = posiciones_.try_emplace(texto, static_cast<std::int64_t>(lista_.size()));
    if (nueva) lista_.push_back(texto);
    return it->second;
  }
  const std::vector<std::string_view>& lista() const { return lista_; }

 private:
  std::unordered_map<std::string_view, std::int64_t> posiciones_;
  std::vector<std::string_view> lista_;
};

// One column's texts: neighbouring tracks mostly share folder, artist and album, so the
// previous track's text is tried before the table.
class Columna {
 public:
  explicit Columna(Cadenas& cadenas) : cadenas_(cadenas) {}
  std::int64_t indice(std::string_view texto) {
    // The test on indice_ covers the first call: anterior_ starts empty, so a first text of ""
    // would match it and return -1 without ever entering the table.
    if (indice_ < 0 || texto != anterior_) {
      anterior_ = texto;
      indice_ = cadenas_.indice(texto);
    }
    return indice_;
  }

 private:
  Cadenas& cadenas_;
  std::string_view anterior_;
  std::int64_t indice_ = -1;
};

// A path cut after its last "/": the folder (with the "/") and the name.
std::pair<std::string_view, std::string_view> cortar(std::string_view ruta) {
  // "/m/a.mp3" gives "/m/" and "a.mp3"; "a.mp3" gives "" and "a.mp3". Joining the halves restores
  // the path byte for byte, which the reader depends on. The views are valid only as long as the
  // text behind ruta.
  auto barra = ruta.rfind('/');
  std::size_t corte = barra == std::string_view::npos ? 0 : barra + 1;
  return {ruta.substr(0, corte), ruta.substr(corte)};
}

struct Columnas {
  std::vector<std::int64_t> artista, album, genero, tipo, origen, ruta, portada, cdg, categoria;
};

// valor must write exactly one value per call, since the reader matches rows across columns by
// position alone.
template <class Fn>
void columna(comun::EscritorJson& e, std::string_view clave, std::size_t total, Fn&& valor) {
  e.clave(clave);
  e.arreglo_abrir();
  for (std::size_t i = 0; i < total; ++i) valor(i);
  e.arreglo_cerrar();
}

void enteros(comun::EscritorJson& e, std::string_view clave, const std::vector<std::int64_t>& v) {
  columna(e, clave, v.size(), [&](std::size_t i) { e.entero(v[i]); });
}

}  // namespace

std::string catalogo_a_json_compacto(const Catalogo& catalogo) {
  const auto& pistas = catalogo.pistas;
  const std::size_t n = pistas.size();
  Cadenas cadenas;
  Columnas c;
  for (auto* v : {&c.artista, &c.album, &c.genero, &c.tipo, &c.origen, &c.ruta, &c.portada, &c.cdg, &c.categoria})
    v->reserve(n);
  // Each column remembers its own previous text but all share one table, so a folder holding both
  // a song and its cover is stored once. All positions are taken before writing starts, because
  // the table goes out first and is complete only after the last track.
  Columna artista(cadenas), album(cadenas), genero(cadenas), tipo(cadenas), origen(cadenas), ruta(cadenas),
      portada(cadenas), cdg(cadenas), categoria(cadenas);
  auto carpeta = [](Columna& columna, const std::optional<std::string>& r) {
    return r ? columna.indice(cortar(*r).first) : kNinguna;
  };
  for (const Pista& p : pistas) {
    c.artista.push_back(artista.indice(p.artista));
    c.album.push_back(album.indice(p.album));
    c.genero.push_back(genero.indice(p.genero));
    c.tipo.push_back(tipo.indice(p.tipo));
    c.origen.push_back(origen.indice(p.origen));
    c.ruta.push_back(ruta.indice(cortar(p.ruta).first));
    c.portada.push_back(carpeta(portada, p.portada));
    c.cdg.push_back(carpeta(cdg, p.cdg));
    c.categoria.push_back(categoria.indice(p.categoria));
  }

  comun::EscritorJson e;
  e.objeto_abrir();
  e.clave("cadenas");
  e.arreglo_abrir();
  for (std::string_view t : cadenas.lista()) e.texto(t);
  e.arreglo_cerrar();
  e.clave("total");
  e.entero(static_cast<std::uint64_t>(n));
  columna(e, "id", n, [&](std::size_t i) {
    const Pista& p = pistas[i];
    // With the length fixed at two bytes more than the path, prefix and suffix together prove that
    // the id is "l:" + ruta without building that string. For "/m/a.mp3" (8 bytes) only the
    // 10-byte "l:/m/a.mp3" is written as 0.
    bool derivado = p.id.size() == p.ruta.size() + 2 && p.id.starts_with("l:") && p.id.ends_with(p.ruta);
    if (derivado) e.entero(std::int64_t{0});
    else e.texto(p.id);
  });
  columna(e, "titulo", n, [&](std::size_t i) { e.texto(pistas[i].titulo); });
  enteros(e, "artista", c.artista);
  enteros(e, "album", c.album);
  enteros(e, "genero", c.genero);
  columna(e, "duracion", n, [&](std::size_t i) { e.flotante(pistas[i].duracion); });
  enteros(e, "tipo", c.tipo);
  enteros(e, "origen", c.origen);
  enteros(e, "rutaCarpeta", c.ruta);
  columna(e, "rutaNombre", n, [&](std::size_t i) { e.texto(cortar(pistas[i].ruta).second); });
  enteros(e, "portadaCarpeta", c.portada);
  // A track without a cover still writes an empty name, so the column keeps its length; the -1 in
  // portadaCarpeta is what tells it from a path.
  columna(e, "portadaNombre", n, [&](std::size_t i) {
    e.texto(pistas[i].portada ? cortar(*pistas[i].portada).second : std::string_view());
  });
  enteros(e, "cdgCarpeta", c.cdg);
  columna(e, "cdgNombre", n, [&](std::size_t i) {
    e.texto(pistas[i].cdg ? cortar(*pistas[i].cdg).second : std::string_view());
  });
  columna(e, "tamano", n, [&](std::size_t i) { e.entero(pistas[i].tamano); });
  columna(e, "karaoke", n, [&](std::size_t i) { e.entero(std::uint64_t{pistas[i].karaoke ? 1u : 0u}); });
  enteros(e, "categoria", c.categoria);
  e.clave("categorias");
  comun::json_escribir_en(e, catalogo.categorias);
  e.objeto_cerrar();
  return e.tomar();
}

namespace {

// The columns as read, before they are joined into tracks.
struct Leidas {
  std::vector<std::string> cadenas, titulo, ruta_nombre, portada_nombre, cdg_nombre;
  std::vector<std::optional<std::string>> id;  // none: "l:" + ruta
  std::vector<std::int64_t> artista, album, genero, tipo, origen, ruta, portada, cdg, categoria;
  std::vector<double> duracion;
  std::vector<std::uint64_t> tamano, karaoke;
  std::uint64_t total = 0;
  std::vector<Categoria> categorias;
};

// A quote ahead means a full id; anything else must be the number 0, which leaves an empty
// optional for catalogo_de_columnas to fill.
bool leer_ids(comun::LectorJson& l, std::vector<std::optional<std::string>>& d) {
  if (!l.arreglo_abrir()) return false;
  for (bool hay;;) {
    if (!l.arreglo_siguiente(hay)) return false;
    if (!hay) return true;
    if (l.mirar() == '"') {
      if (!l.leer_texto(d.emplace_back().emplace())) return false;
      continue;
    }
    std::uint64_t cero = 1;
    if (!comun::json_numero_leer(l, cero)) return false;
    if (cero != 0) return l.fallar("id column: a string or 0");
    d.emplace_back();
  }
}

// Unknown keys are skipped. A missing column is no error here: it stays empty and fails the length
// check later, unless total is 0 too.
bool leer_columnas(comun::LectorJson& l, Leidas& c) {
  if (l.mirar() != '{') return l.tipo_invalido("the columns object");
  if (!l.objeto_abrir()) return false;
  for (bool hay;;) {
    std::string_view clave;
    if (!l.objeto_siguiente(hay, clave)) return false;
    if (!hay) return l.terminar();
    bool ok = clave == "cadenas"          ? comun::json_leer_en(l, c.cadenas)
              : clave == "total"          ? comun::json_leer_en(l, c.total)
              : clave == "id"             ? leer_ids(l, c.id)
              : clave == "titulo"         ? comun::json_leer_en(l, c.titulo)
              : clave == "artista"        ? comun::json_leer_en(l, c.artista)
              : clave == "album"          ? comun::json_leer_en(l, c.album)
              : clave == "genero"         ? comun::json_leer_en(l, c.genero)
              : clave == "duracion"       ? comun::json_leer_en(l, c.duracion)
              : clave == "tipo"           ? comun::json_leer_en(l, c.tipo)
              : clave == "origen"         ? comun::json_leer_en(l, c.origen)
              : clave == "rutaCarpeta"    ? comun::json_leer_en(l, c.ruta)
              : clave == "rutaNombre"     ? comun::json_leer_en(l, c.ruta_nombre)
              : clave == "portadaCarpeta" ? comun::json_leer_en(l, c.portada)
              : clave == "portadaNombre"  ? comun::json_leer_en(l, c.portada_nombre)
              : clave == "cdgCarpeta"     ? comun::json_leer_en(l, c.cdg)
              : clave == "cdgNombre"      ? comun::json_leer_en(l, c.cdg_nombre)
              : clave == "tamano"         ? comun::json_leer_en(l, c.tamano)
              : clave == "karaoke"        ? comun::json_leer_en(l, c.karaoke)
              : clave == "categoria"      ? comun::json_leer_en(l, c.categoria)
              : clave == "categorias"     ? comun::json_leer_en(l, c.categorias)
                                          : l.saltar();
    if (!ok) return false;
  }
}

}  // namespace

comun::Resultado<Catalogo> catalogo_de_columnas(std::string_view texto) {
  Leidas c;
  comun::LectorJson lector(texto);
  if (!leer_columnas(lector, c)) return comun::Fallo{lector.error()};
  const std::size_t n = c.total;
  // Done before the tracks are sized, so a total that the data does not back never reaches resize,
  // and the loop below can index every column with i.
  for (std::size_t largo : {c.id.size(), c.titulo.size(), c.artista.size(), c.album.size(), c.genero.size(),
                            c.duracion.size(), c.tipo.size(), c.origen.size(), c.ruta.size(), c.ruta_nombre.size(),
                            c.portada.size(), c.portada_nombre.size(), c.cdg.size(), c.cdg_nombre.size(),
                            c.tamano.size(), c.karaoke.size(), c.categoria.size()}) {
    if (largo != n) return comun::Fallo{"columns of different lengths"};
  }
  bool fuera = false;
  // A bad position sets fuera and yields an empty text, so the loop runs on and one check after it
  // refuses the whole catalogue. The -1 of an absent path would be bad here too; ruta catches it
  // first.
  auto cadena = [&](std::int64_t k) -> const std::string& {
    static const std::string vacia;
    if (k < 0 || static_cast<std::uint64_t>(k) >= c.cadenas.size()) {
      fuera = true;
      return vacia;
    }
    return c.cadenas[static_cast<std::size_t>(k)];
  };
  auto ruta = [&](std::int64_t k, std::string& nombre) -> std::optional<std::string> {
    if (k == kNinguna) return std::nullopt;
    return cadena(k) + nombre;
  };
  Catalogo r;
  r.pistas.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Pista& p = r.pistas[i];
    p.ruta = cadena(c.ruta[i]) + c.ruta_nombre[i];
    // The path must be joined first, as a derived id is built from it.
    p.id = c.id[i] ? std::move(*c.id[i]) : "l:" + p.ruta;
    p.titulo = std::move(c.titulo[i]);
    // Shared texts are copied, as later tracks may point to the same one; texts that belong to a
    // single track are moved.
    p.artista = cadena(c.artista[i]);
    p.album = cadena(c.album[i]);
    p.genero = cadena(c.genero[i]);
    p.duracion = c.duracion[i];
    p.tipo = cadena(c.tipo[i]);
    p.origen = cadena(c.origen[i]);
    p.portada = ruta(c.portada[i], c.portada_nombre[i]);
    p.cdg = ruta(c.cdg[i], c.cdg_nombre[i]);
    p.tamano = c.tamano[i];
    p.karaoke = c.karaoke[i] == 1;
    p.categoria = cadena(c.categoria[i]);
  }
  if (fuera) return comun::Fallo{"a column points outside the shared texts"};
  r.categorias = std::move(c.categorias);
  return r;
}

namespace {
constexpr int kCalidadGuardado = 2;
}  // namespace

CatalogoGuardado catalogo_guardar(std::string_view columnas) {
  // The text's size is kept beside the bytes because decompression is given it.
  return std::make_shared<const CatalogoComprimido>(
      CatalogoComprimido{comun::brotli_comprimir(columnas, kCalidadGuardado), columnas.size()});
}

std::string catalogo_columnas(const CatalogoComprimido& guardado) {
  auto texto = comun::brotli_descomprimir(guardado.datos, guardado.tamano);
  // Our own bytes, compressed a moment ago and never written anywhere: they always read back.
  if (!texto) comun::fatal("catalogo_columnas: el catálogo guardado no se lee");
  return std::move(*texto);
}

}  // namespace rk::catalogo
