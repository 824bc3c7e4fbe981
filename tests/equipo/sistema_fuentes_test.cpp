// Each source of the telemetry snapshot, on fixture trees standing in for "/" and on the
// rules that pick among what the sources list.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "equipo/archivo_corto.h"
#include "equipo/cpu_proceso.h"
#include "equipo/sistema_datos.h"
#include "equipo/sistema_listas.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::equipo {
namespace {

namespace fs = std::filesystem;
using pruebas::archivo_escribir;
using pruebas::CarpetaTemporal;

// A usable text comes back trimmed; blank text and invalid UTF-8 give nothing, just like a missing
// file.
TEST(ArchivoCorto, RecortadoONada) {
  CarpetaTemporal t;
  struct Caso {
    const char* datos;
    std::optional<std::string> esperado;
  } casos[] = {
      {"  ThinkCentre M70q\n", "ThinkCentre M70q"},
      {" \t\n", std::nullopt},
      {"", std::nullopt},
      {"a\xff", std::nullopt},
  };
  for (const auto& c : casos) {
    archivo_escribir(t / "f", c.datos);
    EXPECT_EQ(archivo_corto_leer(t / "f"), c.esperado) << c.datos;
  }
  EXPECT_EQ(archivo_corto_leer(t / "falta"), std::nullopt);
  // A file over the reader's size limit gives nothing at all, not its first part, so a cut value
  // cannot pass for a whole one.
  archivo_escribir(t / "grande", std::string(100 * 1024, 'a'));
  EXPECT_EQ(archivo_corto_leer(t / "grande"), std::nullopt);
  // /proc files report size 0 and are still read whole.
  EXPECT_TRUE(archivo_corto_leer("/proc/self/comm").has_value());
}

// The first case expects NAME and VERSION_ID joined by a space, without the codename that
// PRETTY_NAME carries. An empty NAME is still an answer, "", whereas an os-release with no NAME
// lets lsb-release decide. There too the release number is optional.
TEST(SistemaOperativo, OsReleaseOLsbRelease) {
  struct Caso {
    const char* os_release;   // nullptr: no file
    const char* lsb_release;
    std::optional<std::string> esperado;
  } casos[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", nullptr,
       "Debian GNU/Linux 12"},
      {"NAME=Arch Linux\nID=arch\n", nullptr, "Arch Linux"},
      {"NAME=\"\"\n", nullptr, ""},
      {nullptr, "DISTRIB_ID=Ubuntu\nDISTRIB_RELEASE=22.04\n", "Ubuntu 22.04"},
      {"ID=x\n", "DISTRIB_ID=\"Linux Mint\"\n", "Linux Mint"},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : casos) {
    // A new tree for each case keeps a file written by one case from answering for the next, which
    // matters where nullptr means the file is absent.
    CarpetaTemporal t;
    if (c.os_release) archivo_escribir(t / "etc/os-release", c.os_release);
    if (c.lsb_release) archivo_escribir(t / "etc/lsb-release", c.lsb_release);
    EXPECT_EQ(sistema_operativo_leer(t.ruta()), c.esperado) << (c.os_release ? c.os_release : "-");
  }
}

// The maker is reported only beside a model: with product_name blank or missing, "LENOVO" is
// dropped too. The reverse does not hold, since a blank maker leaves the model in place.
TEST(Hardware, ModeloEnBlancoDejaFueraAmbos) {
  struct Caso {
    const char* producto;
    const char* fabricante;
    std::optional<std::string> modelo, fabricante_esperado;
  } casos[] = {
      {"ThinkCentre M70q\n", "LENOVO\n", "ThinkCentre M70q", "LENOVO"},
      {"   \n", "LENOVO\n", std::nullopt, std::nullopt},
      {"OptiPlex 3080\n", " \n", "OptiPlex 3080", std::nullopt},
      {nullptr, "LENOVO\n", std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    CarpetaTemporal t;
    const fs::path dmi = t / "sys/devices/virtual/dmi/id";
    if (c.producto) archivo_escribir(dmi / "product_name", c.producto);
    archivo_escribir(dmi / "sys_vendor", c.fabricante);
    const Hardware h = hardware_leer(t.ruta());
    EXPECT_EQ(h.modelo, c.modelo) << (c.producto ? c.producto : "-");
    EXPECT_EQ(h.fabricante, c.fabricante_esperado) << (c.producto ? c.producto : "-");
  }
}

// The zone is the text after the first "zoneinfo/" in the link, up to a second one if present, so
// "/x/zoneinfo/right/zoneinfo/UTC" gives "right/". A link ending at "zoneinfo/" answers with ""
// and etc/timezone is not consulted. A link without that part falls back to the file.
TEST(ZonaHoraria, EnlaceAntesQueArchivo) {
  struct Caso {
    const char* enlace;    // target of etc/localtime; nullptr: no link
    const char* timezone;  // etc/timezone; nullptr: no file
    std::optional<std::string> esperado;
  } casos[] = {
      {"/usr/share/zoneinfo/Etc/UTC", "America/Mexico_City\n", "Etc/UTC"},
      {"../usr/share/zoneinfo/America/Bogota", nullptr, "America/Bogota"},
      {"/usr/share/zoneinfo/", "America/Lima\n", ""},
      {"/x/zoneinfo/right/zoneinfo/UTC", nullptr, "right/"},
      {"/etc/zona-propia", "America/Lima\n", "America/Lima"},
      {nullptr, "  America/Mexico_City \n", "America/Mexico_City"},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : casos) {
    CarpetaTemporal t;
    fs::create_directories(t / "etc");
    // The relative target does not exist inside the fixture tree, so the zone must come from the
    // link's own text and not from following it.
    if (c.enlace) fs::create_symlink(c.enlace, t / "etc/localtime");
    if (c.timezone) archivo_escribir(t / "etc/timezone", c.timezone);
    EXPECT_EQ(zona_horaria_leer(t.ruta()), c.esperado) << (c.enlace ? c.enlace : "-");
  }
}

// The part from the dot on is cut and "_" becomes "-", so "es_MX.UTF-8" reads "es-MX". "C" and an
// empty rest give no language, but "POSIX" is kept as it is. The null case stands for LANG not
// being set.
TEST(Idioma, FormasDeLang) {
  struct Caso {
    const char* lang;
    std::optional<std::string> esperado;
  } casos[] = {
      {"es_MX.UTF-8", "es-MX"}, {"en_US", "en-US"},     {"POSIX", "POSIX"},      {"C", std::nullopt},
      {"C.UTF-8", std::nullopt}, {".UTF-8", std::nullopt}, {"", std::nullopt}, {nullptr, std::nullopt},
      {"es_MX\xff.UTF-8", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(idioma_desde_lang(c.lang), c.esperado) << (c.lang ? c.lang : "(sin LANG)");
}

// "Full" counts as charging and "Not charging" does not, so matching on the word "charging" alone
// would be wrong. Values that are missing or unreadable are left out one by one, and the battery
// itself is still reported.
TEST(Bateria, PrimeraBateriaYSuEstado) {
  struct Caso {
    const char* capacidad;  // nullptr: no file
    const char* estado;
    std::optional<double> porcentaje;
    std::optional<bool> cargando;
  } casos[] = {
      {"87\n", "Full\n", 87.0, true},
      {"54\n", "Charging\n", 54.0, true},
      {"54\n", "Discharging\n", 54.0, false},
      {"100\n", "Not charging\n", 100.0, false},
      {"unknown\n", "\n", std::nullopt, std::nullopt},
      {nullptr, nullptr, std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    CarpetaTemporal t;
    const fs::path fuentes = t / "sys/class/power_supply";
    // The mains adapter says "Full" in every case, so taking its status for the battery's would
    // show up as true in the "Discharging" case.
    archivo_escribir(fuentes / "AC/type", "Mains\n");
    archivo_escribir(fuentes / "AC/status", "Full\n");
    archivo_escribir(fuentes / "BAT0/type", "Battery\n");
    if (c.capacidad) archivo_escribir(fuentes / "BAT0/capacity", c.capacidad);
    if (c.estado) archivo_escribir(fuentes / "BAT0/status", c.estado);
    auto b = bateria_leer(t.ruta());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->porcentaje, c.porcentaje) << (c.estado ? c.estado : "-");
    EXPECT_EQ(b->cargando, c.cargando) << (c.estado ? c.estado : "-");
  }
  // No battery among the supplies and no supply folder at all must both read as no battery, which
  // differs from a battery with unknown values.
  CarpetaTemporal sin_bateria;
  archivo_escribir(sin_bateria / "sys/class/power_supply/AC/type", "Mains\n");
  EXPECT_FALSE(bateria_leer(sin_bateria.ruta()).has_value());
  CarpetaTemporal sin_carpeta;
  EXPECT_FALSE(bateria_leer(sin_carpeta.ruta()).has_value());
}

TEST(IpLocal, NiSinEspecificarNiLoopback) {
  auto v4 = [](const char* texto) {
    // sockaddr_storage is large and aligned enough for either family, so one case type can carry
    // both. Zeroing it leaves port and scope at 0.
    sockaddr_storage d{};
    auto& a = reinterpret_cast<sockaddr_in&>(d);
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, texto, &a.sin_addr);
    return d;
  };
  auto v6 = [](const char* texto) {
    sockaddr_storage d{};
    auto& a = reinterpret_cast<sockaddr_in6&>(d);
    a.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, texto, &a.sin6_addr);
    return d;
  };
  struct Caso {
    sockaddr_storage direccion;
    std::optional<std::string> esperado;
  } casos[] = {
      {v4("192.168.1.20"), "192.168.1.20"}, {v4("127.0.1.1"), std::nullopt}, {v4("127.0.0.1"), std::nullopt},
      {v4("0.0.0.0"), std::nullopt},        {v6("::1"), std::nullopt},       {v6("::"), std::nullopt},
      {v6("fd00::5"), "fd00::5"},
  };
  for (const auto& c : casos) EXPECT_EQ(ip_local_texto(c.direccion), c.esperado) << c.esperado.value_or("-");
}

// The root wins whatever its size, 50 against 900 here. Without a root the largest total is taken,
// and between equal totals the later one in the list, so "/mnt/b" beats "/mnt/a".
TEST(Discos, RaizPrimeroSinoLaMayor) {
  using U = UnidadDisco;
  // The 64-bit literal matters: 900 times 2^30 is far beyond 32 bits.
  const std::uint64_t G = 1ull << 30;
  struct Caso {
    std::vector<UnidadDisco> unidades;
    std::optional<std::string> elegida;
  } casos[] = {
      {{U{"/mnt/a", 100 * G, 1}, U{"/mnt/b", 500 * G, 1}, U{"/mnt/c", 200 * G, 1}}, "/mnt/b"},
      {{U{"/mnt/grande", 900 * G, 1}, U{"/", 50 * G, 1}}, "/"},
      {{U{"/media/usb", 8 * G, 1}}, "/media/usb"},
      {{U{"/mnt/a", 100 * G, 1}, U{"/mnt/b", 100 * G, 1}}, "/mnt/b"},
      {{}, std::nullopt},
  };
  for (const auto& c : casos) {
    auto u = unidad_disco_elegir(c.unidades);
    // Comparing mount points as optionals lets the empty list, which has no choice, share the same
    // check.
    EXPECT_EQ(u ? std::optional(u->punto) : std::nullopt, c.elegida) << c.elegida.value_or("-");
  }
}

// Entries are dropped by filesystem type (proc, tmpfs, squashfs) or because their mount point does
// not exist, and a mount point listed twice is returned once. The result keeps the order of the
// mounts file.
TEST(Discos, SoloSistemasDeArchivosConDatos) {
  CarpetaTemporal t;
  // The mounts file writes a space as the octal escape \040. Unless it is decoded, this folder
  // would not be found and the disk would vanish from the list.
  fs::create_directories(t / "mnt/con espacio");
  fs::create_directories(t / "mnt/datos");
  // The squashfs mount point does exist, so its absence from the result is down to its type.
  // "/mnt/falta" is the opposite case: a good type with no folder.
  fs::create_directories(t / "snap/core/1");
  archivo_escribir(t / "proc/self/mounts",
                   "proc /proc proc rw 0 0\n"
                   "tmpfs /run tmpfs rw 0 0\n"
                   "/dev/sda2 / ext4 rw 0 0\n"
                   "/dev/sdb1 /mnt/con\\040espacio ext4 rw 0 0\n"
                   "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
                   "/dev/sdc1 /mnt/falta ext4 rw 0 0\n"
                   "/dev/sdd1 /mnt/datos vfat rw 0 0\n"
                   "/dev/sde1 /mnt/datos ext4 rw 0 0\n");
  std::vector<std::string> puntos;
  for (const auto& u : unidades_disco_listar(t.ruta())) {
    puntos.push_back(u.punto);
    // The fixture supplies no sizes, so these are checked by bounds and not by exact values.
    EXPECT_GT(u.total, 0u) << u.punto;
    EXPECT_LE(u.disponible, u.total) << u.punto;
  }
  EXPECT_EQ(puntos, (std::vector<std::string>{"/", "/mnt/con espacio", "/mnt/datos"}));
}

// Traffic is received plus sent: wlan0 has 5000 + 1 = 5001 against 500 + 500 = 1000 for eth0. With
// 999 + 1 the two tie. Loopback, docker, veth and bridge names are passed over however busy they
// are, so enp3s0 wins with no traffic. An all-zero MAC also rules an interface out, as with tun0.
TEST(Interfaces, LaDeMasTraficoSinVirtualesNiMacCero) {
  using I = InterfazRed;
  // Sharing one nonzero address leaves name and traffic as the only differences between most
  // candidates.
  const std::string mac = "02:fc:00:00:00:01";
  struct Caso {
    std::vector<InterfazRed> interfaces;
    std::optional<std::string> elegida;
  } casos[] = {
      {{I{"eth0", mac, 500, 500}, I{"wlan0", mac, 5000, 1}}, "wlan0"},
      {{I{"eth0", mac, 500, 500}, I{"wlan0", mac, 999, 1}}, "eth0"},  // a tie keeps the first
      {{I{"lo", mac, 9000000000ull, 9000000000ull}, I{"docker0", mac, 9000000000ull, 0}, I{"veth12ab", mac, 9000000000ull, 0}, I{"br-3f2a", mac, 9000000000ull, 0},
        I{"enp3s0", mac, 0, 0}},
       "enp3s0"},
      {{I{"tun0", "00:00:00:00:00:00", 9000000000ull, 0}, I{"eth0", mac, 1, 0}}, "eth0"},
      {{I{"lo", "00:00:00:00:00:00", 10, 10}}, std::nullopt},
  };
  for (const auto& c : casos) {
    auto i = interfaz_red_elegir(c.interfaces);
    EXPECT_EQ(i ? std::optional(i->nombre) : std::nullopt, c.elegida) << c.elegida.value_or("-");
  }
}

// The folders are created as wlan0, tun0, ib0 but must come back sorted by name, which the indexes
// below rely on. Interfaces without statistics files are listed all the same.
TEST(Interfaces, ListaDeSysClassNet) {
  CarpetaTemporal t;
  const fs::path red = t / "sys/class/net";
  archivo_escribir(red / "wlan0/address", "A4:C3:F0:12:34:56\n");
  archivo_escribir(red / "wlan0/statistics/rx_bytes", "1200\n");
  archivo_escribir(red / "wlan0/statistics/tx_bytes", "34\n");
  archivo_escribir(red / "tun0/address", "\n");
  // This address has 20 bytes instead of 6, so it is not usable as a MAC and is replaced by zeros,
  // as is the blank one of tun0. interfaz_red_elegir then leaves such interfaces out.
  archivo_escribir(red / "ib0/address", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:0b:0c\n");
  const auto lista = interfaces_red_listar(t.ruta());
  ASSERT_EQ(lista.size(), 3u);
  EXPECT_EQ(lista[0].nombre, "ib0");
  EXPECT_EQ(lista[0].mac, "00:00:00:00:00:00");
  EXPECT_EQ(lista[1].mac, "00:00:00:00:00:00");
  EXPECT_EQ(lista[2].nombre, "wlan0");
  EXPECT_EQ(lista[2].mac, "a4:c3:f0:12:34:56");
  EXPECT_EQ(lista[2].recibidos, 1200u);
  EXPECT_EQ(lista[2].enviados, 34u);
}

// The share is CPU time over elapsed time times CPUs, at 100 ticks a second. For 1000 to 1300
// ticks that is 3 s / (30 s * 4) = 2.5 percent. For 500 ticks in 1 s on 4 CPUs it would be 125,
// hence the cap.
TEST(CpuProceso, ParteDeLasCpusEntreDosMuestras) {
  using namespace std::chrono_literals;
  // The base lies well above zero so that the case of -5 s still gives a valid, earlier time
  // point.
  const auto t0 = std::chrono::steady_clock::time_point(100s);
  struct Caso {
    std::uint64_t ticks_antes, ticks_ahora;
    std::chrono::steady_clock::duration pasado;
    unsigned cpus;
    std::optional<double> parte;
  } casos[] = {
      {1000, 1300, 30s, 4, 2.5},              // 3 s of CPU in 30 s on 4 CPUs
      {0, 500, 1s, 4, 100.0},                 // above 100 is capped
      {0, 1, 3s, 1, 0.3},                     // 0.333... to one decimal
      {0, 50, 999ms, 1, std::nullopt},        // under a second
      {0, 50, -5s, 1, std::nullopt},          // a clock that went back
      {900, 100, 2s, 2, 0.0},                 // ticks cannot go back
      {0, 100, 1s, 0, 100.0},                 // no CPU count reads as one
  };
  for (const auto& c : casos) {
    EXPECT_EQ(cpu_aplicacion_medir(c.ticks_ahora, {c.ticks_antes, t0}, t0 + c.pasado, c.cpus), c.parte)
        << c.ticks_antes << " -> " << c.ticks_ahora;
  }
}

// The result is user plus system time, fields 14 and 15 of the stat line: 150 + 30 = 180. The
// process name may itself hold spaces and parentheses, so fields are counted from the last ")"; in
// the second case that leaves 7 + 3 = 10. A negative count or a line that ends too early gives
// nothing.
TEST(CpuProceso, TicksDelStatPropio) {
  struct Caso {
    const char* stat;
    std::optional<std::uint64_t> ticks;
  } casos[] = {
      {"4242 (rukcantarel) S 1 4242 4242 0 -1 4194560 1 0 0 0 150 30 0 0 20 0 9 0 1 2 3\n", 180},
      {"4242 (a b) c)) S 1 4242 4242 0 -1 4194560 1 0 0 0 +7 3 0 0\n", 10},
      {"4242 (x) S 1 2 3 4 5 6 7 8 9 10 -1 3\n", std::nullopt},
      {"4242 (x) S 1 2 3\n", std::nullopt},
  };
  for (const auto& c : casos) {
    CarpetaTemporal t;
    archivo_escribir(t / "proc/self/stat", c.stat);
    EXPECT_EQ(ticks_proceso_leer(t.ruta()), c.ticks) << c.stat;
  }
  // The running process's own stat line has to parse too, though its ticks cannot be known
  // beforehand.
  EXPECT_TRUE(ticks_proceso_leer("/").has_value());
}

// Counts the CPUs this thread may run on, which can be fewer than the machine has, and falls back
// to 1 if the call fails. The quota cases need it because their result depends on the host.
unsigned cpus_afinidad_prueba() {
  cpu_set_t c;
  CPU_ZERO(&c);
  return ::sched_getaffinity(0, sizeof c, &c) == 0 ? static_cast<unsigned>(CPU_COUNT(&c)) : 1;
}

// The quota divided by its period gives whole CPUs, rounded down: 150000 / 100000 is 1. In v2 the
// tightest limit on the way up counts, so a parent's 2 holds although the child says "max". In v1
// the line and mount naming the cpu controller are used, not the memory ones, and a quota of -1
// means none.
TEST(CpuProceso, CuotaDelGrupoDeControl) {
  const unsigned afinidad = cpus_afinidad_prueba();
  struct Caso {
    const char* nombre;
    const char* cgroup;
    const char* mountinfo;
    // Paths are relative to the temporary root. When the v1 mount's root is the process's own
    // group, the files sit directly at the mount point, without "/docker/abc" repeated.
    std::vector<std::pair<const char*, const char*>> archivos;
    unsigned esperado;  // before the affinity bound
  } casos[] = {
      {"v2 con cuota", "0::/bar.slice/rk.scope\n",
       "30 20 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/bar.slice/rk.scope/cpu.max", "150000 100000\n"}}, 1},
      {"v2 padre más estrecho", "0::/bar.slice/rk.scope\n",
       "30 20 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/bar.slice/rk.scope/cpu.max", "max 100000\n"},
        {"sys/fs/cgroup/bar.slice/cpu.max", "200000 100000\n"}}, 2},
      {"v2 sin cuota", "0::/\n", "30 20 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {{"sys/fs/cgroup/cpu.max", "max 100000\n"}}, afinidad},
      {"v1", "4:memory:/x\n2:cpu,cpuacct:/docker/abc\n0::/\n",
       "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
       "35 31 0:32 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n",
       {{"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "300000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}}, 3},
      {"v1 montado en su propio grupo", "2:cpu:/docker/abc\n",
       "32 31 0:29 /docker/abc /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n",
       {{"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "100000\n"}, {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}}, 1},
      {"v1 sin cuota", "2:cpu:/\n", "32 31 0:29 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n",
       {{"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"}, {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       afinidad},
      {"sin archivos", nullptr, nullptr, {}, afinidad},
  };
  for (const auto& c : casos) {
    CarpetaTemporal t;
    // Null leaves the file out altogether, which is how the last case checks that affinity alone
    // decides when nothing can be read.
    if (c.cgroup) archivo_escribir(t / "proc/self/cgroup", c.cgroup);
    if (c.mountinfo) archivo_escribir(t / "proc/self/mountinfo", c.mountinfo);
    for (const auto& [ruta, datos] : c.archivos) archivo_escribir(t / ruta, datos);
    // The affinity bound keeps the table valid on small hosts: where 2 CPUs are allowed, the v1
    // case expects min(2, 3) = 2.
    EXPECT_EQ(cpus_disponibles(t.ruta()), std::min(afinidad, c.esperado)) << c.nombre;
  }
}

}  // namespace
}  // namespace rk::equipo
