/*
 * Ties the catalogue records to the generic JSON writer and reader, which work from the field
 * descriptions declared in the header.
 */
#include "catalogo/pista_json.h"

namespace rk::catalogo {

std::string catalogo_a_json(const Catalogo& catalogo) { return comun::json_escribir(catalogo); }

std::string pista_a_json(const Pista& pista) { return comun::json_escribir(pista); }

comun::Resultado<Pista> pista_leer(std::string_view texto) { return comun::json_leer<Pista>(texto); }

comun::Resultado<Pista> pista_leer_valor(const nlohmann::json& valor) { return comun::json_leer_valor<Pista>(valor); }

}  // namespace rk::catalogo
