#pragma once
// The cover services' replies, whose shape the program does not own, are read loosely
// (comun/json_suelto.h): a member that is missing or of another type reads as absent. The
// readers of each service (Wikidata, Commons, MusicBrainz) use these names.
#include <nlohmann/json.hpp>

#include "comun/json_suelto.h"

namespace rk::portadas {

using comun::json_arreglo;
using comun::json_miembro;
using comun::json_texto;
using nlohmann::json;

}  // namespace rk::portadas
