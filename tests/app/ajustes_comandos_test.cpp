#include "app/ajustes_comandos.h"

#include <gtest/gtest.h>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class AjustesComandos : public ::testing::Test {
 protected:
  AjustesComandos() {
    estado_.ruta_ajustes = t_ / "config" / "ajustes.json";
    estado_.ajustes.carpetas = {"/musica", "/videos"};
    estado_.ajustes.rol = "bar";
    catalogo_en_cache();
  }
  // A cached catalogue stand-in: only whether it is still there matters here.
  void catalogo_en_cache() {
    estado_.catalogo = catalogo::catalogo_guardar("{}");
  }
  comun::Ajustes con_carpetas(std::vector<std::string> carpetas) {
    comun::Ajustes a = estado_.ajustes;
    a.carpetas = std::move(carpetas);
    return a;
  }

  pruebas::CarpetaTemporal t_{"rk-ajustes"};
  EstadoApp estado_;
};

TEST_F(AjustesComandos, GuardarEscribeYSoltaElCatalogoSoloSiCambianLasCarpetas) {
  struct Caso {
    const char* nombre;
    std::vector<std::string> carpetas;
    bool suelta;
  } casos[] = {
      {"iguales", {"/musica", "/videos"}, false},
      {"otro_orden", {"/videos", "/musica"}, true},
      {"barra_final", {"/musica/", "/videos"}, true},
      {"una_mas", {"/musica", "/videos", "/otra"}, true},
      {"una_menos", {"/musica"}, true},
      {"mayusculas", {"/Musica", "/videos"}, true},
  };
  for (const auto& c : casos) {
    estado_.ajustes.carpetas = {"/musica", "/videos"};
    catalogo_en_cache();
    auto generacion = estado_.generacion_carpetas;
    auto nuevo = con_carpetas(c.carpetas);
    auto r = ajustes_guardar(estado_, nuevo);
    ASSERT_TRUE(r.es_ok()) << c.nombre << ": " << r.error;
    EXPECT_EQ(*r.valor, comun::json_a_valor(nuevo)) << c.nombre;
    EXPECT_EQ(estado_.ajustes, nuevo) << c.nombre;
    EXPECT_EQ(bool(estado_.catalogo), !c.suelta) << c.nombre;
    EXPECT_EQ(estado_.generacion_carpetas, generacion + (c.suelta ? 1 : 0)) << c.nombre;
    EXPECT_EQ(*comun::ajustes_analizar(pruebas::archivo_leer(estado_.ruta_ajustes)), nuevo) << c.nombre;
  }
}

TEST_F(AjustesComandos, GuardarFallidoNoTocaNada) {
  pruebas::archivo_escribir(t_ / "bloqueo", "x");
  estado_.ruta_ajustes = t_ / "bloqueo" / "ajustes.json";
  auto antes = estado_.ajustes;
  auto r = ajustes_guardar(estado_, con_carpetas({"/nueva"}));
  ASSERT_FALSE(r.es_ok());
  EXPECT_NE(r.error.find("(os error "), std::string::npos) << r.error;
  EXPECT_EQ(estado_.ajustes, antes);
  EXPECT_TRUE(estado_.catalogo);
  EXPECT_EQ(estado_.generacion_carpetas, 0u);
  EXPECT_EQ(*ajustes_leer(estado_).valor, comun::json_a_valor(antes));
}

TEST_F(AjustesComandos, LeerDaUnaCopia) {
  auto r = ajustes_leer(estado_);
  ASSERT_TRUE(r.es_ok());
  EXPECT_EQ((*r.valor)["rol"], "bar");
  EXPECT_EQ((*r.valor)["carpetas"], json({"/musica", "/videos"}));
}

TEST_F(AjustesComandos, RolQuePuedeDescargar) {
  struct Caso {
    const char* rol;
    bool puede;
  } casos[] = {{"bar", true}, {"admin", true}, {"Bar", false}, {" bar", false}, {"admin ", false},
               {"barra", false}, {"administrador", false}, {"", false}};
  for (const auto& c : casos) {
    estado_.ajustes.rol = c.rol;
    auto r = descarga_rol_comprobar(estado_);
    EXPECT_EQ(r.ok(), c.puede) << "'" << c.rol << "'";
    if (!r) {
      EXPECT_EQ(r.error(), kTextoRolDescarga);
    }
  }
}

}  // namespace
}  // namespace rk::app
