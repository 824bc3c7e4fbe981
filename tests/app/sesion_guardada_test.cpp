// What a run that comes back after a fall takes up: the player's session and the windows, in
// sesion.json beside the settings.
#include "app/sesion_guardada.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::EventoVentana;
using namespace std::chrono_literals;

const json kReproductor = {{"cola", json::array({{{"id", "a"}, {"titulo", "Alba"}}})},
                           {"indice", 0},
                           {"tiempo", 12.5},
                           {"sonando", true},
                           {"solicitud", "2f1c0b7e-5d4a-4c3b-9a21-0e8f7d6c5b4a"},
                           {"cobrada", true},
                           {"retomadas", 0}};

class SesionGuardadaTest : public ::testing::Test {
 protected:
  void escribir(const std::string& texto) {
    fs::create_directories(ruta_.parent_path());
    std::ofstream(ruta_) << texto;
  }

  pruebas::CarpetaTemporal t_{"rk-sesion"};
  fs::path ruta_ = t_ / "config" / kArchivoSesion;
};

TEST_F(SesionGuardadaTest, LoQueSePoneLlegaAlDiscoYLoTomaSoloUnaVueltaTrasUnaCaida) {
  {
    SesionGuardada s;
    s.abrir(ruta_, false);
    s.reproductor_poner(kReproductor);
    s.pantalla_completa_poner(true);
    s.pantalla_poner(true);
    ASSERT_TRUE(s.asentar(10s));
    EXPECT_EQ(fs::status(ruta_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  {
    // The run that comes back after the fall.
    SesionGuardada s;
    s.abrir(ruta_, true);
    EXPECT_EQ(s.reproductor(), kReproductor);
    EXPECT_EQ(s.ventanas_previas(), (SesionGuardada::Ventanas{true, true}));
    // What it does now changes what the file holds, not what it took up.
    s.pantalla_poner(false);
    ASSERT_TRUE(s.asentar(10s));
    EXPECT_EQ(s.ventanas_previas(), (SesionGuardada::Ventanas{true, true}));
  }
  {
    SesionGuardada s;
    s.abrir(ruta_, true);
    EXPECT_EQ(s.ventanas_previas(), (SesionGuardada::Ventanas{true, false}));
  }
  {
    // A start of the program's own takes up nothing, and the next fall finds nothing of before.
    SesionGuardada s;
    s.abrir(ruta_, false);
    EXPECT_TRUE(s.reproductor().is_null());
    EXPECT_EQ(s.ventanas_previas(), SesionGuardada::Ventanas{});
    EXPECT_FALSE(fs::exists(ruta_));
  }
  SesionGuardada s;
  s.abrir(ruta_, true);
  EXPECT_TRUE(s.reproductor().is_null());
  EXPECT_EQ(s.ventanas_previas(), SesionGuardada::Ventanas{});
}

TEST_F(SesionGuardadaTest, UnArchivoQueNoSeLeeEsNada) {
  for (const char* texto : {"", "{", "[1]", R"({"reproductor": 3, "pantallaCompleta": "si"})",
                            R"({"reproductor": {}, "pantalla": true} x)"}) {
    SCOPED_TRACE(texto);
    escribir(texto);
    SesionGuardada s;
    s.abrir(ruta_, true);
    EXPECT_TRUE(s.reproductor().is_null());
    EXPECT_EQ(s.ventanas_previas(), SesionGuardada::Ventanas{});
  }
}

TEST_F(SesionGuardadaTest, LasVentanasSiguenSusEventos) {
  SesionGuardada s;
  s.abrir(ruta_, false);
  struct Caso {
    const char* ventana;
    EventoVentana evento;
    SesionGuardada::Ventanas despues;
  } casos[] = {
      {"main", EventoVentana::PantallaCompletaPuesta, {true, false}},
      {"main", EventoVentana::Redimensionada, {true, false}},
      {"pantalla", EventoVentana::Creada, {true, true}},
      // the external screen's own full screen is not the main window's
      {"pantalla", EventoVentana::PantallaCompletaQuitada, {true, true}},
      {"main", EventoVentana::PantallaCompletaQuitada, {false, true}},
      {"pantalla", EventoVentana::Destruida, {false, false}},
      {"main", EventoVentana::Creada, {false, false}},
  };
  for (const auto& c : casos) {
    sesion_ventana_atender(s, c.ventana, c.evento);
    ASSERT_TRUE(s.asentar(10s));
    SesionGuardada leida;
    leida.abrir(ruta_, true);
    EXPECT_EQ(leida.ventanas_previas(), c.despues) << c.ventana << " " << static_cast<int>(c.evento);
  }
}

}  // namespace
}  // namespace rk::app
