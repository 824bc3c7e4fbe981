#pragma once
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

// Stable sort of the tracks into catalogue order; each track's keys are computed once.
void pistas_ordenar(std::vector<Pista>& pistas);

// Categories of tracks already in catalogue order, by exact categoria bytes, in order of
// first appearance; a category's cover is the first cover among its tracks.
std::vector<Categoria> categorias_construir(const std::vector<Pista>& pistas);

}  // namespace rk::catalogo
