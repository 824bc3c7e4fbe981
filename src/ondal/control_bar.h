#pragma once
// The bar's settings on the account server as the operator panel reads and saves them
// (ondal_control, ondal_guardar_control). Nothing is kept on this side.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comun/ajustes_vivos.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "ondal/bloqueadas.h"
#include "ondal/cliente_servidor.h"
#include "ondal/perfil.h"

namespace rk::ondal {

// What the account is playing now, both texts worded by the server.
struct AhoraSuena {
  std::string pista;
  std::string cuando;
};

inline auto descripcion_json(std::type_identity<AhoraSuena>) {
  using namespace rk::comun;
  return registro_json<AhoraSuena>("AhoraSuena", campo("pista", &AhoraSuena::pista),
                                   campo("cuando", &AhoraSuena::cuando));
}

// The control read; every member may be missing (the empty profile, empty lists, nothing
// playing).
struct PanelControl {
  Perfil perfil;
  std::vector<Bloqueada> bloqueadas;
  std::vector<std::string> recientes;
  std::optional<AhoraSuena> ahora;
};

inline auto descripcion_json(std::type_identity<PanelControl>) {
  using namespace rk::comun;
  return registro_json<PanelControl>("PanelControl", campo("perfil", &PanelControl::perfil),
                                     campo("bloqueadas", &PanelControl::bloqueadas),
                                     campo("recientes", &PanelControl::recientes),
                                     campo("ahora", &PanelControl::ahora));
}

// The reply of a save: the profile with the saved settings, required.
struct RespuestaControl {
  Perfil perfil;
};

inline auto descripcion_json(std::type_identity<RespuestaControl>) {
  using namespace rk::comun;
  return registro_json<RespuestaControl>("R", campo("perfil", &RespuestaControl::perfil).requerido());
}

// The bar settings the panel saves, as the page names them.
struct ControlBar {
  std::string anuncio;
  bool anuncio_activo = false;
  bool mantenimiento = false;
  std::int64_t umbral_bajo = 0;
};

// GET "{base}/api/cantarel/control?token={}". Blocks: call it off the UI thread.
comun::Resultado<PanelControl> ondal_control(comun::AjustesVivos& estado, const OpcionesCliente& opciones = {});

// POST "{base}/api/cantarel/control" with the settings unchecked (their limits are the
// panel's and the server's); answers the saved profile. Blocks: call it off the UI thread.
comun::Resultado<Perfil> ondal_guardar_control(comun::AjustesVivos& estado, const ControlBar& control,
                                               const OpcionesCliente& opciones = {});

}  // namespace rk::ondal
