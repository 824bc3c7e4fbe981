// The whole snapshot: on a fixture tree with a fake nmcli, and on this machine as it is.
#include "equipo/telemetria.h"

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/utsname.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "comun/json_escritor.h"
#include "comun/json_lector.h"
#include "equipo/cpu_proceso.h"
#include "support/archivos_prueba.h"
#include "support/sistema_falso.h"

namespace rk::equipo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

std::string compacto(const json& valor) {
  comun::EscritorJson e;
  e.valor(valor);
  return e.tomar();
}

class Instantanea : public ::testing::Test {
 protected:
  // The members this machine decides (its kernel, name, disk, route), checked and taken out.
  json sin_los_de_la_maquina(json t) {
    EXPECT_TRUE(t.contains("kernel"));
    for (const char* m : {"disco_total_mb", "disco_libre_mb", "disco_usado_mb"}) {
      EXPECT_TRUE(t.contains(m) && t[m].is_number_float()) << m;
      t.erase(m);
    }
    for (const char* m : {"kernel", "hostname", "ip_local"}) t.erase(m);
    return t;
  }

  pruebas::SistemaFalso pc_;
  std::chrono::steady_clock::time_point ahora_{1000s};
};

TEST_F(Instantanea, CadaMiembroDeSuFuente) {
  LectorTelemetria l(pc_.raiz(), [this] { return ahora_; });
  const json primera = l.tomar();
  const json esperada = {
      {"arquitectura", "x86_64"},
      {"ram_total_mb", 7843.0},
      {"ram_usada_mb", 3747.0},
      {"ram_disponible_mb", 4096.0},
      {"swap_total_mb", 2048.0},
      {"swap_usada_mb", 1024.0},
      {"cpu_nucleos", 2u},
      {"cpu_modelo", "Intel(R) Celeron(R) N5105 @ 2.00GHz"},
      {"cpu_pct", 20.0},  // the system's use since boot: no earlier sample of the process
      {"so", "Ubuntu 22.04"},
      {"mac", "a4:c3:f0:12:34:56"},
      {"interfaz", "enp2s0"},
      {"modelo", "ThinkCentre M70q"},
      {"fabricante", "LENOVO"},
      {"zona_horaria", "America/Mexico_City"},
      {"idioma", "es-MX"},
      {"bateria_pct", 76.0},
      {"cargando", true},
      {"wifi_ssid", "Bar Central"},
      {"wifi_bssid", "aa:bb:cc:dd:ee:ff"},
      {"wifi_senal_dbm", -65.0},
      {"wifi_frecuencia_mhz", 2437.0},
      {"wifi_velocidad_mbps", 130.0},
      {"red_tipo", "wifi"},
      {"app_ram_mb", 150.0},
  };
  EXPECT_EQ(sin_los_de_la_maquina(primera), esperada);

  // Through the shared writer: key order, whole floats with ".0".
  const std::string texto = compacto(primera);
  EXPECT_NE(texto.find(R"("app_ram_mb":150.0,"arquitectura":"x86_64","bateria_pct":76.0,)"), std::string::npos)
      << texto;
  EXPECT_NE(texto.find(R"("wifi_senal_dbm":-65.0,"wifi_ssid":"Bar Central","wifi_velocidad_mbps":130.0,"zona_horaria")"),
            std::string::npos)
      << texto;

  // 30 s later, 3 s of CPU on the one CPU the quota allows: the process's share replaces the
  // system's use (which is now 50.0 between the two readings).
  pc_.escribir("proc/stat", "cpu  400 0 300 1100 200 0 0 0 0 0\ncpu0 1\ncpu1 1\n");
  ahora_ += 30s;
  pc_.ticks_poner(1300);
  EXPECT_EQ(l.tomar()["cpu_pct"], 10.0);

  // Less than a second after that one: the system's use again.
  pc_.escribir("proc/stat", "cpu  500 0 300 1200 200 0 0 0 0 0\ncpu0 1\ncpu1 1\n");
  ahora_ += 500ms;
  pc_.ticks_poner(1400);
  EXPECT_EQ(l.tomar()["cpu_pct"], 50.0);
}

TEST_F(Instantanea, SinSwapSinWifiSinIdioma) {
  pc_.escribir("proc/meminfo", "MemTotal: 4000000 kB\nMemAvailable: 5000000 kB\nSwapTotal: 0 kB\n");
  setenv("LANG", "C.UTF-8", 1);
  pc_.nmcli_poner(std::string(pruebas::SistemaFalso::kNmcliPredeterminado) + "\nexit 1");
  json t = LectorTelemetria(pc_.raiz()).tomar();
  EXPECT_FALSE(t.contains("swap_total_mb"));
  EXPECT_FALSE(t.contains("swap_usada_mb"));
  EXPECT_EQ(t["ram_usada_mb"], 0.0);
  EXPECT_FALSE(t.contains("idioma"));
  EXPECT_FALSE(t.contains("wifi_ssid"));
  EXPECT_EQ(t["red_tipo"], "ethernet");

  // No nmcli and no interface with an address: an empty network kind.
  fs::remove(pc_.bin() / "nmcli");
  fs::remove_all(pc_.raiz() / "sys/class/net/enp2s0");
  t = LectorTelemetria(pc_.raiz()).tomar();
  EXPECT_FALSE(t.contains("mac"));
  EXPECT_EQ(t["red_tipo"], "");
}

TEST_F(Instantanea, LineasDeNmcli) {
  struct Caso {
    const char* nombre;
    const char* salida;  // printed by the fake nmcli as it is
    json wifi;           // the Wi-Fi members and red_tipo
  } casos[] = {
      {"nombre que acaba en barra invertida", R"(yes:Bar\\:AA\:BB\:CC\:DD\:EE\:FF:55:5180 MHz:866.7 Mbit/s)",
       {{"wifi_ssid", "Bar\\"}, {"wifi_bssid", "aa:bb:cc:dd:ee:ff"}, {"wifi_senal_dbm", -73.0},
        {"wifi_frecuencia_mhz", 5180.0}, {"wifi_velocidad_mbps", 866.7}, {"red_tipo", "wifi"}}},
      {"fin de línea de Windows y una línea corta antes", "yes:corta:1\r\nyes::::x:\r\n",
       {{"red_tipo", "wifi"}}},
      {"campos de más", "yes:Bar:AA:BB:CC:DD:EE:FF\n",
       {{"wifi_ssid", "Bar"}, {"wifi_bssid", "aa"}, {"red_tipo", "wifi"}}},
      {"ninguna activa", "no:Bar:AA\\:BB:70:2437 MHz:130 Mbit/s\n", {{"red_tipo", "ethernet"}}},
  };
  for (const auto& c : casos) {
    pc_.escribir("salida-nmcli", c.salida);
    pc_.nmcli_poner("exec /bin/cat '" + (pc_.raiz() / "salida-nmcli").string() + "'");
    json t = LectorTelemetria(pc_.raiz()).tomar();
    json wifi = json::object();
    for (const auto& [clave, valor] : t.items())
      if (clave.starts_with("wifi_") || clave == "red_tipo") wifi[clave] = valor;
    EXPECT_EQ(wifi, c.wifi) << c.nombre;
  }
}

// A NetworkManager that never answers costs a snapshot its Wi-Fi members, not its answer;
// the run left behind is shared by the next snapshot instead of piling up another.
TEST_F(Instantanea, NmcliColgadoSoloQuitaElWifi) {
  const fs::path corridas = pc_.raiz() / "corridas";
  // Each run leaves its pid, so the test stops what it started instead of leaving it behind.
  pc_.nmcli_poner("echo $$ >> '" + corridas.string() + "'; exec /bin/sleep 60");
  LectorTelemetria l(pc_.raiz(), {}, 300ms);
  for (int i = 0; i < 2; ++i) {
    json t = l.tomar();
    EXPECT_EQ(t["arquitectura"], "x86_64");
    EXPECT_TRUE(t.contains("ram_total_mb"));
    EXPECT_FALSE(t.contains("wifi_ssid"));
    EXPECT_EQ(t["red_tipo"], "ethernet");
  }
  std::this_thread::sleep_for(200ms);
  std::istringstream pids(pruebas::archivo_leer(corridas));
  int vistas = 0;
  for (pid_t pid; pids >> pid; ++vistas) ::kill(pid, SIGKILL);
  EXPECT_EQ(vistas, 1) << "one nmcli run for both snapshots";
}

long long mem_total_kb() {
  std::ifstream f("/proc/meminfo");
  std::string clave;
  long long kb = 0;
  while (f >> clave >> kb)
    if (clave == "MemTotal:") return kb;
  return -1;
}

std::uint64_t ticks_propios() { return ticks_proceso_leer("/").value_or(0); }

// This machine, unfaked: the process-wide snapshot.
TEST(TelemetriaReal, MiembrosSiemprePresentesYCuotaDelProceso) {
  const auto ticks_antes = ticks_propios();
  const auto antes = std::chrono::steady_clock::now();
  const json t = telemetria_sistema_tomar();
  const auto despues_primera = std::chrono::steady_clock::now();
  const auto ticks_primera = ticks_propios();

  EXPECT_EQ(t["arquitectura"], "x86_64");
  EXPECT_EQ(t["ram_total_mb"], std::round(static_cast<double>(mem_total_kb()) / 1024.0));
  for (const char* m : {"ram_usada_mb", "ram_disponible_mb", "cpu_pct"}) {
    ASSERT_TRUE(t.contains(m) && t[m].is_number_float()) << m;
    EXPECT_GE(t[m].get<double>(), 0.0) << m;
  }
  EXPECT_NEAR(t["ram_usada_mb"].get<double>() + t["ram_disponible_mb"].get<double>(), t["ram_total_mb"].get<double>(),
              1.0);
  EXPECT_LE(t["cpu_pct"].get<double>(), 100.0);
  EXPECT_EQ(t["cpu_nucleos"].get<unsigned>(), std::thread::hardware_concurrency());
  EXPECT_TRUE(t["red_tipo"].is_string());
  struct utsname u {};
  ASSERT_EQ(::uname(&u), 0);
  EXPECT_EQ(t["kernel"], std::string(u.release));
  ASSERT_TRUE(t.contains("app_ram_mb"));
  EXPECT_GT(t["app_ram_mb"].get<double>(), 1.0);
  for (const auto& [clave, valor] : t.items()) {
    if (clave.ends_with("_mb")) {
      EXPECT_TRUE(valor.is_number_float() && valor.get<double>() >= 0.0) << clave;
    }
  }

  // The shared writer's text reads back, member for member.
  const std::string texto = compacto(t);
  comun::LectorJson lector(texto);
  json leida;
  ASSERT_TRUE(lector.leer_valor(leida) && lector.terminar()) << lector.error();
  EXPECT_EQ(leida, t) << texto;

  // A second snapshot more than a second later carries this process's share: keep one CPU
  // busy meanwhile and compare with the ticks and time measured around the two snapshots.
  while (std::chrono::steady_clock::now() - despues_primera < 1200ms) {
  }
  const auto ticks_segunda = ticks_propios();
  const auto antes_segunda = std::chrono::steady_clock::now();
  const json segunda = telemetria_sistema_tomar();
  const auto despues = std::chrono::steady_clock::now();
  const auto ticks_despues = ticks_propios();
  const double cpus = cpus_disponibles("/");
  const auto parte = [&](std::uint64_t ticks, auto tiempo) {
    return static_cast<double>(ticks) / 100.0 / std::chrono::duration<double>(tiempo).count() * 100.0 / cpus;
  };
  // Ticks come in hundredths of a second: two of slack either side.
  const double mayor = parte(ticks_despues - ticks_antes + 2, antes_segunda - despues_primera);
  const double menor = parte(ticks_segunda - ticks_primera > 2 ? ticks_segunda - ticks_primera - 2 : 0, despues - antes);
  ASSERT_TRUE(segunda["cpu_pct"].is_number_float());
  EXPECT_GE(segunda["cpu_pct"].get<double>(), std::floor(menor * 10) / 10) << "cpus " << cpus;
  EXPECT_LE(segunda["cpu_pct"].get<double>(), std::min(100.0, std::ceil(mayor * 10) / 10)) << "cpus " << cpus;
}

}  // namespace
}  // namespace rk::equipo
