/*
 * Lists the mounted data file systems and the network interfaces from files below a root folder,
 * and picks one entry of each list. The listing functions do the reading and give an empty vector
 * when their source cannot be opened; the choosing functions look only at the vector they are
 * handed. A missing or malformed hardware address turns into the all-zero text, which is also the
 * mark by which the interface choice passes an entry over.
 */
#include "equipo/sistema_listas.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <system_error>

#include "comun/archivo_leer.h"
#include "comun/ascii.h"
#include "comun/decimal.h"
#include "comun/utf8.h"
#include "equipo/archivo_corto.h"
#include "equipo/texto_sistema.h"

namespace rk::equipo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMontajesMaximo = 4 * 1024 * 1024;
constexpr std::string_view kMacCero = "00:00:00:00:00:00";

// File systems that never hold the user's data.
constexpr std::string_view kNoDiscos[] = {
    "proc",     "sysfs",       "tmpfs",      "devtmpfs",    "devpts",     "cgroup",
    "cgroup2",  "mqueue",      "debugfs",    "tracefs",     "securityfs", "pstore",
    "bpf",      "autofs",      "hugetlbfs",  "configfs",    "fusectl",    "binfmt_misc",
    "efivarfs", "rpc_pipefs",  "nsfs",       "ramfs",       "squashfs",   "iso9660",
    "selinuxfs", "nfsd",       "rootfs",     "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
};

// "02:fc:00:00:00:01" as six lower-case bytes; any other form reads as no address.
std::string mac_normalizar(std::string_view texto) {
  if (texto.size() != 17) return std::string(kMacCero);
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // Of the 17 characters, positions 2, 5, 8, 11 and 14 must be colons and the other twelve hex
    // digits.
    const bool separador = i % 3 == 2;
    if (separador ? texto[i] != ':' : comun::ascii_valor_hex(texto[i]) < 0) return std::string(kMacCero);
  }
  return comun::ascii_minusculas(texto);
}

// A missing file or a text that is no number counts as 0, so the interface stays listed, without
// traffic.
std::uint64_t contador_leer(const fs::path& ruta) {
  auto texto = archivo_corto_leer(ruta);
  return texto ? comun::decimal_leer(*texto).value_or(0) : 0;
}

}  // namespace

std::vector<UnidadDisco> unidades_disco_listar(const fs::path& raiz) {
  std::vector<UnidadDisco> unidades;
  auto montajes = comun::archivo_leer(raiz / "proc/self/mounts", kMontajesMaximo);
  if (!montajes) return unidades;
  lineas_recorrer(*montajes, [&](std::string_view linea) {
    auto campos = palabras_separar(linea);
    if (campos.size() < 3) return;
    if (std::ranges::find(kNoDiscos, campos[2]) != std::end(kNoDiscos)) return;
    // Field 1 is the mount point, still escaped: "/mnt/mis\040datos" becomes "/mnt/mis datos", the
    // name statvfs needs.
    std::string punto = octal_deshacer(campos[1]);
    if (punto.empty() || punto.front() != '/') return;
    struct statvfs st {};
    // Joining an absolute path would discard `raiz`, hence relative_path().
    if (::statvfs((raiz / fs::path(punto).relative_path()).c_str(), &st) != 0 || st.f_blocks == 0) return;
    // An older entry for the same point goes only once the new mount has given its size; a mount
    // that fails above leaves it in place.
    std::erase_if(unidades, [&](const UnidadDisco& u) { return u.punto == punto; });
    // f_blocks and f_bavail count units of f_frsize; f_bsize stands in only when that is 0. 1000
    // blocks of 4096 give 4096000 bytes.
    const std::uint64_t bloque = st.f_frsize ? st.f_frsize : st.f_bsize;
    unidades.push_back({std::move(punto), std::uint64_t{st.f_blocks} * bloque, std::uint64_t{st.f_bavail} * bloque});
  });
  return unidades;
}

std::optional<UnidadDisco> unidad_disco_elegir(const std::vector<UnidadDisco>& unidades) {
  if (unidades.empty()) return std::nullopt;
  for (const auto& u : unidades)
    if (u.punto == "/") return u;
  const UnidadDisco* mayor = &unidades.front();
  // With sizes 100, 300 and 300 the third wins, because an equal size also replaces the choice.
  for (const auto& u : unidades)
    if (u.total >= mayor->total) mayor = &u;
  return *mayor;
}

std::vector<InterfazRed> interfaces_red_listar(const fs::path& raiz) {
  std::vector<InterfazRed> interfaces;
  std::error_code ec;
  // The error code replaces exceptions: a missing folder gives an empty list, and an error midway
  // ends the loop with the entries gathered so far.
  for (fs::directory_iterator it(raiz / "sys/class/net", ec), fin; !ec && it != fin; it.increment(ec)) {
    std::string nombre = it->path().filename().string();
    if (!comun::utf8_valido(nombre)) continue;
    const fs::path carpeta = it->path();
    interfaces.push_back({std::move(nombre), mac_normalizar(archivo_corto_leer(carpeta / "address").value_or("")),
                          contador_leer(carpeta / "statistics/rx_bytes"),
                          contador_leer(carpeta / "statistics/tx_bytes")});
  }
  // Directory order means nothing; a fixed order keeps equal-traffic choices stable.
  std::sort(interfaces.begin(), interfaces.end(),
            [](const InterfazRed& a, const InterfazRed& b) { return a.nombre < b.nombre; });
  return interfaces;
}

std::optional<InterfazRed> interfaz_red_elegir(const std::vector<InterfazRed>& interfaces) {
  std::optional<InterfazRed> elegida;
  std::uint64_t bytes_elegida = 0;
  for (const auto& i : interfaces) {
    if (i.mac == kMacCero || i.nombre == "lo" || i.nombre.starts_with("docker") || i.nombre.starts_with("veth") ||
        i.nombre.starts_with("br-"))
      continue;
    // Saturating: counters near the top must not wrap into a small sum.
    const std::uint64_t bytes = i.recibidos > UINT64_MAX - i.enviados ? UINT64_MAX : i.recibidos + i.enviados;
    // The first eligible interface is taken even with 0 bytes. After the sort by name, eth0 and
    // wlan0 at 500 bytes each leave eth0 chosen.
    if (!elegida || bytes > bytes_elegida) {
      elegida = i;
      bytes_elegida = bytes;
    }
  }
  return elegida;
}

}  // namespace rk::equipo
