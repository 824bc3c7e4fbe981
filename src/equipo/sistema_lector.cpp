#include "equipo/sistema_lector.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "comun/archivo_leer.h"
#include "comun/decimal.h"
#include "comun/utf8.h"
#include "equipo/texto_sistema.h"

namespace rk::equipo {
namespace {

// /proc/cpuinfo grows by a page or two per CPU: room for a few thousand of them.
constexpr std::uint64_t kProcMaximo = 8 * 1024 * 1024;

std::string proc_leer(const std::filesystem::path& ruta) {
  auto datos = comun::archivo_leer(ruta, kProcMaximo);
  return datos ? std::move(*datos) : std::string();
}

// "MemTotal:       16314188 kB" -> bytes; none when the line is not of that form.
std::optional<std::uint64_t> kb_en_bytes(std::string_view valor) {
  auto palabras = palabras_separar(valor);
  if (palabras.empty()) return std::nullopt;
  auto kb = comun::decimal_leer(palabras[0]);
  if (!kb || *kb > UINT64_MAX / 1024) return std::nullopt;
  return *kb * 1024;
}

Memoria memoria_analizar(std::string_view texto) {
  Memoria m;
  std::optional<std::uint64_t> disponible, libre, buferes, cache;
  lineas_recorrer(texto, [&](std::string_view linea) {
    const auto dos_puntos = linea.find(':');
    if (dos_puntos == std::string_view::npos) return;
    const auto clave = linea.substr(0, dos_puntos);
    const auto valor = kb_en_bytes(linea.substr(dos_puntos + 1));
    if (!valor) return;
    if (clave == "MemTotal") m.total = *valor;
    else if (clave == "MemAvailable") disponible = valor;
    else if (clave == "MemFree") libre = valor;
    else if (clave == "Buffers") buferes = valor;
    else if (clave == "Cached") cache = valor;
    else if (clave == "SwapTotal") m.swap_total = *valor;
    else if (clave == "SwapFree") m.swap_libre = *valor;
  });
  // Kernels before 3.14 give no MemAvailable: free memory plus what the caches would yield.
  m.disponible = disponible ? *disponible : libre.value_or(0) + buferes.value_or(0) + cache.value_or(0);
  return m;
}

TiemposCpu tiempos_cpu_analizar(std::string_view texto, std::size_t& nucleos) {
  TiemposCpu t;
  nucleos = 0;
  lineas_recorrer(texto, [&](std::string_view linea) {
    if (!linea.starts_with("cpu")) return;
    auto palabras = palabras_separar(linea);
    if (palabras.empty()) return;
    if (palabras[0] != "cpu") {
      ++nucleos;
      return;
    }
    // user nice system idle iowait irq softirq steal; guest time is already inside user.
    for (std::size_t i = 1; i < palabras.size() && i <= 8; ++i) {
      const std::uint64_t v = comun::decimal_leer(palabras[i]).value_or(0);
      t.total += v;
      if (i == 4 || i == 5) t.ocioso += v;
    }
  });
  return t;
}

std::string modelo_analizar(std::string_view cpuinfo) {
  std::string modelo;
  bool hallado = false;
  lineas_recorrer(cpuinfo, [&](std::string_view linea) {
    if (hallado || !linea.starts_with("model name")) return;
    const auto dos_puntos = linea.find(':');
    if (dos_puntos == std::string_view::npos) return;
    hallado = true;
    modelo = std::string(comun::recortar_unicode(linea.substr(dos_puntos + 1)));
  });
  return comun::utf8_valido(modelo) ? modelo : comun::utf8_reparado(modelo);
}

}  // namespace

LectorSistema::LectorSistema(std::filesystem::path raiz)
    : raiz_(std::move(raiz)), cpu_modelo_(modelo_analizar(proc_leer(raiz_ / "proc/cpuinfo"))) {}

void LectorSistema::memoria_refrescar() { memoria_ = memoria_analizar(proc_leer(raiz_ / "proc/meminfo")); }

void LectorSistema::cpu_refrescar() {
  const TiemposCpu ahora = tiempos_cpu_analizar(proc_leer(raiz_ / "proc/stat"), cpu_nucleos_);
  // Counters only grow; a smaller one (an unreadable file) counts as no time passed.
  const std::uint64_t total = ahora.total > previos_.total ? ahora.total - previos_.total : 0;
  const std::uint64_t ocioso = ahora.ocioso > previos_.ocioso ? ahora.ocioso - previos_.ocioso : 0;
  cpu_uso_pct_ = total == 0 ? 0.0 : static_cast<double>(total - std::min(ocioso, total)) * 100.0 / static_cast<double>(total);
  if (ahora.total != 0) previos_ = ahora;
}

}  // namespace rk::equipo
