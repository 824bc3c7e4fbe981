#include "catalogo/catalogo_compacto.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogo/pista_json.h"
#include "comun/json_escritor.h"

namespace rk::catalogo {
namespace {

constexpr std::int64_t kNinguna = -1;

// Texts shared by the columns, each stored once. The views point into the catalogue,
// which outlives the writing.
class Cadenas {
 public:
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
  auto barra = ruta.rfind('/');
  std::size_t corte = barra == std::string_view::npos ? 0 : barra + 1;
  return {ruta.substr(0, corte), ruta.substr(corte)};
}

struct Columnas {
  std::vector<std::int64_t> artista, album, genero, tipo, origen, ruta, portada, cdg, categoria;
};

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

std::shared_ptr<const std::string> ColumnasGuardadas::de(const std::shared_ptr<const Catalogo>& catalogo) {
  std::lock_guard bloqueo(cerrojo_);
  // Same owner: the very catalogue the text was written from (a weak pointer keeps its
  // control block, so no other catalogue can take its place).
  bool mismo = !catalogo_.owner_before(catalogo) && !catalogo.owner_before(catalogo_);
  if (!mismo || !texto_) {
    texto_.reset();
    texto_ = std::make_shared<const std::string>(catalogo_a_json_compacto(*catalogo));
    catalogo_ = catalogo;
  }
  return texto_;
}

}  // namespace rk::catalogo
