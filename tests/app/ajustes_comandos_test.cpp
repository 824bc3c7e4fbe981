/*
 * Saves and reads the settings and checks which roles may download, over a state whose settings
 * file lies in a temporary folder. The main save tests compare the answer, the state in memory and
 * the file read back, which must agree. A save also acts on the rest of the state: a changed
 * folder list drops the cached catalogue and raises the folder generation, while a name and role
 * that came from the server can outlive a save made from an older copy.
 */
#include "app/ajustes_comandos.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// gtest builds a new fixture for each test, so changes carry over only within a test, and the
// loops below must put back what an earlier case altered.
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
  // Starts from the current settings so that only the folders differ; a dropped catalogue can then
  // have no other cause.
  comun::Ajustes con_carpetas(std::vector<std::string> carpetas) {
    comun::Ajustes a = estado_.ajustes;
    a.carpetas = std::move(carpetas);
    return a;
  }

  pruebas::CarpetaTemporal t_{"rk-ajustes"};
  EstadoApp estado_;
};

// Folder lists are compared exactly as written: another order, a final slash or a capital letter
// counts as a change, and no path is normalised first.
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
    // The previous case left its own folders and may have dropped the catalogue. Without this
    // reset, una_menos would be compared with the three folders of una_mas.
    estado_.ajustes.carpetas = {"/musica", "/videos"};
    catalogo_en_cache();
    // The generation keeps growing across cases, so each one checks the step from here: 1 when the
    // folders changed, 0 when they did not.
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
  // A plain file stands where the settings folder would have to be, so the write fails whatever
  // the user's permissions.
  pruebas::archivo_escribir(t_ / "bloqueo", "x");
  estado_.ruta_ajustes = t_ / "bloqueo" / "ajustes.json";
  auto antes = estado_.ajustes;
  auto r = ajustes_guardar(estado_, con_carpetas({"/nueva"}));
  ASSERT_FALSE(r.es_ok());
  EXPECT_NE(r.error.find("(os error "), std::string::npos) << r.error;
  // The folders sent do differ, so a save that touched memory before its write succeeded would
  // show up here as new settings, a dropped catalogue or a generation of 1.
  EXPECT_EQ(estado_.ajustes, antes);
  EXPECT_TRUE(estado_.catalogo);
  EXPECT_EQ(estado_.generacion_carpetas, 0u);
  EXPECT_EQ(*ajustes_leer(estado_).valor, comun::json_a_valor(antes));
}

// The catalogue download stores the account's name and role; a save the page composed
// before it learned of them (it still carries the replaced ones for the same account) keeps
// the stored ones, in memory, in the file and in its answer. Anything else the page sends is
// taken as it comes.
TEST_F(AjustesComandos, UnGuardadoEnVueloNoDevuelveElNombreViejoDeLaCuenta) {
  estado_.ajustes.servidor = "https://ondal.example";
  estado_.ajustes.token = "tok";
  estado_.ajustes.nombre = "";
  const comun::Ajustes vieja = estado_.ajustes;  // the page's copy
  // Plays the catalogue download. The ASSERT needs a lambda that returns void, and its failure
  // leaves only the lambda, not the test.
  auto del_catalogo = [&] {
    ASSERT_TRUE(comun::ajustes_cambiar(estado_, [&](comun::Ajustes& a) {
      comun::ajustes_cuenta_del_servidor(estado_, a, "Bar La Esquina", "admin");
      return true;
    }));
  };
  struct Caso {
    const char* nombre;
    std::function<comun::Ajustes()> de_la_pagina;
    const char* nombre_guardado;
    const char* rol_guardado;
  } casos[] = {
      {"copia vieja con otro cambio", [&] { auto a = vieja; a.volumen = 0.3; return a; }, "Bar La Esquina", "admin"},
      {"perfil nuevo de la misma cuenta", [&] { auto a = vieja; a.nombre = "Otro"; a.rol = "bar"; return a; }, "Otro", "bar"},
      {"otra cuenta", [&] { auto a = vieja; a.token = "otro"; return a; }, "", "bar"},
  };
  // The first case sends the replaced pair, an empty name with role bar, so the stored pair stays.
  // In the second the name Otro is not the replaced one, so its role bar is taken too, although it
  // equals the old role. In the third another token means another account, and the empty name is
  // accepted.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The order matters: the old values must be in place before the download replaces them, or
    // there would be no replaced pair for the save to recognise.
    estado_.ajustes = vieja;
    del_catalogo();
    auto r = ajustes_guardar(estado_, c.de_la_pagina());
    ASSERT_TRUE(r.es_ok()) << r.error;
    EXPECT_EQ((*r.valor)["nombre"], c.nombre_guardado);
    EXPECT_EQ((*r.valor)["rol"], c.rol_guardado);
    EXPECT_EQ(estado_.ajustes.nombre, c.nombre_guardado);
    EXPECT_EQ(comun::ajustes_analizar(pruebas::archivo_leer(estado_.ruta_ajustes))->nombre, c.nombre_guardado);
  }
  // Once the page has caught up, its old copy is no longer told apart: the page rules again.
  estado_.ajustes = vieja;
  del_catalogo();
  auto al_dia = vieja;
  al_dia.nombre = "Bar La Esquina";
  al_dia.rol = "admin";
  // This save carries the stored name and role, which ends the protection. Without it the next
  // save would repeat the first case above and keep Bar La Esquina.
  ASSERT_TRUE(ajustes_guardar(estado_, al_dia).es_ok());
  ASSERT_TRUE(ajustes_guardar(estado_, vieja).es_ok());
  EXPECT_EQ(estado_.ajustes.nombre, "");
}

TEST_F(AjustesComandos, LeerDaUnaCopia) {
  auto r = ajustes_leer(estado_);
  ASSERT_TRUE(r.es_ok());
  EXPECT_EQ((*r.valor)["rol"], "bar");
  // Two plain strings in braces make a JSON array; nlohmann builds an object only when each
  // element is itself a pair that starts with a string.
  EXPECT_EQ((*r.valor)["carpetas"], json({"/musica", "/videos"}));
}

// The role must match exactly: capitals, surrounding blanks and longer words that begin with a
// valid role are refused, and so is an empty role.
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
    // The error is read only on a refusal, and each refused role gets the same text.
    if (!r) {
      EXPECT_EQ(r.error(), kTextoRolDescarga);
    }
  }
}

}  // namespace
}  // namespace rk::app
