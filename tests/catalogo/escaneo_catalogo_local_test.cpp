#include <gtest/gtest.h>

#include "catalogo/catalogo_local.h"
#include "catalogo/pista_json.h"
#include "escaneo_apoyo.h"
#include "support/medios_archivos.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

namespace fs = std::filesystem;

// The pieces of the application state the command uses, with a settings save that
// behaves as the real one: folders replaced under the settings lock, then, when they
// changed, the cached catalogue released and the generation raised under the catalogue lock.
class CatalogoLocal : public ::testing::Test {
 protected:
  void SetUp() override {
    pruebas::archivo_escribir(tmp_ / "a" / "uno.mp3", "");
    pruebas::archivo_escribir(tmp_ / "b" / "dos.mp3", "");
    carpetas_ = {(tmp_ / "a").string()};
  }

  EntornoCatalogoLocal entorno() {
    return {tmp_ / "cache",
            [this] {
              std::lock_guard b(cerrojo_ajustes_);
              ++lecturas_;
              if (al_leer_) al_leer_(lecturas_);
              return carpetas_;
            },
            cerrojo_catalogo_, catalogo_, generacion_};
  }

  void guardar_carpetas(std::vector<std::string> nuevas) {
    bool cambiaron;
    {
      std::lock_guard b(cerrojo_ajustes_);
      cambiaron = nuevas != carpetas_;
      carpetas_ = std::move(nuevas);
    }
    if (!cambiaron) return;
    std::lock_guard b(cerrojo_catalogo_);
    catalogo_soltar(catalogo_);
    ++generacion_;
  }

  std::string llamar(bool recargar, pruebas::CanalGrabado& canal) {
    return catalogo_local(entorno(), recargar, canal.canal());
  }

  pruebas::CarpetaTemporal tmp_;
  std::mutex cerrojo_ajustes_;
  std::vector<std::string> carpetas_;
  int lecturas_ = 0;
  std::function<void(int)> al_leer_;
  std::mutex cerrojo_catalogo_;
  CatalogoGuardado catalogo_;
  std::uint64_t generacion_ = 0;
};

TEST_F(CatalogoLocal, CacheYReescaneo) {
  pruebas::CanalGrabado c1, c2, c3, c4;
  const std::string primero = llamar(false, c1);
  EXPECT_FALSE(c1.mensajes().empty());
  EXPECT_NE(primero.find("uno.mp3"), std::string::npos);
  ASSERT_TRUE(catalogo_);

  // From memory: no message, same answer, even though the disk changed.
  pruebas::archivo_escribir(tmp_ / "a" / "tres.mp3", "");
  EXPECT_EQ(llamar(false, c2), primero);
  EXPECT_TRUE(c2.mensajes().empty());

  // A rescan sees the new file and replaces the cache.
  const std::string segundo = llamar(true, c3);
  EXPECT_FALSE(c3.mensajes().empty());
  EXPECT_NE(segundo.find("tres.mp3"), std::string::npos);
  EXPECT_EQ(llamar(false, c4), segundo);
  EXPECT_TRUE(c4.mensajes().empty());

  // Changed folders empty the cache; the next call scans the new ones.
  guardar_carpetas({(tmp_ / "b").string()});
  EXPECT_FALSE(catalogo_);
  pruebas::CanalGrabado c5;
  const std::string tercero = llamar(false, c5);
  EXPECT_FALSE(c5.mensajes().empty());
  EXPECT_NE(tercero.find("dos.mp3"), std::string::npos);
  EXPECT_EQ(tercero.find("uno.mp3"), std::string::npos);
}

TEST_F(CatalogoLocal, SinCarpetasSeGuardaElCatalogoVacio) {
  carpetas_.clear();
  pruebas::CanalGrabado c1, c2;
  EXPECT_EQ(llamar(false, c1), R"({"pistas":[],"categorias":[]})");
  ASSERT_TRUE(catalogo_);
  EXPECT_EQ(llamar(false, c2), R"({"pistas":[],"categorias":[]})");
  EXPECT_TRUE(c2.mensajes().empty());
}

TEST_F(CatalogoLocal, CambioDeCarpetasDuranteElEscaneo) {
  // The save lands while the scan runs: the caller gets its scan, the cache stays empty.
  pruebas::CanalGrabado canal;
  comun::CanalProgreso guardar_a_mitad = [&](const nlohmann::json& v) {
    if (v.at("fase") == "Biblioteca lista") guardar_carpetas({(tmp_ / "b").string()});
    canal.canal()(v);
  };
  const std::string r = catalogo_local(entorno(), true, guardar_a_mitad);
  EXPECT_NE(r.find("uno.mp3"), std::string::npos);
  EXPECT_FALSE(catalogo_);
}

TEST_F(CatalogoLocal, CambioJustoTrasLaComparacionNoDejaUnCatalogoViejo) {
  // A save lands between the scan's comparison of the folders (the second read, still the
  // old ones) and its store: it empties the slot and raises the generation first, so a
  // store by comparison alone would leave the old folders' catalogue cached until the next
  // rescan.
  al_leer_ = [this](int n) {
    if (n != 2) return;
    std::lock_guard b(cerrojo_catalogo_);
    ++generacion_;
  };
  pruebas::CanalGrabado canal;
  const std::string r = llamar(true, canal);
  EXPECT_NE(r.find("uno.mp3"), std::string::npos);
  EXPECT_FALSE(catalogo_);
}

TEST_F(CatalogoLocal, MismasCarpetasGuardadasOtraVezNoVacianLaCache) {
  pruebas::CanalGrabado c1, c2;
  llamar(false, c1);
  guardar_carpetas(std::vector<std::string>(carpetas_));
  EXPECT_EQ(generacion_, 0u);
  EXPECT_TRUE(catalogo_);
  llamar(false, c2);
  EXPECT_TRUE(c2.mensajes().empty());
}

}  // namespace
}  // namespace rk::catalogo
