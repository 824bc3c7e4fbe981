/*
 * Gives a device its lasting identity by filling the blank fields of a Disco record.
 * disco_completar hashes the machine id into the device id, or takes random digits when there is
 * no usable one. An id, installation id or name already present is kept, so a stored record keeps
 * its identity from one start to the next.
 */
#include "equipo/identidad.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "comun/archivo_leer.h"
#include "comun/hashes.h"
#include "comun/proceso.h"
#include "comun/utf8.h"

namespace rk::equipo {
namespace {

// A machine id is 33 bytes; anything far larger is not one.
constexpr std::uint64_t kMachineIdMaximo = 4096;
// The start-up step waits for it on the window's thread: a name, or none, soon.
constexpr std::chrono::milliseconds kLimiteHostname{5000};

}  // namespace

std::optional<std::string> nombre_equipo_sistema() {
  auto fin = comun::proceso_ejecutar("hostname", {}, {.limite = kLimiteHostname});
  if (!fin || fin->codigo != 0) return std::nullopt;
  std::string nombre(comun::recortar_unicode(comun::utf8_reparado(fin->salida)));
  if (nombre.empty()) return std::nullopt;
  return nombre;
}

std::string id_desde_maquina(std::string_view machine_id) {
  std::string entrada(kPrefijoIdEquipo);
  entrada.append(machine_id);
  return comun::sha256_hex(entrada);
}

std::string id_aleatorio64() {
  return comun::id_aleatorio_hex(64);
}

void disco_completar(Disco& d, const OrigenesIdentidad& origenes) {
  if (d.id.empty()) {
    auto crudo = comun::archivo_leer(origenes.machine_id, kMachineIdMaximo);
    // An unreadable, non-UTF-8 or blank file ends as empty text and takes the random branch below.
    std::string maquina =
        crudo && comun::utf8_valido(*crudo) ? std::string(comun::recortar_unicode(*crudo)) : std::string();
    if (!maquina.empty()) {
      // tipo_id is written together with a new id, so it keeps telling where that id came from.
      d.id = id_desde_maquina(maquina);
      d.tipo_id = "hardware";
    } else {
      d.id = id_aleatorio64();
      d.tipo_id = "instalacion";
    }
  }
  if (d.instalacion.empty()) d.instalacion = id_aleatorio64();
  if (d.nombre.empty()) {
    std::optional<std::string> nombre = origenes.nombre_equipo ? origenes.nombre_equipo() : nombre_equipo_sistema();
    d.nombre = nombre && !nombre->empty() ? *nombre : "RukCantarel";
  }
  d.so = "linux";
}

}  // namespace rk::equipo
