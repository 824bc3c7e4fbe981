/*
 * Turns nmcli's terse list into network records, and those into the JSON reply. Listing runs nmcli
 * for the radio and then for the networks; the second output is cut into lines and each line into
 * fields, and a line that gives no network drops out without failing the rest. The first entry
 * marked as in use then supplies the state's name and adapter.
 */
#include "red_linux/redes.h"

#include <algorithm>

#include "comun/nmcli_linea.h"
#include "red_linux/nmcli.h"

namespace rk::red_linux {
namespace {

// Must equal the number of columns in kCamposLista, whose order also fixes the indexes red_leer
// uses.
constexpr std::size_t kCampos = 6;

// An unsigned 8-bit number with an optional '+'; anything else, or above 255, is 0. The
// percentage is then capped at 100.
unsigned senal_leer(std::string_view campo) {
  if (campo.starts_with('+')) campo.remove_prefix(1);
  if (campo.empty()) return 0;
  unsigned valor = 0;
  for (char c : campo) {
    if (c < '0' || c > '9') return 0;
    valor = valor * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so a long run of digits ends here before the value can overflow:
    // "256" gives 0, while "180" passes and is capped at 100.
    if (valor > 255) return 0;
  }
  return std::min(valor, 100u);
}

}  // namespace

std::optional<Red> red_leer(std::string_view linea) {
  auto campos = comun::nmcli_campos_separar(linea);
  if (campos.size() != kCampos || campos[0].empty()) return std::nullopt;
  // A reference into campos: field 3 is read until the end of the function, so it must not be
  // moved from like its neighbours.
  const std::string& seguridad = campos[3];
  Red red;
  red.ssid = std::move(campos[0]);
  red.bssid = std::move(campos[1]);
  red.senal = senal_leer(campos[2]);
  // An empty field and "--" both count as open, but only the empty one becomes "Abierta" below.
  red.protegida = !seguridad.empty() && seguridad != "--";
  red.empresarial = seguridad.find("802.1X") != std::string::npos || seguridad.find("EAP") != std::string::npos ||
                    seguridad.find("WEP") != std::string::npos;
  red.actual = campos[4] == "*";
  red.interfaz = std::move(campos[5]);
  red.seguridad = seguridad.empty() ? "Abierta" : seguridad;
  return red;
}

std::vector<Red> redes_leer(std::string_view salida) {
  std::vector<Red> redes;
  while (true) {
    std::size_t fin = salida.find('\n');
    // Without a further newline fin is npos and substr takes the whole rest, so an unterminated
    // last line is read too.
    if (auto red = red_leer(salida.substr(0, fin))) redes.push_back(std::move(*red));
    if (fin == std::string_view::npos) break;
    salida.remove_prefix(fin + 1);
  }
  return redes;
}

comun::Resultado<EstadoWifi> redes_listar() {
  auto radio = nmcli_ejecutar({"radio", "wifi"});
  if (!radio) return radio.fallo();
  auto lista = nmcli_ejecutar({"-t", "-e", "yes", "-f", kCamposLista, "device", "wifi", "list", "--rescan", "auto"});
  if (!lista) return lista.fallo();
  EstadoWifi estado;
  estado.activo = *radio == "enabled";
  estado.redes = redes_leer(*lista);
  auto actual = std::find_if(estado.redes.begin(), estado.redes.end(), [](const Red& r) { return r.actual; });
  if (actual != estado.redes.end()) {
    estado.ssid = actual->ssid;
    estado.interfaz = actual->interfaz;
  } else if (!estado.redes.empty()) {
    estado.interfaz = estado.redes.front().interfaz;
  }
  return estado;
}

nlohmann::json red_json(const Red& red) {
  return {{"actual", red.actual},         {"bssid", red.bssid},         {"empresarial", red.empresarial},
          {"interfaz", red.interfaz},     {"protegida", red.protegida}, {"seguridad", red.seguridad},
          {"senal", red.senal},           {"ssid", red.ssid}};
}

nlohmann::json estado_wifi_json(const EstadoWifi& estado) {
  nlohmann::json redes = nlohmann::json::array();
  for (const auto& r : estado.redes) redes.push_back(red_json(r));
  nlohmann::json j = {{"activo", estado.activo}, {"interfaz", estado.interfaz}, {"ok", true},
                      {"permiso", true},         {"redes", std::move(redes)},  {"sistema", "linux"},
                      {"ssid", estado.ssid}};
  // The key is left out unless a value was set, so a plain listing does not carry it.
  if (estado.conectado) j["conectado"] = *estado.conectado;
  return j;
}

}  // namespace rk::red_linux
