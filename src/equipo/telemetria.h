#pragma once
// The snapshot of the PC and of the jukebox process that each heartbeat carries.
//
//   nlohmann::json sistema = equipo::telemetria_sistema_tomar();
//   escritor.clave("sistema"); escritor.valor(sistema);   // 7843.0, null when not finite
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "equipo/cpu_proceso.h"
#include "equipo/sistema_lector.h"
#include "equipo/wifi_activa.h"

namespace rk::equipo {

// How long a snapshot waits for NetworkManager's list before it goes without the Wi-Fi
// members: the list is cached, so it normally comes in a fraction of a second.
inline constexpr std::chrono::milliseconds kEsperaWifi{2000};

// A JSON object, members in byte order. Sizes are MiB floats brought to the nearest whole
// (halves away from zero), cpu_pct and app_ram_mb have one decimal; members whose source
// gives nothing are left out. Always present: arquitectura, ram_total_mb, ram_usada_mb,
// ram_disponible_mb, cpu_nucleos, cpu_pct, red_tipo.
using TelemetriaSistema = nlohmann::json;

// The only architecture the program is built for, as the snapshot and the registration name it.
inline constexpr const char* kArquitectura = "x86_64";

// Takes snapshots from the Linux sources below one root folder ("/" for the real system;
// tests give a tree of fixture files). Keeps, each behind its own lock, the CPU readings
// between snapshots, so the system's use is measured over the time between two of them,
// and the previous sample of the process's CPU time.
class LectorTelemetria {
 public:
  using Reloj = std::function<std::chrono::steady_clock::time_point()>;

  // `reloj`: the monotonic clock of the process samples (steady_clock when empty);
  // `espera_wifi`: how long a snapshot waits for nmcli.
  explicit LectorTelemetria(std::filesystem::path raiz, Reloj reloj = {},
                            std::chrono::milliseconds espera_wifi = kEsperaWifi);

  // Never fails: what cannot be read is left out, and so are the Wi-Fi members when nmcli
  // has not answered within `espera_wifi`. Reads files and runs nmcli, so it runs on the
  // blocking pool, never on the UI thread. cpu_pct carries the process's share of the CPUs
  // it may use once a previous snapshot is at least one second old; before that, the whole
  // system's use.
  TelemetriaSistema tomar();

 private:
  std::filesystem::path raiz_;
  Reloj reloj_;
  std::mutex cerrojo_sistema_;
  std::optional<LectorSistema> sistema_;  // made on the first snapshot
  std::mutex cerrojo_muestra_;
  std::optional<MuestraProceso> muestra_;
  std::chrono::milliseconds espera_wifi_;
  LecturaWifi wifi_;
};

// The process-wide snapshot of the real system ("/"), its state kept for the life of the
// process.
TelemetriaSistema telemetria_sistema_tomar();

// Figures as the snapshot writes them.
double mb_cercano(std::uint64_t bytes);                // MiB, nearest whole
double una_decimal(double valor);                      // nearest tenth, halves away from zero
double dbm_desde_senal(double senal);                  // 0..100 to an approximate dBm, nearest whole

}  // namespace rk::equipo
