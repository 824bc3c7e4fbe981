/*
 * Builds the JSON snapshot by asking one reader after another and writing most members only when
 * their reader gave a value. What must last between snapshots, the system's counters and the
 * process's last sample, sits behind two separate locks, each released before the slow steps such
 * as the Wi-Fi wait. The order matters twice: red_tipo looks at whether mac was written, and
 * cpu_pct first gets the system's use, which the process's share may later replace.
 */
#include "equipo/telemetria.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "equipo/sistema_datos.h"
#include "equipo/sistema_listas.h"
#include "equipo/wifi_activa.h"

namespace rk::equipo {

// 1572864 bytes are 1.5 MiB and give 2.
double mb_cercano(std::uint64_t bytes) { return std::round(static_cast<double>(bytes) / 1048576.0); }

double una_decimal(double valor) { return std::round(valor * 10.0) / 10.0; }

// A signal of 0 gives -100, 70 gives -65 and 100 gives -50; 55 gives -72.5, which rounds away from
// zero to -73.
double dbm_desde_senal(double senal) { return std::round(senal * 0.5 - 100.0); }

LectorTelemetria::LectorTelemetria(std::filesystem::path raiz, Reloj reloj, std::chrono::milliseconds espera_wifi)
    : raiz_(std::move(raiz)),
      reloj_(reloj ? std::move(reloj) : Reloj(&std::chrono::steady_clock::now)),
      espera_wifi_(espera_wifi) {}

TelemetriaSistema LectorTelemetria::tomar() {
  TelemetriaSistema t = TelemetriaSistema::object();
  t["arquitectura"] = kArquitectura;

  {
    std::lock_guard cerrojo(cerrojo_sistema_);
    // Made under the lock, so two first snapshots at once still share one reader and one set of
    // counters.
    if (!sistema_) sistema_.emplace(raiz_);
    sistema_->memoria_refrescar();
    sistema_->cpu_refrescar();
    const Memoria& m = sistema_->memoria();
    t["ram_total_mb"] = mb_cercano(m.total);
    // The figures are unsigned: without the comparison, an available amount above the total would
    // wrap to a huge value.
    t["ram_usada_mb"] = mb_cercano(m.total > m.disponible ? m.total - m.disponible : 0);
    t["ram_disponible_mb"] = mb_cercano(m.disponible);
    if (m.swap_total != 0) {
      t["swap_total_mb"] = mb_cercano(m.swap_total);
      t["swap_usada_mb"] = mb_cercano(m.swap_total > m.swap_libre ? m.swap_total - m.swap_libre : 0);
    }
    t["cpu_nucleos"] = static_cast<std::uint64_t>(sistema_->cpu_nucleos());
    if (sistema_->cpu_nucleos() > 0 && !sistema_->cpu_modelo().empty()) t["cpu_modelo"] = sistema_->cpu_modelo();
    t["cpu_pct"] = una_decimal(sistema_->cpu_uso_pct());
  }

  if (auto so = sistema_operativo_leer(raiz_)) t["so"] = *so;
  if (auto kernel = kernel_leer()) t["kernel"] = *kernel;
  if (auto host = nombre_host_leer()) t["hostname"] = *host;

  if (auto disco = unidad_disco_elegir(unidades_disco_listar(raiz_))) {
    t["disco_total_mb"] = mb_cercano(disco->total);
    t["disco_libre_mb"] = mb_cercano(disco->disponible);
    // `disponible` leaves out blocks reserved for root, so these count as used.
    t["disco_usado_mb"] = mb_cercano(disco->total > disco->disponible ? disco->total - disco->disponible : 0);
  }

  if (auto ip = ip_local_leer()) t["ip_local"] = *ip;

  if (auto interfaz = interfaz_red_elegir(interfaces_red_listar(raiz_))) {
    t["mac"] = interfaz->mac;
    t["interfaz"] = interfaz->nombre;
  }

  const Hardware hardware = hardware_leer(raiz_);
  if (hardware.modelo) t["modelo"] = *hardware.modelo;
  if (hardware.fabricante) t["fabricante"] = *hardware.fabricante;

  if (auto zona = zona_horaria_leer(raiz_)) t["zona_horaria"] = *zona;
  if (auto idioma = idioma_desde_lang(std::getenv("LANG"))) t["idioma"] = *idioma;

  if (auto bateria = bateria_leer(raiz_)) {
    if (bateria->porcentaje) t["bateria_pct"] = *bateria->porcentaje;
    if (bateria->cargando) t["cargando"] = *bateria->cargando;
  }

  // None means the wait ran out, an empty text that nmcli failed; both end in the branch without
  // Wi-Fi.
  const std::optional<std::string> lista = wifi_.tomar(espera_wifi_);
  if (auto wifi = lista ? wifi_activa_leer(*lista) : std::nullopt) {
    if (!wifi->ssid.empty()) t["wifi_ssid"] = wifi->ssid;
    if (!wifi->bssid.empty()) t["wifi_bssid"] = wifi->bssid;
    if (wifi->senal) t["wifi_senal_dbm"] = dbm_desde_senal(*wifi->senal);
    if (wifi->frecuencia_mhz) t["wifi_frecuencia_mhz"] = *wifi->frecuencia_mhz;
    if (wifi->velocidad_mbps) t["wifi_velocidad_mbps"] = *wifi->velocidad_mbps;
    t["red_tipo"] = "wifi";
  } else {
    t["red_tipo"] = t.contains("mac") ? "ethernet" : "";
  }

  if (auto kb = memoria_residente_kb_leer(raiz_)) t["app_ram_mb"] = una_decimal(*kb / 1024.0);

  if (auto ticks = ticks_proceso_leer(raiz_)) {
    std::optional<double> parte;
    {
      std::lock_guard cerrojo(cerrojo_muestra_);
      const auto ahora = reloj_();
      // The first snapshot has no earlier sample, so `parte` stays empty. The sample is replaced
      // whatever the result, and the next snapshot measures from this one.
      if (muestra_) parte = cpu_aplicacion_medir(*ticks, *muestra_, ahora, cpus_disponibles(raiz_));
      muestra_ = MuestraProceso{*ticks, ahora};
    }
    if (parte) t["cpu_pct"] = *parte;
  }
  return t;
}

TelemetriaSistema telemetria_sistema_tomar() {
  // One reader serves all callers; a new one per call would have no earlier counters to measure
  // from.
  static LectorTelemetria lector("/");
  return lector.tomar();
}

}  // namespace rk::equipo
