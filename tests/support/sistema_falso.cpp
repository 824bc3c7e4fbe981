/*
 * Builds a small Linux file tree in a temporary folder and points PATH at another folder that
 * holds a scripted nmcli. The constructor saves the environment before changing it and the
 * destructor puts it back. Later calls overwrite single files or the script, so a test can alter
 * one reading between snapshots.
 */
#include "support/sistema_falso.h"

#include <cstdlib>

#include "support/archivos_prueba.h"

namespace rk::pruebas {

namespace fs = std::filesystem;

// Answers the telemetry's exact request in the C locale only, as NetworkManager would
// answer "sí" in another one.
const char* const SistemaFalso::kNmcliPredeterminado = R"(
[ "$LC_ALL" = C ] || { echo 'sí:Otro:00\:00:1:1:1'; exit 0; }
[ "$*" = "-t -f ACTIVE,SSID,BSSID,SIGNAL,FREQ,RATE dev wifi list --rescan no" ] || exit 2
printf '%s\n' 'no:Vecino:11\:22\:33\:44\:55\:66:90:5180 MHz:540 Mbit/s' \
  'yes:Bar Central:AA\:BB\:CC\:DD\:EE\:FF:70:2437 MHz:130 Mbit/s')";

SistemaFalso::SistemaFalso() {
  for (const char* nombre : {"PATH", "LANG"}) {
    const char* v = std::getenv(nombre);
    // nullopt marks a variable that was not set, so the destructor removes it again and does not
    // leave it empty.
    previas_.emplace_back(nombre, v ? std::optional<std::string>(v) : std::nullopt);
  }
  // Nothing else on PATH: a real nmcli on this machine must not answer instead.
  setenv("PATH", bin().c_str(), 1);
  setenv("LANG", "es_MX.UTF-8", 1);
  nmcli_poner(kNmcliPredeterminado);

  escribir("proc/meminfo",
           "MemTotal:        8031236 kB\nMemFree:          900000 kB\nMemAvailable:    4194304 kB\n"
           "SwapTotal:       2097152 kB\nSwapFree:        1048576 kB\n");
  // The fields sum to 1000, of which 700 idle and 100 iowait are not busy: 200 of 1000 is the 20%.
  // Each CPU line holds half.
  escribir("proc/stat", "cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 50 0 50 350 50 0 0 0 0 0\n"
                        "cpu1 50 0 50 350 50 0 0 0 0 0\nintr 1 2 3\n");
  escribir("proc/cpuinfo", "processor\t: 0\nmodel name\t: Intel(R) Celeron(R) N5105 @ 2.00GHz  \n");
  escribir("etc/os-release", "NAME=\"Ubuntu\"\nVERSION_ID=\"22.04\"\n");
  escribir("proc/self/mounts", "sysfs /sys sysfs rw 0 0\n/dev/sda2 / ext4 rw 0 0\n");
  escribir("sys/class/net/lo/address", "00:00:00:00:00:00\n");
  escribir("sys/class/net/enp2s0/address", "A4:C3:F0:12:34:56\n");
  escribir("sys/class/net/enp2s0/statistics/rx_bytes", "52000\n");
  escribir("sys/class/net/enp2s0/statistics/tx_bytes", "1000\n");
  escribir("sys/devices/virtual/dmi/id/product_name", "ThinkCentre M70q\n");
  escribir("sys/devices/virtual/dmi/id/sys_vendor", "LENOVO\n");
  // create_symlink makes no folders: etc is there because os-release was written first. The link
  // may dangle, its text still names the zone.
  fs::create_symlink("/usr/share/zoneinfo/America/Mexico_City", raiz() / "etc/localtime");
  escribir("sys/class/power_supply/BAT0/type", "Battery\n");
  escribir("sys/class/power_supply/BAT0/capacity", "76\n");
  escribir("sys/class/power_supply/BAT0/status", "Charging\n");
  // 153600 kB / 1024 = 150 MB.
  escribir("proc/self/status", "Name:\trukcantarel\nVmPeak:\t 300000 kB\nVmRSS:\t  153600 kB\n");
  ticks_poner(1000);
  // One CPU by quota, whatever this machine's affinity.
  escribir("proc/self/cgroup", "0::/rk\n");
  escribir("proc/self/mountinfo", "30 20 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
  // Quota over period, 100000 / 100000, is one CPU. The folder is the mount point from mountinfo
  // plus the /rk path from cgroup.
  escribir("sys/fs/cgroup/rk/cpu.max", "100000 100000\n");
}

SistemaFalso::~SistemaFalso() {
  // Runs before the folder members are destroyed, so PATH has left bin() by then.
  for (const auto& [nombre, valor] : previas_) {
    if (valor) setenv(nombre.c_str(), valor->c_str(), 1);
    else unsetenv(nombre.c_str());
  }
}

void SistemaFalso::escribir(const fs::path& relativa, const std::string& datos) const {
  archivo_escribir(raiz() / relativa, datos);
}

void SistemaFalso::ticks_poner(int utime) const {
  // utime is field 14 of the line. The name in parentheses holds a space, so fields have to be
  // counted from the closing parenthesis, not by splitting the whole line.
  escribir("proc/self/stat", "77 (ruk cantarel) S 1 77 77 0 -1 0 0 0 0 0 " + std::to_string(utime) + " 0 0 0 20 0 1 0\n");
}

void SistemaFalso::nmcli_poner(const std::string& cuerpo) const { guion_poner(bin(), "nmcli", cuerpo); }

}  // namespace rk::pruebas
