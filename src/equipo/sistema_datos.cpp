/*
 * Gathers facts about the machine, such as system, network address, hardware, time zone, battery
 * and memory, each from its own kernel call or small file. The functions share no state and can
 * run in any order; a source that cannot be read gives an empty optional, so one failure leaves
 * the other facts intact. Those that take `raiz` read below that folder, while the kernel release,
 * host name and local address come from the running system.
 */
#include "equipo/sistema_datos.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "comun/archivo_leer.h"
#include "comun/decimal.h"
#include "comun/descriptor.h"
#include "comun/utf8.h"
#include "equipo/archivo_corto.h"
#include "equipo/texto_sistema.h"

namespace rk::equipo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kEtcMaximo = 64 * 1024;
constexpr std::uint64_t kEstadoMaximo = 256 * 1024;

// A well-known public name server; connecting a UDP socket only picks a route.
constexpr std::uint32_t kDireccionPublica = (1u << 24) | (1u << 16) | (1u << 8) | 1u;  // 1.1.1.1
constexpr std::uint16_t kPuertoPublico = 80;

std::optional<std::string> texto_etc_leer(const fs::path& ruta) {
  auto datos = comun::archivo_leer(ruta, kEtcMaximo);
  if (!datos || !comun::utf8_valido(*datos)) return std::nullopt;
  return std::move(*datos);
}

// The value of KEY=value in a shell-style release file, double quotes removed.
std::optional<std::string> clave_valor(std::string_view texto, std::string_view clave) {
  std::optional<std::string> valor;
  lineas_recorrer(texto, [&](std::string_view linea) {
    // The first match wins. Requiring '=' right after the key keeps NAME from matching "NAME_X=",
    // and a line that ends at the key yields an empty substr, not an exception.
    if (valor || !linea.starts_with(clave) || linea.substr(clave.size(), 1) != "=") return;
    std::string v(linea.substr(clave.size() + 1));
    std::erase(v, '"');
    valor = std::move(v);
  });
  return valor;
}

// Takes each byte as the code point of the same number, so whatever the bytes are the result is
// valid UTF-8: 0xE9 becomes C3 A9.
std::string latin1(std::string_view bytes) {
  std::string r;
  for (unsigned char c : bytes) comun::utf8_anadir(r, c);
  return r;
}

}  // namespace

std::optional<std::string> sistema_operativo_leer(const fs::path& raiz) {
  struct Fuente {
    const char* archivo;
    const char* nombre;
    const char* version;
  };
  for (const Fuente f : {Fuente{"etc/os-release", "NAME", "VERSION_ID"},
                         Fuente{"etc/lsb-release", "DISTRIB_ID", "DISTRIB_RELEASE"}}) {
    auto texto = texto_etc_leer(raiz / f.archivo);
    if (!texto) continue;
    auto nombre = clave_valor(*texto, f.nombre);
    // A file without the name key is passed over for the next one, so name and version come from
    // the same file.
    if (!nombre) continue;
    auto version = clave_valor(*texto, f.version);
    std::string junto = version ? *nombre + " " + *version : *nombre;
    return std::string(comun::recortar_unicode(junto));
  }
  return std::nullopt;
}

std::optional<std::string> kernel_leer() {
  struct utsname u {};
  if (::uname(&u) != 0) return std::nullopt;
  return latin1(std::string_view(u.release, ::strnlen(u.release, sizeof u.release)));
}

std::optional<std::string> nombre_host_leer() {
  char nombre[256] = {};
  // One byte less than the zeroed buffer, so the text ends in a zero even when the name is cut.
  if (::gethostname(nombre, sizeof nombre - 1) != 0) return std::nullopt;
  std::string texto(nombre, ::strnlen(nombre, sizeof nombre));
  if (!comun::utf8_valido(texto)) return std::nullopt;
  return texto;
}

std::optional<std::string> ip_local_texto(const sockaddr_storage& direccion) {
  char texto[INET6_ADDRSTRLEN] = {};
  if (direccion.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(direccion).sin_addr;
    const std::uint32_t n = ntohl(v4.s_addr);
    // In host order the first byte of the address is on top: loopback 0x7F000001 shifted by 24
    // gives 127.
    if (n == 0 || (n >> 24) == 127) return std::nullopt;
    if (!::inet_ntop(AF_INET, &v4, texto, sizeof texto)) return std::nullopt;
  } else if (direccion.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(direccion).sin6_addr;
    if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LOOPBACK(&v6)) return std::nullopt;
    if (!::inet_ntop(AF_INET6, &v6, texto, sizeof texto)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return std::string(texto);
}

std::optional<std::string> ip_local_leer() {
  comun::Descriptor s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s) return std::nullopt;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return std::nullopt;
  sockaddr_in destino{};
  destino.sin_family = AF_INET;
  destino.sin_port = htons(kPuertoPublico);
  destino.sin_addr.s_addr = htonl(kDireccionPublica);
  // No datagram is sent: the kernel picks the source address for the route, and getsockname reads
  // it back below. Without a route this fails and there is no address.
  if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&destino), sizeof destino) != 0) return std::nullopt;
  sockaddr_storage propia{};
  socklen_t largo = sizeof propia;
  if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&propia), &largo) != 0) return std::nullopt;
  return ip_local_texto(propia);
}

Hardware hardware_leer(const fs::path& raiz) {
  const fs::path dmi = raiz / "sys/devices/virtual/dmi/id";
  Hardware h;
  h.modelo = archivo_corto_leer(dmi / "product_name");
  // The maker is read only when there is a model, so fabricante is not filled on its own.
  if (h.modelo) h.fabricante = archivo_corto_leer(dmi / "sys_vendor");
  return h;
}

std::optional<std::string> zona_desde_enlace(std::string_view destino) {
  constexpr std::string_view marca = "zoneinfo/";
  const auto primera = destino.find(marca);
  if (primera == std::string_view::npos) return std::nullopt;
  auto resto = destino.substr(primera + marca.size());
  // "/usr/share/zoneinfo/Europe/Madrid" gives "Europe/Madrid". If the mark appears again the text
  // stops there; otherwise find returns npos and the rest is taken whole.
  return std::string(resto.substr(0, resto.find(marca)));
}

std::optional<std::string> zona_horaria_leer(const fs::path& raiz) {
  std::error_code ec;
  // Reads the link's own text, since the zone name is in the path and not in the file's content.
  // When localtime is a plain file this sets `ec` and etc/timezone is used.
  const fs::path destino = fs::read_symlink(raiz / "etc/localtime", ec);
  if (!ec && comun::utf8_valido(destino.native()))
    if (auto zona = zona_desde_enlace(destino.native())) return zona;
  return archivo_corto_leer(raiz / "etc/timezone");
}

// "es_ES.UTF-8" becomes "es-ES"; "C.UTF-8" is cut to "C" and gives none.
std::optional<std::string> idioma_desde_lang(const char* lang) {
  if (!lang || !comun::utf8_valido(lang)) return std::nullopt;
  std::string_view texto(lang);
  std::string idioma(texto.substr(0, texto.find('.')));
  std::replace(idioma.begin(), idioma.end(), '_', '-');
  if (idioma.empty() || idioma == "C") return std::nullopt;
  return idioma;
}

std::optional<Bateria> bateria_leer(const fs::path& raiz) {
  std::error_code ec;
  // The error_code forms do not throw for a missing folder or a failed step; either one ends the
  // search with no battery.
  for (fs::directory_iterator it(raiz / "sys/class/power_supply", ec), fin; !ec && it != fin; it.increment(ec)) {
    // An unreadable type is an empty optional, which differs from the text, so the entry is
    // skipped. The first battery found is the one returned.
    if (archivo_corto_leer(it->path() / "type") != "Battery") continue;
    Bateria b;
    if (auto capacidad = archivo_corto_leer(it->path() / "capacity")) b.porcentaje = comun::decimal_flotante_leer(*capacidad);
    // "Full" counts as charging; without a readable status cargando keeps its default.
    if (auto estado = archivo_corto_leer(it->path() / "status")) b.cargando = *estado == "Charging" || *estado == "Full";
    return b;
  }
  return std::nullopt;
}

std::optional<double> memoria_residente_kb_leer(const fs::path& raiz) {
  auto estado = comun::archivo_leer(raiz / "proc/self/status", kEstadoMaximo);
  if (!estado) return std::nullopt;
  std::optional<double> kb;
  bool vista = false;
  lineas_recorrer(*estado, [&](std::string_view linea) {
    if (vista || !linea.starts_with("VmRSS:")) return;
    // Set before parsing, so the first VmRSS line decides even when its number is unreadable.
    // "VmRSS: 5120 kB" gives 5120.
    vista = true;
    auto palabras = palabras_separar(linea);
    if (palabras.size() >= 2) kb = comun::decimal_flotante_leer(palabras[1]);
  });
  return kb;
}

}  // namespace rk::equipo
