// The heartbeat's system snapshot on this machine: the median of 100 snapshots with a fake
// nmcli (first on PATH) that prints one active network and exits, beside the plain way a
// user would gather the same facts: one shell script that cats the same /proc, /sys and
// /etc files and runs the same nmcli. The same pair without nmcli shows the file reading
// apart from the process start. Goal: a snapshot under 20 ms.
//
//   bench_telemetria [repeticiones]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "comun/proceso.h"
#include "equipo/telemetria.h"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

struct Cifras {
  double mediana = 0, p90 = 0;
};

Cifras medir(int veces, const std::function<void()>& paso) {
  paso();  // warm: page cache, the lookup of nmcli, the reader's first refresh
  std::vector<double> ms;
  for (int i = 0; i < veces; ++i) {
    const auto t0 = Reloj::now();
    paso();
    ms.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 9 / 10]};
}

constexpr const char* kLinea = R"(yes:Bar Central:AA\:BB\:CC\:DD\:EE\:FF:70:2437 MHz:130 Mbit/s)";

// What the snapshot reads, as a script would name it.
constexpr const char* kArchivos =
    "/proc/meminfo /proc/stat /proc/cpuinfo /proc/self/mounts /etc/os-release /etc/lsb-release "
    "/sys/class/net/*/address /sys/class/net/*/statistics/rx_bytes /sys/class/net/*/statistics/tx_bytes "
    "/sys/devices/virtual/dmi/id/product_name /sys/devices/virtual/dmi/id/sys_vendor /etc/timezone "
    "/sys/class/power_supply/*/type /sys/class/power_supply/*/capacity /sys/class/power_supply/*/status "
    "/proc/self/status /proc/self/stat /proc/self/cgroup /proc/self/mountinfo";

// Padded by characters, not bytes, so accented names keep the columns straight.
void fila(const std::string& nombre, const Cifras& c) {
  const auto ancho = std::count_if(nombre.begin(), nombre.end(), [](char b) { return (b & 0xC0) != 0x80; });
  std::printf("| %s%s | %8.3f | %8.3f |\n", nombre.c_str(), std::string(58 - std::min<long>(58, ancho), ' ').c_str(),
              c.mediana, c.p90);
}

}  // namespace

int main(int argc, char** argv) {
  const int veces = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const fs::path bin = fs::temp_directory_path() / ("rk-bench-telemetria-" + std::to_string(::getpid()));
  fs::create_directories(bin);
  {
    std::ofstream f(bin / "nmcli");
    f << "#!/bin/sh\nprintf '%s\\n' '" << kLinea << "'\n";
  }
  fs::permissions(bin / "nmcli", fs::perms::owner_all);
  const std::string path_original = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  const std::string path_con_nmcli = bin.string() + ":" + path_original;
  const std::string guion = std::string("cat ") + kArchivos + " >/dev/null 2>&1; uname -r >/dev/null; ";
  const std::string guion_nmcli =
      guion + "nmcli -t -f ACTIVE,SSID,BSSID,SIGNAL,FREQ,RATE dev wifi list --rescan no >/dev/null";

  rk::equipo::LectorTelemetria lector("/");
  auto instantanea = [&] {
    auto t = lector.tomar();
    if (!t.contains("arquitectura")) std::abort();
  };
  auto script = [](const std::string& cuerpo) {
    return [cuerpo] {
      auto r = rk::comun::proceso_ejecutar("sh", {"-c", cuerpo});
      if (!r) std::abort();
    };
  };

  setenv("PATH", path_con_nmcli.c_str(), 1);
  const Cifras con = medir(veces, instantanea);
  const Cifras guion_con = medir(veces, script(guion_nmcli));
  // The floor both pay: starting the fake nmcli once and reading its answer.
  const Cifras solo_nmcli = medir(veces, [] {
    auto r = rk::comun::proceso_ejecutar("nmcli", {"-t"}, {.entorno_extra = {"LC_ALL=C"}});
    if (!r) std::abort();
  });
  if (lector.tomar().value("red_tipo", "") != "wifi") std::fprintf(stderr, "el nmcli falso no contestó\n");
  // Without nmcli on PATH the run fails at the lookup: what is left is reading the files.
  setenv("PATH", "/usr/bin:/bin", 1);
  const bool hay_nmcli_real = rk::comun::programa_buscar("nmcli").has_value();
  const Cifras sin = medir(veces, instantanea);
  const Cifras guion_sin = medir(veces, script(guion));
  setenv("PATH", path_original.c_str(), 1);
  fs::remove_all(bin);

  std::printf("Instantánea de telemetría, %d repeticiones (ms)%s\n\n", veces,
              hay_nmcli_real ? " [aviso: hay un nmcli real en /usr/bin]" : "");
  std::printf("| %-58s | %8s | %8s |\n", "medida", "mediana", "p90");
  std::printf("|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str());
  fila("telemetria: instantánea con nmcli falso", con);
  fila("guion sh: cat de los mismos archivos + nmcli falso", guion_con);
  fila("sólo arrancar el nmcli falso y leer su salida", solo_nmcli);
  fila("telemetria: instantánea sin nmcli", sin);
  fila("guion sh: cat de los mismos archivos", guion_sin);
  std::printf("\nrazón instantánea / guion: con nmcli %.2f, sin nmcli %.2f (meta: instantánea < 20 ms: %s)\n",
              con.mediana / guion_con.mediana, sin.mediana / guion_sin.mediana, con.mediana < 20.0 ? "sí" : "no");
  return 0;
}
