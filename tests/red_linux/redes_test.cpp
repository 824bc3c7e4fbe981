// The network list: one nmcli line to a network, and the radio and list runs against the fake
// nmcli.
#include "red_linux/redes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "comun/proceso.h"
#include "red_linux/nmcli.h"
#include "support/nmcli_falso.h"

namespace rk::red_linux {
namespace {

using nlohmann::json;

TEST(RedLeer, CamposEscapesYSenal) {
  struct Caso {
    const char* linea;
    std::optional<json> red;  // none: the line is skipped
  };
  auto red = [](const char* ssid, const char* bssid, unsigned senal, const char* seguridad, bool protegida,
                bool empresarial, bool actual, const char* interfaz) {
    return json{{"actual", actual},       {"bssid", bssid},         {"empresarial", empresarial},
                {"interfaz", interfaz},   {"protegida", protegida}, {"seguridad", seguridad},
                {"senal", senal},         {"ssid", ssid}};
  };
  const std::vector<Caso> casos = {
      {R"(Bar\:Norte:AA\:BB\:CC\:DD\:EE\:01:70:WPA2:*:wlan0)",
       red("Bar:Norte", "AA:BB:CC:DD:EE:01", 70, "WPA2", true, false, true, "wlan0")},
      {R"(C\\D:AA\:01:+70:WPA1 WPA2: :wlan0)", red(R"(C\D)", "AA:01", 70, "WPA1 WPA2", true, false, false, "wlan0")},
      // A backslash left at the very end stays in the last field.
      {R"(Casa:AA:5::*:wlan\)", red("Casa", "AA", 5, "Abierta", false, false, true, R"(wlan\)")},
      {R"(Casa:AA:130:--: :)", red("Casa", "AA", 100, "--", false, false, false, "")},
      {R"(Casa:AA:300:WPA2 802.1X:x:wlan0)", red("Casa", "AA", 0, "WPA2 802.1X", true, true, false, "wlan0")},
      {R"(Casa:AA:-5:WEP:**:wlan0)", red("Casa", "AA", 0, "WEP", true, true, false, "wlan0")},
      {R"(Casa:AA::WPA3 EAP: :wlan0)", red("Casa", "AA", 0, "WPA3 EAP", true, true, false, "wlan0")},
      {R"(Casa:AA:+:WPA3: :wlan0)", red("Casa", "AA", 0, "WPA3", true, false, false, "wlan0")},
      {R"(Casa:AA:007:wep: :wlan0)", red("Casa", "AA", 7, "wep", true, false, false, "wlan0")},
      {R"(Casa:AA:7a:WPA2: :wlan0)", red("Casa", "AA", 0, "WPA2", true, false, false, "wlan0")},
      {R"(Casa:AA:255:WPA2: :wlan0)", red("Casa", "AA", 100, "WPA2", true, false, false, "wlan0")},
      {R"(Casa:AA:256:WPA2: :wlan0)", red("Casa", "AA", 0, "WPA2", true, false, false, "wlan0")},
      // Hidden network, one colon too many, one too few, an empty line.
      {R"(:AA:70:WPA2: :wlan0)", std::nullopt},
      {R"(Bar:Norte:AA:70:WPA2: :wlan0)", std::nullopt},
      {R"(Casa:AA:70:WPA2:wlan0)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linea);
    auto leida = red_leer(c.linea);
    ASSERT_EQ(leida.has_value(), c.red.has_value());
    if (leida) {
      EXPECT_EQ(red_json(*leida).dump(), c.red->dump());
    }
  }
}

class Listar : public ::testing::Test {
 protected:
  pruebas::NmcliFalso nmcli_;
};

TEST_F(Listar, EstadoDelRadioYRedesEnElOrdenDeNmcli) {
  struct Caso {
    const char* nombre;
    json escenario;
    bool activo;
    const char* ssid;
    const char* interfaz;
    std::size_t redes;
  };
  const json dos = json::array({{{"ssid", "Bar"}, {"bssid", "AA:01"}, {"seguridad", "WPA2"}, {"dispositivo", "wlp2s0"}},
                                {{"ssid", "Bar"}, {"bssid", "AA:02"}, {"seguridad", "WPA2"}, {"dispositivo", "wlp2s0"}},
                                {{"ssid", "Patio"}, {"bssid", "BB:01"}, {"dispositivo", "wlp3s0"}}});
  const std::vector<Caso> casos = {
      {"conectado a la segunda", {{"redes", dos}, {"actual", "Patio"}}, true, "Patio", "wlp3s0", 3},
      {"sin red actual", {{"redes", dos}}, true, "", "wlp2s0", 3},
      {"radio apagado, la lista se pide igual", {{"radio", "disabled"}, {"redes", json::array()}}, false, "", "", 0},
      {"una respuesta que no es enabled", {{"radio", "enabled (hw)"}, {"redes", dos}}, false, "", "wlp2s0", 3},
      {"sólo líneas que no se leen", {{"redes", {":AA:70:WPA2: :wlan0", "basura"}}}, true, "", "", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    nmcli_.escenario(c.escenario);
    auto r = redes_listar();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->activo, c.activo);
    EXPECT_EQ(r->ssid, c.ssid);
    EXPECT_EQ(r->interfaz, c.interfaz);
    ASSERT_EQ(r->redes.size(), c.redes);
    if (c.redes == 3) {
      EXPECT_EQ(r->redes[0].bssid, "AA:01");
      EXPECT_EQ(r->redes[1].bssid, "AA:02");
    }
    auto j = estado_wifi_json(*r);
    EXPECT_EQ(j["ok"], true);
    EXPECT_EQ(j["permiso"], true);
    EXPECT_EQ(j["sistema"], "linux");
    EXPECT_FALSE(j.contains("conectado"));
  }
}

TEST_F(Listar, FallosDeNmcliConSusTextos) {
  struct Caso {
    const char* nombre;
    json fallar;
    const char* error;
    std::size_t corridas;
  };
  const std::vector<Caso> casos = {
      {"el radio falla: no se pide la lista", {{"radio", 1}}, kTextoNmcliFallo, 1},
      {"la lista sale con 10", {{"lista", 10}}, kTextoNmcliFallo, 2},
      {"la lista termina por una señal", {{"lista", "senal"}}, kTextoNmcliFallo, 2},
      // A hostile or broken nmcli cannot make the program hold all it writes.
      {"la lista escribe 32 MB", {{"lista", "inundar"}}, "El programa nmcli escribió más de 4 MB y se detuvo.", 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    nmcli_.escenario({{"redes", json::array()}, {"fallar", c.fallar}});
    nmcli_.olvidar_registro();
    auto r = redes_listar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(nmcli_.registro().size(), c.corridas);
  }
  nmcli_.quitar();
  ASSERT_EQ(comun::programa_buscar("nmcli"), std::nullopt);
  EXPECT_EQ(redes_listar().error(), kTextoNmcliAusente);
}

// A NetworkManager that never answers holds nobody for ever: the run is stopped at its limit
// and says so.
TEST_F(Listar, NmcliColgadoSeDetieneAlLimite) {
  nmcli_.escenario({{"redes", json::array()}, {"fallar", {{"radio", "colgar"}}}});
  auto r = nmcli_ejecutar({"radio", "wifi"}, std::chrono::milliseconds(300));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El programa nmcli no terminó en 1 segundo y se detuvo.");
  EXPECT_GT(kLimiteNmcli, std::chrono::seconds(25)) << "above the longest --wait the Wi-Fi steps ask for";
}

// Every run in the C locale, with nothing of ours but the three standard streams, input from
// the null device; the output comes back without its trailing white space.
TEST_F(Listar, CadaCorridaEnLocaleCYSinDescriptoresNuestros) {
  nmcli_.escenario({{"radio", "enabled"}, {"redes", json::array()}});
  auto r = nmcli_ejecutar({"radio", "wifi"});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "enabled");
  ASSERT_TRUE(redes_listar());
  auto registro = nmcli_.registro();
  ASSERT_EQ(registro.size(), 3u);
  for (const auto& l : registro) {
    EXPECT_EQ(l["lc_all"], "C") << l;
    EXPECT_EQ(l["stdin"], "/dev/null") << l;
    // 0-2 plus the one the fake opens to list its own descriptors.
    EXPECT_EQ(l["fds"], json::array({0, 1, 2, 3})) << l;
  }
}

}  // namespace
}  // namespace rk::red_linux
