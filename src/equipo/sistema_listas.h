#pragma once
// The mounted disks and the network interfaces, listed below a root folder, and the rules
// that pick the one of each a snapshot reports.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rk::equipo {

struct UnidadDisco {
  std::string punto;              // mount point, as the system names it ("/", "/mnt/datos")
  std::uint64_t total = 0;        // bytes
  std::uint64_t disponible = 0;   // bytes an unprivileged user may still write
};

// Mounted file systems that hold data, in the order of <raiz>/proc/self/mounts: kernel and
// memory file systems (proc, tmpfs, cgroup...) and read-only images (squashfs, iso9660) are
// not disks, nor is one whose size is 0 or unknown. A mount point mounted over again counts
// once, at its last place. Sizes come from statvfs on <raiz><mount point>.
std::vector<UnidadDisco> unidades_disco_listar(const std::filesystem::path& raiz);

// The one "/" is mounted on; else the only one; else the largest (on a tie, the later).
std::optional<UnidadDisco> unidad_disco_elegir(const std::vector<UnidadDisco>& unidades);

struct InterfazRed {
  std::string nombre;
  std::string mac;  // six lower-case hex bytes joined by ':'; all zeros when it has none
  std::uint64_t recibidos = 0;  // bytes since boot
  std::uint64_t enviados = 0;
};

// The entries of <raiz>/sys/class/net, by name, with their address and byte counters.
std::vector<InterfazRed> interfaces_red_listar(const std::filesystem::path& raiz);

// The interface with the most traffic, leaving out the loopback, containers' and bridges'
// interfaces (lo, docker*, veth*, br-*) and any without a hardware address; a later one
// replaces the choice only with strictly more bytes.
std::optional<InterfazRed> interfaz_red_elegir(const std::vector<InterfazRed>& interfaces);

}  // namespace rk::equipo
