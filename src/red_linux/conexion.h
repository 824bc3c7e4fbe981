#pragma once
// Joining a Wi-Fi network: a new "RukCantarel-" profile, brought up with the key handed over
// in a one-shot file, deleted again when it does not come up, and confirmed by a fresh list.
#include <filesystem>
#include <string>

#include "comun/resultado.h"
#include "red_linux/redes.h"

namespace rk::red_linux {

inline constexpr const char* kPrefijoPerfil = "RukCantarel-";
inline constexpr const char* kTextoRedFuera = "La red ya no está al alcance. Actualiza la lista.";
inline constexpr const char* kTextoRedEmpresarial = "Configura esta red desde los ajustes del sistema.";
inline constexpr const char* kTextoClaveConSalto = "La contraseña no puede contener saltos de línea.";
inline constexpr const char* kTextoConexionNoPreparada = "No se pudo preparar la conexión";
inline constexpr const char* kTextoRutaCredencial = "Ruta de credencial inválida";
inline constexpr const char* kTextoConexionNoConfirmada =
    "NetworkManager todavía no confirma la conexión. Actualiza las redes.";

// "sae" for a network that offers WPA3 alone, "wpa-psk" for anything else.
std::string gestion_clave(const std::string& seguridad);

// Brings the new profile up: an open network directly; a protected one with its key in a
// credential file of the folder that exists only while nmcli runs.
comun::Resultado<void> conexion_levantar(const std::string& perfil, bool protegida,
                                         const std::filesystem::path& carpeta, const std::string& clave);

// The whole join: the network must be listed (with that access point when `bssid` is given)
// and the system must report it as current afterwards. Answers the fresh list with
// `conectado`.
comun::Resultado<EstadoWifi> wifi_conectar(const std::filesystem::path& carpeta, const std::string& ssid,
                                           const std::string& bssid, const std::string& clave);

}  // namespace rk::red_linux
