#pragma once
// The Wi-Fi network the PC is on, from NetworkManager's cached scan.
#include <optional>
#include <string>
#include <string_view>

namespace rk::equipo {

// One "yes:" line of nmcli's list: the fields as printed, numbers where they read as one.
struct WifiActiva {
  std::string ssid;
  std::string bssid;                      // lower-cased
  std::optional<double> senal;            // 0..100
  std::optional<double> frecuencia_mhz;   // first word of "2437 MHz"
  std::optional<double> velocidad_mbps;   // first word of "130 Mbit/s"
};

// The first line of nmcli's terse list that begins with "yes:" and has at least six fields
// (ACTIVE, SSID, BSSID, SIGNAL, FREQ, RATE; more are ignored); a trailing carriage return
// is dropped. None when no line qualifies.
std::optional<WifiActiva> wifi_activa_leer(std::string_view salida);

// nmcli's list of the networks it last heard, without a new scan, run with LC_ALL=C and
// waited for without a time limit. Not UTF-8 bytes come replaced; a program that cannot
// start or exits with a status other than 0 gives the empty text.
std::string wifi_lista_nmcli();

}  // namespace rk::equipo
