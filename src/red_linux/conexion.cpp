/*
 * Joins a Wi-Fi network by running nmcli, NetworkManager's command-line tool. wifi_conectar picks
 * the network from a fresh listing, creates a profile that lacks the key and has conexion_levantar
 * bring it up, with the key passed in a temporary file instead of an argument. A second listing
 * then confirms which network is in use.
 */
#include "red_linux/conexion.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "comun/archivo_atomico.h"
#include "comun/hashes.h"
#include "comun/utf8.h"
#include "red_linux/credenciales.h"
#include "red_linux/nmcli.h"

namespace rk::red_linux {

namespace fs = std::filesystem;

// "WPA3" alone gives "sae"; "WPA2 WPA3" gives "wpa-psk", since a mixed network still admits WPA2
// clients.
std::string gestion_clave(const std::string& seguridad) {
  bool wpa3_solo = seguridad.find("WPA3") != std::string::npos && seguridad.find("WPA2") == std::string::npos;
  return wpa3_solo ? "sae" : "wpa-psk";
}

comun::Resultado<void> conexion_levantar(const std::string& perfil, bool protegida, const fs::path& carpeta,
                                         const std::string& clave) {
  std::vector<std::string> levantar = {"--wait", "25", "connection", "up", "id", perfil};
  if (!protegida) {
    auto r = nmcli_ejecutar(levantar);
    if (!r) return r.fallo();
    return {};
  }
  if (!comun::carpeta_crear(carpeta)) return comun::Fallo{kTextoConexionNoPreparada};
  auto credencial = credencial_crear(carpeta, clave);
  if (!credencial) return credencial.fallo();
  // The file with the key already exists at this point, so this refusal has to delete it as well.
  if (!comun::utf8_valido(credencial->native())) {
    ::unlink(credencial->c_str());
    return comun::Fallo{kTextoRutaCredencial};
  }
  levantar.insert(levantar.end(), {"passwd-file", credencial->native()});
  // nmcli waits up to 25 s for the activation, so the file must last until it returns. It is
  // removed before the result is examined, so a failure does not leave it behind.
  auto r = nmcli_ejecutar(levantar);
  ::unlink(credencial->c_str());
  if (!r) return r.fallo();
  return {};
}

comun::Resultado<EstadoWifi> wifi_conectar(const fs::path& carpeta, const std::string& ssid, const std::string& bssid,
                                           const std::string& clave) {
  auto antes = redes_listar();
  if (!antes) return antes.fallo();
  // An empty bssid accepts the first access point listed under that name.
  auto red = std::find_if(antes->redes.begin(), antes->redes.end(), [&](const Red& r) {
    return r.ssid == ssid && (bssid.empty() || r.bssid == bssid);
  });
  if (red == antes->redes.end()) return comun::Fallo{kTextoRedFuera};
  if (red->empresarial) return comun::Fallo{kTextoRedEmpresarial};
  // The key goes into a one-line file: a line break would smuggle in another property.
  if (clave.find_first_of("\r\n") != std::string::npos) return comun::Fallo{kTextoClaveConSalto};

  // The random suffix keeps the name apart from existing profiles, so the delete below hits only
  // this one.
  const std::string perfil = kPrefijoPerfil + comun::hex16(comun::aleatorio_u64());
  std::vector<std::string> crear = {"--wait", "15",     "connection", "add",    "type", "wifi",
                                    "ifname", red->interfaz, "con-name", perfil, "ssid", ssid};
  // Flag 2 tells NetworkManager not to store the key, which is why activation has to supply it.
  if (red->protegida)
    crear.insert(crear.end(), {"wifi-sec.key-mgmt", gestion_clave(red->seguridad), "wifi-sec.psk-flags", "2"});
  if (auto creado = nmcli_ejecutar(crear); !creado) return creado.fallo();

  // The profile exists by now, so without the delete each failed attempt would leave one more. The
  // delete's own result is ignored, and the caller gets the activation's failure.
  if (auto arriba = conexion_levantar(perfil, red->protegida, carpeta, clave); !arriba) {
    (void)nmcli_ejecutar({"connection", "delete", "id", perfil});
    return arriba.fallo();
  }

  auto despues = redes_listar();
  if (!despues) return despues.fallo();
  // A successful nmcli run is not taken as proof: the network in use must bear the requested name.
  if (despues->ssid != ssid) return comun::Fallo{kTextoConexionNoConfirmada};
  despues->conectado = true;
  return despues;
}

}  // namespace rk::red_linux
