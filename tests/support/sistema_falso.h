#pragma once
// A PC to take telemetry snapshots of in tests: a tree of the Linux files the snapshot reads
// (give raiz() to LectorTelemetria) and a fake nmcli alone on PATH, with LANG set. PATH and
// LANG come back as they were when it goes.
//
//   SistemaFalso pc;
//   LectorTelemetria lector(pc.raiz());
//   lector.tomar();   // ram_total_mb 7843.0, wifi_ssid "Bar Central", app_ram_mb 150.0, ...
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/medios_temporal.h"

namespace rk::pruebas {

class SistemaFalso {
 public:
  // MemTotal 8031236 kB, MemAvailable 4194304 kB, 2 GiB of swap half used, two CPUs with
  // 20% busy since boot, Ubuntu 22.04, "/" mounted, enp2s0 (a4:c3:f0:12:34:56) with traffic,
  // a ThinkCentre M70q by LENOVO, America/Mexico_City, LANG es_MX.UTF-8, BAT0 at 76%
  // charging, VmRSS 153600 kB, 1000 ticks of CPU, one CPU by cgroup quota; nmcli answers
  // the telemetry's request in the C locale with one other network and the active
  // "Bar Central" (AA:BB:CC:DD:EE:FF, signal 70, 2437 MHz, 130 Mbit/s).
  SistemaFalso();
  ~SistemaFalso();
  SistemaFalso(const SistemaFalso&) = delete;
  SistemaFalso& operator=(const SistemaFalso&) = delete;

  const std::filesystem::path& raiz() const { return raiz_.ruta(); }
  // The folder PATH holds, with nmcli in it.
  const std::filesystem::path& bin() const { return bin_.ruta(); }

  // Writes a file below the root ("proc/meminfo").
  void escribir(const std::filesystem::path& relativa, const std::string& datos) const;
  // The process's CPU time in /proc/self/stat.
  void ticks_poner(int utime) const;
  // Replaces nmcli's script body (it runs under /bin/sh with nothing else on PATH).
  void nmcli_poner(const std::string& cuerpo) const;

  static const char* const kNmcliPredeterminado;

 private:
  CarpetaTemporal raiz_{"rk-sistema"};
  CarpetaTemporal bin_{"rk-bin"};
  std::vector<std::pair<std::string, std::optional<std::string>>> previas_;
};

}  // namespace rk::pruebas
