#pragma once
// What one cover search carries through its steps (consulta.h): the normalised artist and
// album, the cover folder, the key of their files and the search's own number, with the
// service every request goes through. Each step ends in an image, nothing, or a failure.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "comun/resultado.h"
#include "portadas/portada.h"
#include "portadas/servicio_portadas.h"

namespace rk::portadas {

struct Busqueda {
  ServicioPortadas& servicio;
  std::string artista;             // normalised, not generic
  std::string album;               // normalised; may be empty
  std::filesystem::path carpeta;   // the cover folder
  std::string clave;               // portada_clave(artista, album)
  std::uint64_t n = 0;             // the value of `generacion` this search set
};

// An image, nothing (none), or a failure text.
using Hallazgo = comun::Resultado<std::optional<Portada>>;

inline Hallazgo sin_imagen() { return std::optional<Portada>(); }

}  // namespace rk::portadas
