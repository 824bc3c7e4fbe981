#pragma once
// One fact of the PC each, read from its own source; files below a root folder (the real
// system under "/"). None when the source gives nothing usable.
#include <sys/socket.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rk::equipo {

// NAME and VERSION_ID of <raiz>/etc/os-release (else DISTRIB_ID and DISTRIB_RELEASE of
// <raiz>/etc/lsb-release), double quotes removed, joined by a blank and trimmed; the name
// alone without a version. None when neither file names the system.
std::optional<std::string> sistema_operativo_leer(const std::filesystem::path& raiz);

// The kernel release from uname, each byte one character.
std::optional<std::string> kernel_leer();

// The host name; none when it is not UTF-8.
std::optional<std::string> nombre_host_leer();

// The address the system would send from towards the internet, learnt from a UDP socket
// connected to a public name server (which sends nothing); none without a route.
std::optional<std::string> ip_local_leer();
// The text of a local address, none for an unspecified or loopback one (127.0.1.1, ::1).
std::optional<std::string> ip_local_texto(const sockaddr_storage& direccion);

struct Hardware {
  std::optional<std::string> modelo;
  std::optional<std::string> fabricante;  // only beside a model
};
// The DMI product name and vendor below <raiz>/sys/devices/virtual/dmi/id.
Hardware hardware_leer(const std::filesystem::path& raiz);

// The zone the link <raiz>/etc/localtime points into, else <raiz>/etc/timezone.
std::optional<std::string> zona_horaria_leer(const std::filesystem::path& raiz);
// The zone named by a link target: what follows its first "zoneinfo/", up to a second one.
std::optional<std::string> zona_desde_enlace(std::string_view destino);

// The language of a LANG value: before the first '.', '_' as '-'. None when unset, not
// UTF-8, empty or "C" ("es_MX.UTF-8" gives "es-MX", "C.UTF-8" none, "POSIX" itself).
std::optional<std::string> idioma_desde_lang(const char* lang);

struct Bateria {
  std::optional<double> porcentaje;  // the capacity file as it reads
  std::optional<bool> cargando;      // "Charging" or "Full"
};
// The first entry of <raiz>/sys/class/power_supply whose type is "Battery", in directory
// order; none when there is no battery.
std::optional<Bateria> bateria_leer(const std::filesystem::path& raiz);

// The resident memory of the process in kB: VmRSS of <raiz>/proc/self/status.
std::optional<double> memoria_residente_kb_leer(const std::filesystem::path& raiz);

}  // namespace rk::equipo
