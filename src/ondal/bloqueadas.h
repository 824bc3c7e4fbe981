#pragma once
// The account's blocked songs: the exchange shared by blocking and unblocking a title.
#include <cstdint>
#include <string>
#include <vector>

#include "comun/ajustes_vivos.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"

namespace rk::ondal {

struct Bloqueada {
  std::int64_t id = 0;
  std::string title;
  bool operator==(const Bloqueada&) const = default;
};

inline auto descripcion_json(std::type_identity<Bloqueada>) {
  using namespace rk::comun;
  return registro_json<Bloqueada>("Bloqueada", campo("id", &Bloqueada::id), campo("title", &Bloqueada::title));
}

// The reply of both block endpoints; a missing list reads as empty.
struct RespuestaBloqueadas {
  std::vector<Bloqueada> bloqueadas;
};

inline auto descripcion_json(std::type_identity<RespuestaBloqueadas>) {
  using namespace rk::comun;
  return registro_json<RespuestaBloqueadas>("RespuestaBloqueadas",
                                            campo("bloqueadas", &RespuestaBloqueadas::bloqueadas));
}

// POSTs the body by the common procedure and reads the reply's list of blocked songs
// ("Respuesta del servidor ilegible: {}" when it does not fit).
comun::Resultado<std::vector<Bloqueada>> bloqueadas_enviar(std::string url, const nlohmann::json& cuerpo,
                                                           const OpcionesCliente& opciones = {},
                                                           Reenvio reenvio = Reenvio::siempre);

// ondal_bloquear: blocks the title as given (neither trimmed nor checked) and answers the
// account's blocked songs after it. A block carries no request id, so it is sent again only
// when it never left.
comun::Resultado<std::vector<Bloqueada>> ondal_bloquear(comun::AjustesVivos& estado, const std::string& title,
                                                        const OpcionesCliente& opciones = {});

// ondal_desbloquear: lifts the block `id` and answers the account's blocked songs after it.
comun::Resultado<std::vector<Bloqueada>> ondal_desbloquear(comun::AjustesVivos& estado, std::int64_t id,
                                                           const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
