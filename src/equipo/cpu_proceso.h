#pragma once
// The program's own CPU share between two snapshots.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace rk::equipo {

// CPU time the process had used (user plus system, in ticks of 1/100 s) at a moment of the
// monotonic clock.
struct MuestraProceso {
  std::uint64_t ticks = 0;
  std::chrono::steady_clock::time_point instante;
};

// utime + stime from <raiz>/proc/self/stat; none when the file or the fields are missing.
std::optional<std::uint64_t> ticks_proceso_leer(const std::filesystem::path& raiz);

// The CPUs this process may use: those of its affinity mask, fewer when its control
// group's CPU quota allows fewer (quota over period, at least 1); the quota is read from
// the cgroup files below `raiz`. 1 when nothing can be learnt.
unsigned cpus_disponibles(const std::filesystem::path& raiz);

// The share of the `cpus` CPUs the process used since `previa`, in percent with one
// decimal, at most 100. None when less than a second has passed (a clock that went back
// counts as no time).
std::optional<double> cpu_aplicacion_medir(std::uint64_t ticks_ahora, const MuestraProceso& previa,
                                           std::chrono::steady_clock::time_point ahora, unsigned cpus);

}  // namespace rk::equipo
