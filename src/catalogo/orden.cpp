#include "catalogo/orden.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "catalogo/en_paralelo.h"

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

// Appends the lower case of the text with bytes 0 and 1 escaped as 1 1 and 1 2: the order
// of the escaped texts is theirs, and none holds the byte 0 that ends a field.
void clave_agregar(std::string& clave, std::string_view texto) {
  const std::string minusculas = minusculas_unicode(texto);
  for (char c : minusculas) {
    if (c == '\0' || c == '\1') {
      clave.push_back('\1');
      clave.push_back(static_cast<char>(c + 1));
    } else {
      clave.push_back(c);
    }
  }
}

// Below this many tracks a part per thread costs more than it saves.
constexpr std::size_t kPorParte = 8192;

// The positions of the keys in their order, ties by position (so a plain sort is stable):
// parts sorted side by side, then merged two by two.
std::vector<std::uint32_t> orden_de(const std::vector<std::string>& claves, std::size_t hilos) {
  const std::size_t n = claves.size();
  std::vector<std::uint32_t> orden(n);
  std::iota(orden.begin(), orden.end(), std::uint32_t{0});
  auto menor = [&](std::uint32_t x, std::uint32_t y) {
    const int c = claves[x].compare(claves[y]);
    return c != 0 ? c < 0 : x < y;
  };
  const std::size_t partes = std::clamp<std::size_t>(n / kPorParte, 1, std::max<std::size_t>(hilos, 1));
  if (partes == 1) {
    std::sort(orden.begin(), orden.end(), menor);
    return orden;
  }
  std::vector<std::size_t> bordes;
  for (std::size_t k = 0; k <= partes; ++k) bordes.push_back(n * k / partes);
  auto repartir = [&](std::size_t tareas, auto&& tarea) {
    std::atomic<std::size_t> siguiente{0};
    en_paralelo(std::min(hilos, tareas), [&] {
      for (std::size_t t; (t = siguiente.fetch_add(1)) < tareas;) tarea(t);
    });
  };
  repartir(partes, [&](std::size_t k) { std::sort(orden.begin() + bordes[k], orden.begin() + bordes[k + 1], menor); });
  std::vector<std::uint32_t> otro(n);
  while (bordes.size() > 2) {
    std::vector<std::size_t> nuevos;
    for (std::size_t k = 0; k + 1 < bordes.size(); k += 2) nuevos.push_back(bordes[k]);
    nuevos.push_back(n);
    repartir(nuevos.size() - 1, [&](std::size_t j) {
      const auto a = orden.begin() + bordes[2 * j], b = orden.begin() + bordes[std::min(2 * j + 1, bordes.size() - 1)],
                 c = orden.begin() + bordes[std::min(2 * j + 2, bordes.size() - 1)];
      std::merge(a, b, b, c, otro.begin() + bordes[2 * j], menor);
    });
    orden.swap(otro);
    bordes = std::move(nuevos);
  }
  return orden;
}

// Puts pistas[orden[k]] at k, following each cycle of the permutation in place: no second
// vector of tracks (its pages cost more than the moves).
void permutar(std::vector<Pista>& pistas, std::vector<std::uint32_t> orden) {
  for (std::size_t k = 0; k < orden.size(); ++k) {
    if (orden[k] == k) continue;
    Pista hueco = std::move(pistas[k]);
    std::size_t j = k;
    for (;;) {
      const std::size_t de = orden[j];
      orden[j] = static_cast<std::uint32_t>(j);
      if (de == k) {
        pistas[j] = std::move(hueco);
        break;
      }
      pistas[j] = std::move(pistas[de]);
      j = de;
    }
  }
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

std::string pista_clave(const Pista& p) {
  std::string clave;
  clave.reserve(p.categoria.size() + p.artista.size() + p.titulo.size() + 8);
  clave_agregar(clave, p.categoria);
  clave.push_back('\0');
  clave_agregar(clave, p.artista);
  clave.push_back('\0');
  clave_agregar(clave, p.titulo);
  return clave;
}

void pistas_ordenar(std::vector<Pista>& pistas) {
  std::vector<std::string> claves;
  claves.reserve(pistas.size());
  for (const auto& p : pistas) claves.push_back(pista_clave(p));
  pistas_ordenar(pistas, claves, 1);
}

void pistas_ordenar(std::vector<Pista>& pistas, const std::vector<std::string>& claves, std::size_t hilos) {
  permutar(pistas, orden_de(claves, hilos));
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
