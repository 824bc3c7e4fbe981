#include "catalogo/orden.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace rk::catalogo {
namespace {

struct CerrarMapa {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

UCaseMap* mapa_raiz() {
  // One per thread: scans may run side by side and a case map is not shared safely.
  thread_local std::unique_ptr<UCaseMap, CerrarMapa> mapa = [] {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CerrarMapa> m(ucasemap_open("", 0, &error));  // root: no Turkish rules
    if (U_FAILURE(error)) std::abort();
    return m;
  }();
  return mapa.get();
}

struct Clave {
  std::string categoria, artista, titulo;
};

Clave clave_de(const Pista& p) {
  return {minusculas_unicode(p.categoria), minusculas_unicode(p.artista), minusculas_unicode(p.titulo)};
}

// std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp order).
bool antes(const Clave& a, const Clave& b) {
  if (int c = a.categoria.compare(b.categoria); c != 0) return c < 0;
  if (int c = a.artista.compare(b.artista); c != 0) return c < 0;
  return a.titulo.compare(b.titulo) < 0;
}

}  // namespace

std::string minusculas_unicode(std::string_view texto) {
  if (texto.empty()) return {};
  std::string salida(texto.size() + texto.size() / 2 + 4, '\0');
  for (;;) {
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = ucasemap_utf8ToLower(mapa_raiz(), salida.data(), static_cast<int32_t>(salida.size()), texto.data(),
                                           static_cast<int32_t>(texto.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
      salida.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(error)) return std::string(texto);
    salida.resize(static_cast<std::size_t>(n));
    return salida;
  }
}

bool pista_comparar(const Pista& a, const Pista& b) { return antes(clave_de(a), clave_de(b)); }

void pistas_ordenar(std::vector<Pista>& pistas) {
  std::vector<Clave> claves;
  claves.reserve(pistas.size());
  for (const auto& p : pistas) claves.push_back(clave_de(p));
  std::vector<std::size_t> orden(pistas.size());
  std::iota(orden.begin(), orden.end(), std::size_t{0});
  std::stable_sort(orden.begin(), orden.end(), [&](std::size_t x, std::size_t y) { return antes(claves[x], claves[y]); });
  std::vector<Pista> ordenadas;
  ordenadas.reserve(pistas.size());
  for (std::size_t i : orden) ordenadas.push_back(std::move(pistas[i]));
  pistas = std::move(ordenadas);
}

std::vector<Categoria> categorias_construir(const std::vector<Pista>& pistas) {
  std::vector<Categoria> lista;
  std::unordered_map<std::string_view, std::size_t> indice;
  for (const auto& p : pistas) {
    auto [it, nueva] = indice.try_emplace(p.categoria, lista.size());
    if (nueva) {
      lista.push_back({p.categoria, p.portada, 1});
      continue;
    }
    Categoria& c = lista[it->second];
    ++c.total;
    if (!c.portada) c.portada = p.portada;
  }
  return lista;
}

}  // namespace rk::catalogo
