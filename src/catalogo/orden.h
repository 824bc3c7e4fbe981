#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/pista.h"

namespace rk::catalogo {

// Full Unicode lower case (default mappings, final sigma in context, no other folding).
std::string minusculas_unicode(std::string_view texto);

// True when a comes strictly before b: categoria, then artista, then titulo, each
// lower-cased and compared as UTF-8 bytes.
bool pista_comparar(const Pista& a, const Pista& b);

// The bytes whose plain byte order is the order of pista_comparar: categoria, artista and
// titulo lower-cased, each joined by a byte 0 (bytes 0 and 1 inside them escaped, so a field
// that is a prefix of another still sorts first). Computed once per track.
std::string pista_clave(const Pista& p);

// Stable sort of the tracks into catalogue order; each track's keys are computed once.
void pistas_ordenar(std::vector<Pista>& pistas);
// The same with the keys already computed (claves[i] is pista_clave(pistas[i])), on up to
// `hilos` threads; the result is the same for any number.
void pistas_ordenar(std::vector<Pista>& pistas, const std::vector<std::string>& claves, std::size_t hilos);

// Categories of tracks already in catalogue order, by exact categoria bytes, in order of
// first appearance; a category's cover is the first cover among its tracks.
std::vector<Categoria> categorias_construir(const std::vector<Pista>& pistas);

}  // namespace rk::catalogo
