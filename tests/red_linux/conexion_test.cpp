// Joining a network against the fake nmcli: the argument vectors, the one-shot credential
// file, and what every failure leaves behind (profiles in NetworkManager, files in the cache).
#include "red_linux/conexion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "red_linux/nmcli.h"
#include "red_linux/wifi.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"
#include "support/nmcli_falso.h"

namespace rk::red_linux {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Args = std::vector<std::string>;

// Checks the key management chosen from a network's security text, then joins networks through
// wifi_operar with a fake nmcli on the other side. A scenario says what the fake lists and which
// steps fail; after the join, the tests read its call log, its remaining profiles and the cache
// folder. The fixture sets the scenario before each join and empties the log with it, so the calls
// read back belong to that join alone.
TEST(GestionClave, Wpa3SoloEsSae) {
  struct Caso {
    const char* seguridad;
    const char* gestion;
  } casos[] = {
      {"WPA3", "sae"},         {"WPA2 WPA3", "wpa-psk"}, {"WPA3 WPA2", "wpa-psk"},
      {"WPA1 WPA2", "wpa-psk"}, {"WPA2", "wpa-psk"},      {"wpa3", "wpa-psk"},
  };
  // The match is on the whole text: a mixed network gets wpa-psk in either order, and lower-case
  // wpa3 does not count as WPA3.
  for (const auto& c : casos) EXPECT_EQ(gestion_clave(c.seguridad), c.gestion) << c.seguridad;
}

// Two access points share the name Bar:Norte on different adapters, so the bssid has to tell them
// apart, and the colon in the name is also the separator of nmcli's lines. Oficina and Vieja are
// there to be refused for their security.
const json kRedes = json::array({
    {{"ssid", "Bar:Norte"}, {"bssid", "AA:01"}, {"senal", 80}, {"seguridad", "WPA2"}, {"dispositivo", "wlan0"}},
    {{"ssid", "Bar:Norte"}, {"bssid", "AA:02"}, {"senal", 60}, {"seguridad", "WPA2"}, {"dispositivo", "wlan1"}},
    {{"ssid", "Solo3"}, {"bssid", "BB:01"}, {"seguridad", "WPA3"}, {"dispositivo", "wlan0"}},
    {{"ssid", "Mixta"}, {"bssid", "BB:02"}, {"seguridad", "WPA2 WPA3"}, {"dispositivo", "wlan0"}},
    {{"ssid", "Abierta"}, {"bssid", "CC:01"}, {"seguridad", ""}, {"dispositivo", "wlan0"}},
    {{"ssid", "Oficina"}, {"bssid", "DD:01"}, {"seguridad", "WPA2 802.1X"}, {"dispositivo", "wlan0"}},
    {{"ssid", "Vieja"}, {"bssid", "DD:02"}, {"seguridad", "WEP"}, {"dispositivo", "wlan0"}},
    {{"ssid", "Casa"}, {"bssid", "EE:01"}, {"seguridad", "WPA2"}, {"dispositivo", "wlan0"}},
});

class Conectar : public ::testing::Test {
 protected:
  void escenario(json extra = json::object()) {
    json e = {{"radio", "enabled"}, {"redes", kRedes}, {"actual", "Casa"}};
    // A case written with {} holds a null json, on which update would throw. For an object, update
    // replaces whole top-level keys and leaves the others as set above.
    if (extra.is_object()) e.update(extra);
    nmcli_.escenario(e);
    nmcli_.olvidar_registro();
  }
  comun::Resultado<EstadoWifi> conectar(const std::string& ssid, const std::string& bssid, const std::string& clave) {
    return wifi_operar(cache_.ruta(), {"conectar", ssid, bssid, clave});
  }
  // Credential files left in the cache folder.
  std::vector<std::string> credenciales() {
    std::vector<std::string> r;
    // Every entry is listed whatever its name, so an empty answer means the folder holds nothing
    // at all.
    for (const auto& e : fs::directory_iterator(cache_.ruta())) r.push_back(e.path().filename().string());
    return r;
  }
  // The first call that holds `a` followed by `b`.
  std::optional<Args> llamada(const std::string& a, const std::string& b) {
    for (auto& l : nmcli_.llamadas())
      for (std::size_t i = 0; i + 1 < l.size(); ++i)
        if (l[i] == a && l[i + 1] == b) return l;
    return std::nullopt;
  }
  // Falls back to an empty array when the fake's state has no profile list, so the size can be
  // asked before any profile was added.
  json perfiles() { return nmcli_.estado().value("perfiles", json::array()); }

  pruebas::NmcliFalso nmcli_;
  pruebas::CarpetaTemporal cache_{"rk-cache"};
};

TEST_F(Conectar, RedProtegidaConLaClaveSoloEnUnArchivo0600QueNoQueda) {
  escenario();
  auto r = conectar("Bar:Norte", "AA:02", "s3creta:clave");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->conectado, true);
  EXPECT_EQ(r->ssid, "Bar:Norte");
  auto j = estado_wifi_json(*r);
  EXPECT_EQ(j["conectado"], true);
  EXPECT_EQ(j["redes"].size(), kRedes.size());

  auto crear = llamada("connection", "add");
  ASSERT_TRUE(crear);
  // Position 9 is the value after con-name in the vector checked below; the name is generated, so
  // it has to be read from the call.
  const std::string perfil = (*crear)[9];
  // Twelve characters of prefix and sixteen lower-case hexadecimal digits, 28 in all.
  ASSERT_EQ(perfil.size(), 12u + 16u);
  EXPECT_EQ(perfil.rfind("RukCantarel-", 0), 0u);
  EXPECT_EQ(perfil.find_first_not_of("0123456789abcdef", 12), std::string::npos);
  // The access point picked decides the adapter.
  EXPECT_EQ(*crear, (Args{"--wait", "15", "connection", "add", "type", "wifi", "ifname", "wlan1", "con-name", perfil,
                          "ssid", "Bar:Norte", "wifi-sec.key-mgmt", "wpa-psk", "wifi-sec.psk-flags", "2"}));

  const auto registro = nmcli_.registro();
  json credencial;
  for (const auto& l : registro) {
    // Arguments of a running process can be seen by other processes on the machine, so no call may
    // carry any part of the key there.
    for (const auto& a : l["args"]) EXPECT_EQ(a.get<std::string>().find("s3creta"), std::string::npos) << l;
    if (!l["credencial"].is_null()) credencial = l["credencial"];
  }
  ASSERT_TRUE(credencial.is_object());
  EXPECT_EQ(credencial["modo"], "0o600");
  // The key's own colon is written as it is: what follows the first colon, up to the line end, is
  // the value.
  EXPECT_EQ(credencial["contenido"], "802-11-wireless-security.psk:s3creta:clave\n");
  const fs::path ruta = credencial["ruta"].get<std::string>();
  EXPECT_EQ(ruta.parent_path(), cache_.ruta());
  EXPECT_EQ(*llamada("connection", "up"), (Args{"--wait", "25", "connection", "up", "id", perfil, "passwd-file",
                                                 ruta.string()}));
  // The fake noted the path and contents while the call ran, so the file did exist; its absence
  // now shows that the join removed it afterwards.
  EXPECT_FALSE(fs::exists(ruta));
  EXPECT_TRUE(credenciales().empty());
  ASSERT_EQ(perfiles().size(), 1u);
  EXPECT_EQ(perfiles()[0]["nombre"], perfil);
  // List, create, bring up, list again: each list is the radio and the networks.
  EXPECT_EQ(registro.size(), 6u);
}

TEST_F(Conectar, RedAbiertaSinArchivoNiArgumentosDeSeguridad) {
  escenario();
  auto r = conectar("Abierta", "", "se ignora");
  ASSERT_TRUE(r) << r.error();
  auto crear = *llamada("connection", "add");
  // The protected form has 16 arguments; without the two security settings and their values, 12
  // remain and the vector ends at the network name.
  EXPECT_EQ(crear.size(), 12u);
  EXPECT_EQ(*llamada("connection", "up"), (Args{"--wait", "25", "connection", "up", "id", crear[9]}));
  for (const auto& l : nmcli_.registro()) EXPECT_TRUE(l["credencial"].is_null());
}

TEST_F(Conectar, GestionDeClaveSegunLaSeguridadDeLaRed) {
  for (auto [ssid, gestion] : {std::pair{"Solo3", "sae"}, std::pair{"Mixta", "wpa-psk"}}) {
    escenario();
    // An empty bssid accepts the network by its name alone.
    ASSERT_TRUE(conectar(ssid, "", "clave-larga"));
    // Position 13 is the value after wifi-sec.key-mgmt.
    EXPECT_EQ((*llamada("connection", "add"))[13], gestion) << ssid;
  }
}

// A protected network with an empty key is left to nmcli (the page does not send one).
TEST_F(Conectar, ClaveVaciaLlegaComoLineaSinValor) {
  escenario();
  ASSERT_TRUE(conectar("Casa", "", ""));
  for (const auto& l : nmcli_.registro())
    if (!l["credencial"].is_null()) {
      EXPECT_EQ(l["credencial"]["contenido"], "802-11-wireless-security.psk:\n");
    }
}

TEST_F(Conectar, CadaFalloYLoQueDeja) {
  struct Caso {
    const char* nombre;
    json extra;        // over the scenario
    const char* ssid;
    const char* bssid;
    const char* clave;
    const char* error;
    bool creado;      // "connection add" ran
    bool borrado;     // "connection delete" ran
    std::size_t perfiles;  // left in NetworkManager
  };
  // The cases run from the first list to the final confirmation, and the flags show how far each
  // one got. Refusals about the network or the key come before any profile exists, and a line
  // break in the key is refused even for an open network that would not use it. A profile that
  // does not come up is deleted, while one that came up without being confirmed is kept.
  const std::vector<Caso> casos = {
      {"la primera lista falla", {{"fallar", {{"lista", 1}}}}, "Casa", "", "k", kTextoNmcliFallo, false, false, 0},
      {"ningún punto con ese nombre", {}, "Lejana", "", "k", kTextoRedFuera, false, false, 0},
      {"ese nombre en otro punto", {}, "Bar:Norte", "AA:03", "k", kTextoRedFuera, false, false, 0},
      {"el nombre difiere en un byte", {}, "bar:norte", "", "k", kTextoRedFuera, false, false, 0},
      {"802.1X", {}, "Oficina", "", "k", kTextoRedEmpresarial, false, false, 0},
      {"WEP", {}, "Vieja", "", "k", kTextoRedEmpresarial, false, false, 0},
      {"clave con salto de línea", {}, "Casa", "", "a\nb", kTextoClaveConSalto, false, false, 0},
      {"clave con retorno, red abierta", {}, "Abierta", "", "a\rb", kTextoClaveConSalto, false, false, 0},
      {"nmcli no crea el perfil", {{"fallar", {{"add", 4}}}}, "Casa", "", "k", kTextoNmcliFallo, true, false, 0},
      {"no levanta", {{"fallar", {{"up", 4}}}}, "Casa", "", "k", kTextoNmcliFallo, true, true, 0},
      {"no levanta, red abierta", {{"fallar", {{"up", "senal"}}}}, "Abierta", "", "", kTextoNmcliFallo, true, true, 0},
      {"no levanta y no se puede borrar", {{"fallar", {{"up", 4}, {"delete", 1}}}}, "Casa", "", "k", kTextoNmcliFallo,
       true, true, 1},
      {"levanta pero no se confirma", {{"confirmar", false}}, "Bar:Norte", "", "k", kTextoConexionNoConfirmada, true, false,
       1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    escenario(c.extra);
    auto r = conectar(c.ssid, c.bssid, c.clave);
    ASSERT_FALSE(r);
    // When the delete fails as well, the error is still the one from bringing the profile up.
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(llamada("connection", "add").has_value(), c.creado);
    auto borrar = llamada("connection", "delete");
    EXPECT_EQ(borrar.has_value(), c.borrado);
    if (borrar) {
      // The name deleted must be the one that was created, so that no other profile of the user is
      // touched.
      EXPECT_EQ(*borrar, (Args{"connection", "delete", "id", (*llamada("connection", "add"))[9]}));
    }
    EXPECT_EQ(perfiles().size(), c.perfiles);
    // Holds for every case, including those where bringing the network up failed after the file
    // had been written.
    EXPECT_TRUE(credenciales().empty());
  }
}

TEST_F(Conectar, SinCarpetaDeCacheNoSePreparaLaConexion) {
  escenario();
  // A file where the folder should go: it cannot be created.
  pruebas::archivo_escribir(cache_ / "cache", "");
  auto r = wifi_operar(cache_ / "cache" / "dentro", {"conectar", "Casa", "", "k"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kTextoConexionNoPreparada);
  // The profile is created before the credential file, so failing to prepare the file has to undo
  // it: the delete runs and no profile remains.
  EXPECT_TRUE(llamada("connection", "delete").has_value());
  EXPECT_EQ(perfiles().size(), 0u);
}

TEST_F(Conectar, CarpetaQueFaltaSeCrea) {
  escenario();
  ASSERT_TRUE(wifi_operar(cache_ / "nueva" / "cache", {"conectar", "Casa", "", "k"}));
  EXPECT_TRUE(fs::is_directory(cache_ / "nueva" / "cache"));
  // Both missing levels are created and stay; only the credential file inside is removed.
  EXPECT_TRUE(fs::is_empty(cache_ / "nueva" / "cache"));
}

}  // namespace
}  // namespace rk::red_linux
