#pragma once
// Images on Wikimedia Commons, used only under a free licence and answered with their
// author, licence and page so the guest can see the credits.
#include <string>
#include <string_view>

#include "portadas/busqueda.h"

namespace rk::portadas {

// One file of Commons ("Ana en vivo.jpg", a P18 value): its 600-pixel rendition (or the file
// itself) downloaded as the search's image, with `tipo` ("album" or "artista") and `titulo`
// in the credits. Nothing when Commons has no information for it, its licence is not a free
// one or the image is gone (404). At most two requests.
Hallazgo imagen_commons_buscar(const Busqueda& b, std::string_view archivo, std::string_view tipo,
                               std::string_view titulo);

// "CC0", "PD", or a name that begins with "CC BY" or "Public domain"; case-sensitive, after
// html_limpiar.
bool licencia_aceptada(std::string_view licencia);

// The plain text of the HTML Commons puts in its metadata: the first 3,000 characters, tags
// dropped (every ">" a space), then "&amp;", "&quot;", "&#39;" and "&nbsp;" replaced in that
// order, one pass each, white space made single spaces, at most 500 characters kept.
std::string html_limpiar(std::string_view texto);

}  // namespace rk::portadas
