/*
 * Runs nmcli and picks the active network out of its printed list. LecturaWifi keeps the run on a
 * detached thread; callers and thread meet in a shared state guarded by one mutex, and a caller
 * arriving during a run waits for that run.
 */
#include "equipo/wifi_activa.h"

#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "comun/ascii.h"
#include "comun/decimal.h"
#include "comun/nmcli_linea.h"
#include "comun/proceso.h"
#include "comun/utf8.h"
#include "equipo/texto_sistema.h"

namespace rk::equipo {
namespace {

constexpr std::size_t kCampos = 6;

std::optional<double> primera_palabra(std::string_view campo) {
  auto palabras = palabras_separar(campo);
  if (palabras.empty()) return std::nullopt;
  return comun::decimal_flotante_leer(palabras.front());
}

}  // namespace

std::optional<WifiActiva> wifi_activa_leer(std::string_view salida) {
  std::optional<WifiActiva> activa;
  lineas_recorrer(salida, [&](std::string_view linea) {
    // lineas_recorrer cannot be stopped early, so later lines are passed over here.
    if (activa) return;
    if (linea.ends_with('\r')) linea.remove_suffix(1);
    if (!linea.starts_with("yes:")) return;
    const auto campos = comun::nmcli_campos_separar(linea);
    if (campos.size() < kCampos) return;
    activa = WifiActiva{campos[1], comun::ascii_minusculas(campos[2]), comun::decimal_flotante_leer(campos[3]),
                        primera_palabra(campos[4]), primera_palabra(campos[5])};
  });
  return activa;
}

std::string wifi_lista_nmcli(std::chrono::milliseconds limite) {
  // The C locale keeps "yes" and the units in English whatever the system's language.
  auto fin = comun::proceso_ejecutar(
      "nmcli", {"-t", "-f", "ACTIVE,SSID,BSSID,SIGNAL,FREQ,RATE", "dev", "wifi", "list", "--rescan", "no"},
      {.entorno_extra = {"LC_ALL=C"}, .limite = limite});
  if (!fin || fin->codigo != 0) return {};
  return comun::utf8_reparado(fin->salida);
}

LecturaWifi::LecturaWifi(Leer leer) : leer_(std::move(leer)) {}

std::optional<std::string> LecturaWifi::tomar(std::chrono::milliseconds espera) {
  std::unique_lock<std::mutex> l(e_->m);
  if (!e_->en_curso) {
    try {
      // The thread holds its own copies of the state and the function, so it may outlive this
      // object.
      std::thread([e = e_, leer = leer_] {
        std::string salida = leer();
        // Locked only after the reading: held during it, the mutex would keep callers waiting
        // beyond `espera`.
        std::lock_guard<std::mutex> fin(e->m);
        e->salida = std::move(salida);
        e->en_curso = false;
        ++e->terminadas;
        e->terminada.notify_all();
      }).detach();
    } catch (const std::exception&) {
      return std::nullopt;  // no thread to spare: this snapshot goes without
    }
    // The mutex is still held, so the thread cannot clear the flag before it is set.
    e_->en_curso = true;
  }
  // With 3 runs ended this waits for the fourth, so an older `salida` is not taken for the new
  // one.
  const std::uint64_t objetivo = e_->terminadas + 1;
  if (!e_->terminada.wait_for(l, espera, [&] { return e_->terminadas >= objetivo; })) return std::nullopt;
  return e_->salida;
}

}  // namespace rk::equipo
