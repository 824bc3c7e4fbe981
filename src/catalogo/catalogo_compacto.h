#pragma once
// The local catalogue in columns, for the page: the same tracks and categories as the
// plain form, in about a third of the bytes. A library of 100,000 tracks is some 56 MB of
// plain JSON, and crossing into the web view costs time per byte; most of it is keys
// repeated per track, ids that repeat their path and folders, artists and albums that
// repeat across tracks.
//
// {"cadenas":[texts shared by the columns],
//  "total":N,
//  "id":[0 when the id is "l:" + ruta, else the id],
//  "titulo":[text], "artista":[c], "album":[c], "genero":[c], "duracion":[number],
//  "tipo":[c], "origen":[c],
//  "rutaCarpeta":[c], "rutaNombre":[text],            ruta = cadenas[c] + nombre
//  "portadaCarpeta":[c or -1], "portadaNombre":[text], -1: none
//  "cdgCarpeta":[c or -1], "cdgNombre":[text],
//  "tamano":[integer], "karaoke":[0 or 1], "categoria":[c],
//  "categorias":[the categories as in the plain form]}
//
// c is a position in cadenas. A path is cut after its last "/" (the folder keeps it).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "catalogo/pista.h"
#include "comun/resultado.h"

namespace rk::catalogo {

std::string catalogo_a_json_compacto(const Catalogo& catalogo);

// The tracks and categories back from the columns text (exactly those it was written from).
comun::Resultado<Catalogo> catalogo_de_columnas(std::string_view texto);

// A stored catalogue is kept as its columns text alone (the very answer the page's own load
// asks for, written once; the rare plain form is rebuilt from it), Brotli-compressed: it
// waits for a reload of the page, and the text of a big library is tens of MB that compress
// to a tenth or less, written in a few tens of ms and read back faster.
struct CatalogoComprimido {
  std::string datos;
  std::size_t tamano = 0;  // of the text
};
using CatalogoGuardado = std::shared_ptr<const CatalogoComprimido>;

CatalogoGuardado catalogo_guardar(std::string_view columnas);
// The columns text back.
std::string catalogo_columnas(const CatalogoComprimido& guardado);

}  // namespace rk::catalogo
