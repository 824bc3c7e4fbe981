// Power-off, quit and the commands answered for other platforms, through the dispatcher as
// the page calls them. systemctl is always a fake first on PATH: every test that may reach
// it first checks that the lookup finds the fake, so no test can power this machine off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apoyo_despacho.h"
#include "app/sistema_comandos.h"
#include "comun/ajustes.h"
#include "comun/proceso.h"
#include "red_linux/nmcli.h"
#include "red_linux/wifi.h"
#include "shell/puente.h"
#include "sistema/energia.h"
#include "sistema/otras_plataformas.h"
#include "support/archivos_prueba.h"
#include "support/nmcli_falso.h"
#include "support/path_falso.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The shell's answer to a missing required key.
std::string falta(const char* comando, const char* clave) {
  return shell::texto_args_invalidos(clave, comando, shell::texto_falta_clave(comando, clave));
}

class Sistema : public prueba::Despacho {
 protected:
  // A fake systemctl that appends its arguments to a log and exits with `codigo`.
  void systemctl_falso(int codigo) {
    pruebas::guion_poner(bin_.ruta(), "systemctl",
                         "printf '%s\\n' \"$*\" >> '" + registro_.string() + "'; exit " + std::to_string(codigo));
    ASSERT_EQ(comun::programa_buscar("systemctl"), (bin_ / "systemctl").string());
  }
  std::string registro() { return pruebas::archivo_leer(registro_); }

  pruebas::CarpetaTemporal bin_{"rk-bin"};
  fs::path registro_ = bin_ / "systemctl.log";
};

TEST_F(Sistema, AccionesQueNoSonCerrarNiApagarSeRechazan) {
  // A refused action never reaches systemctl.
  pruebas::PathFalso path(bin_.ruta());
  systemctl_falso(0);
  for (const char* accion : {"Cerrar", "salir", "", "APAGAR", "apagar "}) {
    SCOPED_TRACE(accion);
    EXPECT_EQ(error_de("sistema_accion", {{"accion", accion}}), sistema::kTextoAccionNoPermitida);
  }
  EXPECT_EQ(registro(), "");
  EXPECT_EQ(error_de("sistema_accion", json::object()), falta("sistema_accion", "accion"));
}

TEST_F(Sistema, ApagarPideAlSistemaYDiceSiNoPudo) {
  pruebas::PathFalso path(bin_.ruta());
  systemctl_falso(0);
  auto r = llamar("sistema_accion", {{"accion", "apagar"}}).esperar();
  EXPECT_TRUE(r.ok) << r.valor;
  EXPECT_TRUE(r.valor.is_null());
  EXPECT_EQ(registro(), "poweroff\n");

  systemctl_falso(1);
  EXPECT_EQ(error_de("sistema_accion", {{"accion", "apagar"}}), sistema::kTextoApagadoNoAutorizado);
  EXPECT_EQ(registro(), "poweroff\npoweroff\n");
}

TEST_F(Sistema, ApagarSinSystemctlDaLaRazonDelSistema) {
  // Only the empty folder on PATH: the real systemctl cannot be found either.
  pruebas::PathFalso path(bin_.ruta(), "");
  ASSERT_EQ(comun::programa_buscar("systemctl"), std::nullopt);
  EXPECT_EQ(error_de("sistema_accion", {{"accion", "apagar"}}),
            std::string(sistema::kTextoApagadoNoSolicitado) + "No such file or directory (os error 2)");
}

// The system's network settings: the first of the three panels that starts, detached, with its
// argument; one present but not executable is passed over; none at all is said.
TEST_F(Sistema, PanelDeRedesElPrimeroQueArranca) {
  pruebas::PathFalso path(bin_.ruta());
  EXPECT_EQ(error_de("wifi_ajustes_sistema", json::object()), kTextoSinPanelRedes);

  fs::path marca = bin_ / "marca";
  auto programa = [&](const std::string& nombre) {
    pruebas::guion_poner(bin_.ruta(), nombre,
                         "printf '" + nombre + " %s' \"$*\" > '" + marca.string() + ".tmp'; mv '" + marca.string() +
                             ".tmp' '" + marca.string() + "'");
  };
  programa("systemsettings");
  auto r = llamar("wifi_ajustes_sistema").esperar();
  EXPECT_TRUE(r.ok) << r.valor;
  EXPECT_TRUE(r.valor.is_null());
  ASSERT_TRUE(pruebas::archivo_aparece(marca));
  EXPECT_EQ(pruebas::archivo_leer(marca), "systemsettings kcm_networkmanagement");

  fs::remove(marca);
  programa("gnome-control-center");
  EXPECT_TRUE(llamar("wifi_ajustes_sistema").esperar().ok);
  ASSERT_TRUE(pruebas::archivo_aparece(marca));
  EXPECT_EQ(pruebas::archivo_leer(marca), "gnome-control-center wifi");

  fs::remove(marca);
  pruebas::archivo_escribir(bin_ / "nm-connection-editor", "#!/bin/sh\n");
  EXPECT_TRUE(llamar("wifi_ajustes_sistema").esperar().ok);
  ASSERT_TRUE(pruebas::archivo_aparece(marca));
  EXPECT_EQ(pruebas::archivo_leer(marca), "gnome-control-center wifi");
}

TEST_F(Sistema, PermisosTodosNoAplicaTrasRevisarAccionYLuegoPermiso) {
  const json todos = {{"archivos", "no_aplica"},      {"bluetooth", "no_aplica"},      {"camara", "no_aplica"},
                      {"microfono", "no_aplica"},     {"notificaciones", "no_aplica"}, {"redes_cercanas", "no_aplica"},
                      {"ubicacion", "no_aplica"}};
  struct Caso {
    json args;
    std::optional<std::string> error;  // none: the map of every key
  };
  const std::vector<Caso> casos = {
      {{{"accion", "permisos_estado"}}, {}},
      {{{"accion", "permisos_app"}, {"permiso", nullptr}}, {}},
      {{{"accion", "permiso_pedir"}, {"permiso", "camara"}}, {}},
      {{{"accion", "permiso_pedir"}, {"permiso", ""}}, {}},
      {{{"accion", "permiso_pedir"}, {"permiso", "redes_cercanas"}}, {}},
      {{{"accion", "permiso_pedir"}, {"permiso", "gps"}}, sistema::kTextoPermisoDesconocido},
      {{{"accion", "permiso_pedir"}, {"permiso", "Camara"}}, sistema::kTextoPermisoDesconocido},
      {{{"accion", "Permisos_estado"}}, sistema::kTextoPermisosAccionInvalida},
      {{{"accion", ""}}, sistema::kTextoPermisosAccionInvalida},
      // The action is judged first.
      {{{"accion", "pedir"}, {"permiso", "gps"}}, sistema::kTextoPermisosAccionInvalida},
      {json::object(), falta("permisos_operacion", "accion")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args.dump());
    auto r = llamar("permisos_operacion", c.args).esperar();
    if (c.error) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.valor, *c.error);
    } else {
      EXPECT_TRUE(r.ok) << r.valor;
      EXPECT_EQ(r.valor.dump(), todos.dump());
    }
  }
  auto mal = llamar("permisos_operacion", {{"accion", "permiso_pedir"}, {"permiso", 3}}).esperar();
  EXPECT_FALSE(mal.ok);
  EXPECT_NE(mal.valor.get<std::string>().find("invalid args `permiso` for command `permisos_operacion`"),
            std::string::npos);
}

TEST_F(Sistema, PantallasSoloAbrenLaPaginaDeTvOficial) {
  ASSERT_EQ(comun::kServidorOficialHost, "ondal.rukcantarel.com");
  ASSERT_EQ(sistema::pantalla_tv_prefijo(), "https://ondal.rukcantarel.com/tv/");
  const json linux = {{"abierta", false},
                      {"externas", json::array()},
                      {"instalacionDesatendida", false},
                      {"sdk", 0},
                      {"segundaPantalla", false}};
  struct Caso {
    std::string accion;
    json url;  // null: not sent
    bool acepta;
  };
  const std::vector<Caso> casos = {
      {"capacidades", nullptr, true},
      {"pantallas_estado", nullptr, true},
      {"pantalla_inalambrica", "x", true},
      {"segunda_pantalla_estado", nullptr, true},
      {"segunda_pantalla_cerrar", "http://otro/", true},
      {"segunda_pantalla_cerrar", nullptr, true},
      {"segunda_pantalla_abrir", "https://ondal.rukcantarel.com/tv/bar-7?x=1", true},
      {"segunda_pantalla_abrir", "https://ondal.rukcantarel.com/tv/", true},
      {"segunda_pantalla_abrir", "http://ondal.rukcantarel.com/tv/bar-7", false},
      {"segunda_pantalla_abrir", "https://otro.example/tv/bar-7", false},
      {"segunda_pantalla_abrir", "https://ondal.rukcantarel.com.otro.example/tv/", false},
      {"segunda_pantalla_abrir", "HTTPS://ondal.rukcantarel.com/tv/x", false},
      {"segunda_pantalla_abrir", " https://ondal.rukcantarel.com/tv/x", false},
      {"segunda_pantalla_abrir", "https://ondal.rukcantarel.com/tv", false},
      {"segunda_pantalla_abrir", nullptr, false},
  };
  for (const auto& c : casos) {
    json args = {{"accion", c.accion}};
    if (!c.url.is_null()) args["url"] = c.url;
    SCOPED_TRACE(args.dump());
    auto r = llamar("pantallas_inalambricas", args).esperar();
    if (c.acepta) {
      EXPECT_TRUE(r.ok) << r.valor;
      EXPECT_EQ(r.valor.dump(), linux.dump());
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.valor, sistema::kTextoPantallaDireccionInvalida);
    }
  }
  EXPECT_EQ(error_de("pantallas_inalambricas", {{"accion", "Capacidades"}, {"url", "x"}}), sistema::kTextoPantallasAccionInvalida);
}

TEST_F(Sistema, KioscoContestaNullYPideUnBooleano) {
  for (bool activar : {true, false}) {
    auto r = llamar("dispositivo_kiosco", {{"activar", activar}}).esperar();
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.valor.is_null());
  }
  EXPECT_EQ(error_de("dispositivo_kiosco", json::object()), falta("dispositivo_kiosco", "activar"));
  EXPECT_NE(error_de("dispositivo_kiosco", {{"activar", "si"}}).find("invalid args `activar`"), std::string::npos);
}

// wifi_operacion as the page sends it: which actions reach nmcli, and the sweep of stale
// credential files that every accepted action (and only those) runs first.
TEST_F(Sistema, WifiAccionesYBarrido) {
  pruebas::NmcliFalso nmcli;
  nmcli.escenario({{"radio", "disabled"},
                   {"redes", json::array({{{"ssid", "Casa"}, {"bssid", "AA:01"}, {"seguridad", "WPA2"}}})}});
  const fs::path vieja = t_.ruta() / ".wifi-00000000000000aa";
  auto envejecer = [&] {
    pruebas::archivo_escribir(vieja, "802-11-wireless-security.psk:x\n");
    std::timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec -= 300;
    std::timespec tiempos[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, vieja.c_str(), tiempos, AT_SYMLINK_NOFOLLOW), 0);
  };
  struct Caso {
    json args;
    std::optional<std::string> error;  // none: the state with the radio off and one network
    bool barre;
    std::size_t corridas;  // nmcli runs
  };
  const std::vector<Caso> casos = {
      {{{"accion", "wifi"}}, {}, true, 2},
      {{{"accion", "autorizar"}, {"ssid", nullptr}}, {}, true, 2},
      {{{"accion", "permisos_app"}}, red_linux::kTextoAccionSoloOtros, true, 0},
      {{{"accion", "ubicacion_ajustes"}}, red_linux::kTextoAccionSoloOtros, true, 0},
      {{{"accion", "Wifi"}}, red_linux::kTextoAccionRedInvalida, false, 0},
      {{{"accion", ""}}, red_linux::kTextoAccionRedInvalida, false, 0},
      {json::object(), falta("wifi_operacion", "accion"), false, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args.dump());
    envejecer();
    nmcli.olvidar_registro();
    auto r = llamar("wifi_operacion", c.args).esperar();
    if (c.error) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.valor, *c.error);
    } else {
      ASSERT_TRUE(r.ok) << r.valor;
      EXPECT_EQ(r.valor["activo"], false);
      EXPECT_EQ(r.valor["redes"].size(), 1u);
      EXPECT_EQ(r.valor["ssid"], "");
    }
    EXPECT_EQ(fs::exists(vieja), !c.barre);
    EXPECT_EQ(nmcli.registro().size(), c.corridas);
  }

  // "activar" switches the radio on, then lists.
  nmcli.olvidar_registro();
  auto r = llamar("wifi_operacion", {{"accion", "activar"}}).esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["activo"], true);
  EXPECT_EQ(nmcli.llamadas().front(), (std::vector<std::string>{"radio", "wifi", "on"}));

  // Without nmcli the actions that run it say so; the others keep their own answer.
  nmcli.quitar();
  for (const char* accion : {"wifi", "autorizar", "activar", "conectar"}) {
    EXPECT_EQ(error_de("wifi_operacion", {{"accion", accion}, {"ssid", "Casa"}}), red_linux::kTextoNmcliAusente)
        << accion;
  }
  EXPECT_EQ(error_de("wifi_operacion", {{"accion", "permisos_app"}}), red_linux::kTextoAccionSoloOtros);
}

// The first page after a fall says why the program came back, and opens the external screen
// again if it was open; a page that comes back later (a lost one) says nothing again.
TEST_F(Sistema, LaVueltaSeDiceUnaSolaVez) {
  EXPECT_TRUE(llamar("vuelta_leer").esperar().valor.is_null());

  // The run that fell had the external screen open.
  const fs::path ruta = t_ / "sesion.json";
  pruebas::archivo_escribir(ruta, R"({"reproductor": null, "pantallaCompleta": true, "pantalla": true})");
  app_->sesion->abrir(ruta, true);
  app_->vuelta = comun::Vuelta{SIGSEGV, 2};
  auto r = llamar("vuelta_leer").esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, json({{"senal", "SIGSEGV"}, {"recientes", 2}, {"minutos", 10}, {"pantalla", true}}));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(llamar("vuelta_leer").esperar().valor.is_null());
}

TEST_F(Sistema, LaSesionDelReproductorSeGuardaYSeLee) {
  EXPECT_TRUE(llamar("reproductor_leer").esperar().valor.is_null());
  const json cola = json::array({{{"id", "l:/m/a.mp3"}, {"titulo", "Alba"}, {"artista", ""}, {"album", ""},
                                  {"genero", ""}, {"duracion", 0}, {"tipo", "audio"}, {"origen", "local"},
                                  {"ruta", "/m/a.mp3"}, {"portada", nullptr}, {"cdg", nullptr}, {"tamano", 0},
                                  {"karaoke", false}, {"categoria", ""}}});
  const json lugar = {{"indice", 0},  {"tiempo", 3.5}, {"sonando", true}, {"solicitud", nullptr},
                      {"cobrada", false}, {"retomadas", 0}};
  const json entera = {{"desde", 0}, {"quitar", 0}, {"antes", -1}, {"pistas", cola.dump()}, {"sigue", false}};
  ASSERT_TRUE(llamar("reproductor_cola", entera).esperar().ok);
  ASSERT_TRUE(llamar("reproductor_guardar", {{"sesion", lugar}}).esperar().ok);
  json sesion = lugar;
  sesion["cola"] = cola;
  sesion["id"] = "l:/m/a.mp3";
  EXPECT_EQ(llamar("reproductor_leer").esperar().valor, sesion);
  // What is not a place the player makes is refused, and what was kept stays.
  json mala = lugar;
  mala["solicitud"] = "../../<b>x</b>";
  for (const json& m : {json(nullptr), json::array(), json("x"), mala}) {
    EXPECT_EQ(error_de("reproductor_guardar", {{"sesion", m}}),
              shell::texto_args_invalidos("sesion", "reproductor_guardar", kTextoSesionInvalida))
        << m;
  }
  EXPECT_EQ(llamar("reproductor_leer").esperar().valor, sesion);
}

// A queue of 100,000 tracks is read, checked, kept and answered off the window's thread: the
// window answers its own commands while that queue waits for a stalled disk.
TEST_F(Sistema, UnaColaLargaNoPasaPorElHiloDeLaVentana) {
  auto disco = std::make_shared<prueba::Compuerta>();
  app_->sesion = std::make_shared<SesionGuardada>([disco](std::function<void()> fn) {
    std::thread([disco, fn = std::move(fn)] {
      disco->esperar();
      fn();
    }).detach();
  });
  app_->sesion->abrir(t_ / "config" / kArchivoSesion, false);
  json cola = json::array();
  for (int i = 0; i < 100'000; ++i)
    cola.push_back({{"id", "l:/m/" + std::to_string(i) + ".mp3"}, {"titulo", "Canción de prueba"},
                    {"artista", "Artista"}, {"album", "Álbum"}, {"genero", "Cumbia"}, {"duracion", 215.5},
                    {"tipo", "audio"}, {"origen", "local"}, {"ruta", "/m/" + std::to_string(i) + ".mp3"},
                    {"portada", nullptr}, {"cdg", nullptr}, {"tamano", 5123456}, {"karaoke", false},
                    {"categoria", "Artista"}});
  const std::string texto = cola.dump();
  const json entera = {{"desde", 0}, {"quitar", 0}, {"antes", -1}, {"pistas", texto}, {"sigue", false}};
  auto guardada = llamar("reproductor_cola", entera);
  // The window's thread is free at once: the queue was not even read on it.
  auto ventana = llamar("vuelta_leer");
  EXPECT_TRUE(ventana.respondida_ya());
  // Its answer waits for the file, which waits for the disk.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(guardada.respondida_ya());
  disco->abrir();
  auto r = guardada.esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_NE(r.hilo, std::this_thread::get_id());
  const json lugar = {{"indice", 99'999}, {"tiempo", 1}, {"sonando", true}, {"solicitud", nullptr},
                      {"cobrada", false}, {"retomadas", 0}};
  auto puesto = llamar("reproductor_guardar", {{"sesion", lugar}});
  ASSERT_TRUE(puesto.respondida_ya());
  ASSERT_TRUE(puesto.esperar().ok);
  auto leida = llamar("reproductor_leer");
  auto l = leida.esperar();
  ASSERT_TRUE(l.ok);
  EXPECT_NE(l.hilo, std::this_thread::get_id());
  EXPECT_EQ(l.valor["cola"].size(), 100'000u);
  EXPECT_EQ(l.valor["id"], "l:/m/99999.mp3");
  ASSERT_TRUE(app_->sesion->asentar(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace rk::app
