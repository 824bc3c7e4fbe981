#pragma once
// The system-information reader: memory, swap and the CPUs' use from /proc, with the last
// CPU reading kept so use is measured between two refreshes rather than by sampling twice.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace rk::equipo {

// /proc/meminfo, in bytes.
struct Memoria {
  std::uint64_t total = 0;
  std::uint64_t disponible = 0;
  std::uint64_t swap_total = 0;
  std::uint64_t swap_libre = 0;
};

// The first line of /proc/stat: all CPUs' time since boot, in ticks.
struct TiemposCpu {
  std::uint64_t total = 0;
  std::uint64_t ocioso = 0;  // idle and waiting for I/O
};

// Reads below `raiz` (the real system under "/"). What cannot be read reads as zero or
// empty; nothing here fails.
class LectorSistema {
 public:
  // Reads the CPU model once: it does not change while the program runs.
  explicit LectorSistema(std::filesystem::path raiz);

  void memoria_refrescar();
  // Takes new CPU times and the number of CPUs listed. The use is the busy share of all CPUs'
  // time since the previous refresh; on the first one, since boot.
  void cpu_refrescar();

  const Memoria& memoria() const { return memoria_; }
  double cpu_uso_pct() const { return cpu_uso_pct_; }
  std::size_t cpu_nucleos() const { return cpu_nucleos_; }
  // The first CPU's model name, trimmed; empty when /proc/cpuinfo names none.
  const std::string& cpu_modelo() const { return cpu_modelo_; }

 private:
  std::filesystem::path raiz_;
  Memoria memoria_;
  TiemposCpu previos_;
  double cpu_uso_pct_ = 0.0;
  std::size_t cpu_nucleos_ = 0;
  std::string cpu_modelo_;
};

}  // namespace rk::equipo
