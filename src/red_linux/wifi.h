#pragma once
// wifi_operacion's blocking body: every accepted action first sweeps stale credential files.
#include <filesystem>
#include <string>

#include "comun/resultado.h"
#include "red_linux/redes.h"

namespace rk::red_linux {

inline constexpr const char* kTextoAccionRedInvalida = "Operación de red inválida";
inline constexpr const char* kTextoAccionSoloOtros = "Operación de red no disponible en Linux.";

struct PeticionWifi {
  std::string accion;
  std::string ssid;
  std::string bssid;
  std::string clave;  // the network key; only "conectar" reads it
};

// One of the six actions the page may send ("wifi", "autorizar", "activar", "conectar",
// "permisos_app", "ubicacion_ajustes"); anything else is refused before any work.
bool wifi_accion_valida(const std::string& accion);

// `carpeta` is the cache folder, where credential files live.
comun::Resultado<EstadoWifi> wifi_operar(const std::filesystem::path& carpeta, const PeticionWifi& peticion);

}  // namespace rk::red_linux
