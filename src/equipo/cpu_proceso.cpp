/*
 * Measures the CPU share of the process by turning two readings of its tick counter into a
 * percentage of the CPUs it may run on. ticks_proceso_leer supplies the counter, cpus_disponibles
 * the divisor, and cpu_aplicacion_medir combines them without touching the system. The divisor is
 * the smaller of the affinity mask and the tightest cgroup quota, found by matching the lines of
 * proc/self/cgroup with the mounts of proc/self/mountinfo and climbing each hierarchy that fits.
 * Files are read below `raiz`, but the affinity comes from the running kernel whatever `raiz` is.
 */
#include "equipo/cpu_proceso.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "comun/archivo_leer.h"
#include "comun/decimal.h"
#include "equipo/archivo_corto.h"
#include "equipo/texto_sistema.h"

namespace rk::equipo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kProcMaximo = 1024 * 1024;
constexpr double kTicksPorSegundo = 100.0;

// Fields 14 and 15 of the stat line, counted after the name, which may hold blanks and ')'.
constexpr std::size_t kPalabraUtime = 11;
// Word 0 after the name is field 3, so field 14 is word 11 and field 15 is word 12.
constexpr std::size_t kPalabraStime = 12;

// Doubles the mask from CPU_SETSIZE up to 65536 CPUs until the kernel accepts it. 0 means the
// affinity could not be learnt.
unsigned cpus_afinidad() {
  for (int cuantas = CPU_SETSIZE; cuantas <= (1 << 16); cuantas *= 2) {
    cpu_set_t* conjunto = CPU_ALLOC(cuantas);
    if (!conjunto) return 0;
    const std::size_t tamano = CPU_ALLOC_SIZE(cuantas);
    const int r = ::sched_getaffinity(0, tamano, conjunto);
    // Saved at once, because the calls that follow may change errno before it is tested.
    const int error = errno;
    const int cuenta = r == 0 ? CPU_COUNT_S(tamano, conjunto) : 0;
    CPU_FREE(conjunto);
    if (r == 0) return static_cast<unsigned>(cuenta);
    if (error != EINVAL) return 0;  // EINVAL: the kernel's mask is larger than ours
  }
  return 0;
}

struct Montaje {
  std::string raiz;   // the folder of the hierarchy mounted there
  std::string punto;  // where it is mounted
  std::string tipo;
  std::vector<std::string> opciones;  // super options: the controllers of a v1 hierarchy
};

std::vector<std::string> comas_separar(std::string_view texto) {
  std::vector<std::string> partes;
  while (true) {
    const auto coma = texto.find(',');
    partes.emplace_back(texto.substr(0, coma));
    if (coma == std::string_view::npos) return partes;
    texto.remove_prefix(coma + 1);
  }
}

std::vector<Montaje> cgroups_montados(const fs::path& raiz) {
  std::vector<Montaje> montajes;
  auto texto = comun::archivo_leer(raiz / "proc/self/mountinfo", kProcMaximo * 4);
  if (!texto) return montajes;
  lineas_recorrer(*texto, [&](std::string_view linea) {
    auto campos = palabras_separar(linea);
    auto guion = std::find(campos.begin(), campos.end(), "-");
    // Optional fields make the position of "-" vary, so the type (one word after it) and the super
    // options (three after it) are found from there. With fewer than four words from the dash on,
    // guion[3] would read past the end.
    if (campos.size() < 5 || guion == campos.end() || campos.end() - guion < 4) return;
    const std::string_view tipo = guion[1];
    if (tipo != "cgroup" && tipo != "cgroup2") return;
    montajes.push_back({octal_deshacer(campos[3]), octal_deshacer(campos[4]), std::string(tipo), comas_separar(guion[3])});
  });
  return montajes;
}

// CPUs a quota allows; none for no quota.
std::optional<unsigned> cuota_cpus(std::optional<std::int64_t> cuota, std::optional<std::uint64_t> periodo) {
  // cgroup v1 writes -1 for no limit; a period of 0 would divide by zero.
  if (!cuota || *cuota <= 0 || !periodo || *periodo == 0) return std::nullopt;
  // The division rounds down: 250000 over 100000 gives 2, and 50000 over 100000 gives 0, raised to
  // 1.
  return std::max<unsigned>(1, static_cast<unsigned>(static_cast<std::uint64_t>(*cuota) / *periodo));
}

std::optional<std::int64_t> entero_con_signo(std::string_view texto) {
  if (texto.starts_with('-')) {
    auto n = comun::decimal_leer(texto.substr(1));
    return n && *n <= INT64_MAX ? std::optional<std::int64_t>(-static_cast<std::int64_t>(*n)) : std::nullopt;
  }
  auto n = comun::decimal_leer(texto);
  return n && *n <= INT64_MAX ? std::optional<std::int64_t>(static_cast<std::int64_t>(*n)) : std::nullopt;
}

// "max 100000" (no quota) or "<quota> <period>".
std::optional<unsigned> cuota_v2(const fs::path& carpeta) {
  auto texto = archivo_corto_leer(carpeta / "cpu.max");
  if (!texto) return std::nullopt;
  auto palabras = palabras_separar(*texto);
  if (palabras.size() != 2 || palabras[0] == "max") return std::nullopt;
  return cuota_cpus(entero_con_signo(palabras[0]), comun::decimal_leer(palabras[1]));
}

std::optional<unsigned> cuota_v1(const fs::path& carpeta) {
  auto cuota = archivo_corto_leer(carpeta / "cpu.cfs_quota_us");
  auto periodo = archivo_corto_leer(carpeta / "cpu.cfs_period_us");
  if (!cuota || !periodo) return std::nullopt;
  return cuota_cpus(entero_con_signo(*cuota), comun::decimal_leer(*periodo));
}

// The tightest quota from the process's group up to the top of its hierarchy: a parent's
// quota binds its children too.
std::optional<unsigned> cuota_jerarquia(const fs::path& raiz, const Montaje& m, std::string_view grupo, bool v2) {
  std::string_view relativo;
  // With raiz "/a" and grupo "/a/b", relativo is "/b". A group outside the mounted folder leaves
  // it empty, so just the mount point is read.
  if (grupo.starts_with(m.raiz)) relativo = grupo.substr(m.raiz.size());
  const fs::path base = (raiz / fs::path(m.punto).relative_path()).lexically_normal();
  // The leading '/' has to go: joining an absolute path to base would replace base.
  const fs::path debajo = fs::path(relativo).relative_path();
  fs::path carpeta = debajo.empty() ? base : (base / debajo).lexically_normal();
  std::optional<unsigned> menor;
  while (true) {
    auto cuota = v2 ? cuota_v2(carpeta) : cuota_v1(carpeta);
    if (cuota && (!menor || *cuota < *menor)) menor = cuota;
    // Each parent_path shortens the path, so comparing lengths stops the climb at the mount point,
    // after its own quota has been read.
    if (carpeta.native().size() <= base.native().size()) break;
    carpeta = carpeta.parent_path();
  }
  return menor;
}

// Takes the minimum over the hierarchies that fit, so a system with both v1 and v2 mounted has
// both quotas counted.
std::optional<unsigned> cpus_cuota(const fs::path& raiz) {
  auto grupos = comun::archivo_leer(raiz / "proc/self/cgroup", kProcMaximo);
  if (!grupos) return std::nullopt;
  const auto montajes = cgroups_montados(raiz);
  std::optional<unsigned> menor;
  auto tomar = [&](std::optional<unsigned> c) {
    if (c && (!menor || *c < *menor)) menor = c;
  };
  lineas_recorrer(*grupos, [&](std::string_view linea) {
    // "<hierarchy>:<controllers>:<path>"; the unified hierarchy is "0::<path>".
    const auto a = linea.find(':');
    const auto b = a == std::string_view::npos ? a : linea.find(':', a + 1);
    if (b == std::string_view::npos) return;
    const auto controladores = comas_separar(linea.substr(a + 1, b - a - 1));
    const std::string_view grupo = linea.substr(b + 1);
    // "0::/app" has its colons at 1 and 2, so it is v2; "4:cpu,cpuacct:/app" is v1 and counts
    // because "cpu" is among its controllers.
    const bool v2 = linea.substr(0, a) == "0" && b == a + 1;
    const bool v1_cpu = std::find(controladores.begin(), controladores.end(), "cpu") != controladores.end();
    if (!v2 && !v1_cpu) return;
    for (const auto& m : montajes) {
      // v1 controllers can be mounted apart, so the mount must itself list "cpu"; the type alone
      // is not enough.
      const bool sirve = v2 ? m.tipo == "cgroup2"
                            : m.tipo == "cgroup" && std::find(m.opciones.begin(), m.opciones.end(), "cpu") != m.opciones.end();
      if (sirve) tomar(cuota_jerarquia(raiz, m, grupo, v2));
    }
  });
  return menor;
}

}  // namespace

std::optional<std::uint64_t> ticks_proceso_leer(const fs::path& raiz) {
  auto stat = comun::archivo_leer(raiz / "proc/self/stat", kProcMaximo);
  if (!stat) return std::nullopt;
  // Searched from the end, since a ')' inside the name would cut too early and shift the word
  // positions.
  const auto cierre = stat->rfind(')');
  if (cierre == std::string::npos) return std::nullopt;
  const auto palabras = palabras_separar(std::string_view(*stat).substr(cierre + 1));
  if (palabras.size() <= kPalabraStime) return std::nullopt;
  auto utime = comun::decimal_leer(palabras[kPalabraUtime]);
  auto stime = comun::decimal_leer(palabras[kPalabraStime]);
  if (!utime || !stime) return std::nullopt;
  // The sum stops at UINT64_MAX instead of wrapping to a small number.
  return *utime > UINT64_MAX - *stime ? UINT64_MAX : *utime + *stime;
}

unsigned cpus_disponibles(const fs::path& raiz) {
  const unsigned afinidad = cpus_afinidad();
  const auto cuota = cpus_cuota(raiz);
  // A mask that could not be read leaves the quota alone to decide, so the result is at least 1.
  if (afinidad == 0) return cuota.value_or(1);
  return cuota ? std::min(afinidad, *cuota) : afinidad;
}

std::optional<double> cpu_aplicacion_medir(std::uint64_t ticks_ahora, const MuestraProceso& previa,
                                           std::chrono::steady_clock::time_point ahora, unsigned cpus) {
  const double segundos =
      ahora > previa.instante ? std::chrono::duration<double>(ahora - previa.instante).count() : 0.0;
  if (segundos < 1.0) return std::nullopt;
  // A counter lower than the earlier one counts as no use; the unsigned subtraction would
  // otherwise wrap to a huge value.
  const std::uint64_t usados = ticks_ahora > previa.ticks ? ticks_ahora - previa.ticks : 0;
  // 150 ticks in 2 s on 4 CPUs: 1.5 s of CPU over 2 s is 75 percent of one CPU, 18.75 of four,
  // rounded to 18.8.
  const double parte = static_cast<double>(usados) / kTicksPorSegundo / segundos * 100.0 / std::max(1u, cpus);
  return std::round(std::min(parte, 100.0) * 10.0) / 10.0;
}

}  // namespace rk::equipo
