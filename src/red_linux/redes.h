#pragma once
// The Wi-Fi networks nmcli hears, and the state the Wi-Fi dialog shows.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "comun/resultado.h"

namespace rk::red_linux {

// One access point of nmcli's list.
struct Red {
  std::string ssid;  // never empty
  std::string bssid;
  unsigned senal = 0;  // percent, 0..100
  std::string seguridad;  // nmcli's text, "Abierta" when it gave none
  bool protegida = false;
  bool empresarial = false;  // 802.1X, EAP or WEP: joined only from the system's settings
  bool actual = false;
  std::string interfaz;
};

struct EstadoWifi {
  bool activo = false;  // the radio is on
  std::string ssid;      // the current network's, or empty
  std::string interfaz;  // the current network's adapter, else the first network's
  std::vector<Red> redes;  // as nmcli listed them: several entries for one name are kept
  std::optional<bool> conectado;  // only after a confirmed join
};

// The list's columns, terse and escaped.
inline constexpr const char* kCamposLista = "SSID,BSSID,SIGNAL,SECURITY,IN-USE,DEVICE";

// One line of the list; none for a line that is not exactly six fields or names no network
// (a hidden one).
std::optional<Red> red_leer(std::string_view linea);

// Every network of nmcli's output, in its order.
std::vector<Red> redes_leer(std::string_view salida);

// The radio's state and the list, from two nmcli runs (the list is asked for even with the
// radio off); the first failure is the answer.
comun::Resultado<EstadoWifi> redes_listar();

// The reply the page reads, members in key order.
nlohmann::json red_json(const Red& red);
nlohmann::json estado_wifi_json(const EstadoWifi& estado);

}  // namespace rk::red_linux
