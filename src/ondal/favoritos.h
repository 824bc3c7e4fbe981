#pragma once
// The account's favourite server tracks: the jukebox's star sends one path and takes the
// answered list as the new state (ondal_favorito).
#include <string>
#include <vector>

#include "comun/ajustes_vivos.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"

namespace rk::ondal {

struct RespuestaFavoritos {
  std::vector<std::string> favoritos;
};

inline auto descripcion_json(std::type_identity<RespuestaFavoritos>) {
  using namespace rk::comun;
  return registro_json<RespuestaFavoritos>("RespuestaFavoritos", campo("favoritos", &RespuestaFavoritos::favoritos));
}

// POST "{base}/api/cantarel/favorito" {path, token}: the server adds or removes the path.
// A toggle sent twice would undo itself, so it is sent again only when it never left.
// Blocks: call it off the UI thread.
comun::Resultado<std::vector<std::string>> ondal_favorito(comun::AjustesVivos& estado, const std::string& path,
                                                          const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
