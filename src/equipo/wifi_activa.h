#pragma once
// The Wi-Fi network the PC is on, from NetworkManager's cached scan.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

// A cached list is printed at once; a NetworkManager that takes this long is stuck.
inline constexpr std::chrono::milliseconds kLimiteWifiNmcli{10000};

// nmcli's list of the networks it last heard, without a new scan, run with LC_ALL=C and
// waited for at most `limite`. Not UTF-8 bytes come replaced; a program that cannot start,
// exits with a status other than 0 or passes the limit gives the empty text.
std::string wifi_lista_nmcli(std::chrono::milliseconds limite = kLimiteWifiNmcli);

// The snapshot's reading of that list. The run goes on a thread of its own, one at a time,
// so that a snapshot waits for a stuck NetworkManager only as long as it chooses and then
// goes without the Wi-Fi members.
class LecturaWifi {
 public:
  using Leer = std::function<std::string()>;
  explicit LecturaWifi(Leer leer = [] { return wifi_lista_nmcli(); });

  // The list of the run under way (or of one started now) if it ends within `espera`; none
  // otherwise. A run left behind ends by itself within the runner's limit.
  std::optional<std::string> tomar(std::chrono::milliseconds espera);

 private:
  struct Estado {
    std::mutex m;
    std::condition_variable terminada;
    bool en_curso = false;
    std::uint64_t terminadas = 0;
    std::string salida;  // of the last run that ended
  };
  std::shared_ptr<Estado> e_ = std::make_shared<Estado>();
  Leer leer_;
};

}  // namespace rk::equipo
