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

#include <memory>
#include <mutex>
#include <string>

#include "catalogo/pista.h"

namespace rk::catalogo {

std::string catalogo_a_json_compacto(const Catalogo& catalogo);

// The columns text of the catalogue last asked for, written once: a stored catalogue never
// changes, and the page loads the same one again after every settings change or unblock.
class ColumnasGuardadas {
 public:
  std::shared_ptr<const std::string> de(const std::shared_ptr<const Catalogo>& catalogo);

 private:
  std::mutex cerrojo_;
  std::weak_ptr<const Catalogo> catalogo_;
  std::shared_ptr<const std::string> texto_;
};

}  // namespace rk::catalogo
