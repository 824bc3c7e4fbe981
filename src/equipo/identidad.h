#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "equipo/disco.h"

namespace rk::equipo {

// Where the start-up step takes the facts that make a device identity; injectable for tests.
struct OrigenesIdentidad {
  std::filesystem::path machine_id = "/etc/machine-id";
  // The device name, already trimmed; none when there is none to take.
  std::function<std::optional<std::string>()> nombre_equipo;
};

// The default name source: runs "hostname" (null input, output captured, waited at most
// 5 s), takes its output when it exits with 0, decoded leniently and trimmed, if anything is
// left.
std::optional<std::string> nombre_equipo_sistema();

// Fixed text in front of the machine id; changing it changes every device's id.
inline constexpr std::string_view kPrefijoIdEquipo = "com.borvane.rukcantarel:equipo:1.0:";

// 64 lower-case hex digits of SHA-256 over the prefix and the trimmed machine id.
std::string id_desde_maquina(std::string_view machine_id);
// 64 lower-case hex digits from 32 bytes of the system's secure random source.
std::string id_aleatorio64();

// Fills what start-up owes an identity: an empty id (from the machine id, else random, with
// tipo_id to match), an empty installation id, an empty name; so becomes "linux".
void disco_completar(Disco& disco, const OrigenesIdentidad& origenes);

// Text helpers shared with the start-up step.

}  // namespace rk::equipo
