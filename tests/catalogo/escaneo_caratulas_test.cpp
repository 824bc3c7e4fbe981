/*
 * Scans temporary folders and checks which cover each track gets: the image of its own folder, the
 * picture in its tags, or none. The expected path of a folder image comes from that file's own
 * fingerprint, so a cover taken from another folder fails the comparison. Both tests scan with
 * several thread counts, and the answer must stay the same.
 */
#include <gtest/gtest.h>

#include "catalogo/escaneo.h"
#include "catalogo/huella.h"
#include "escaneo_apoyo.h"
#include "support/medios_archivos.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

namespace fs = std::filesystem;
using pruebas::archivo_escribir;
using pruebas::pista_unica;

class EscaneoCaratulas : public ::testing::Test {
 protected:
  // The copy is named after its source's fingerprint, so fuente must already be on disk.
  std::string copia_de(const fs::path& fuente, const std::string& ext) const {
    return (tmp_ / "cache" / "caratulas" / (huella_hash(*huella_archivo(fuente)) + "." + ext)).string();
  }
  Catalogo escanear(const std::vector<std::string>& carpetas, std::size_t hilos = 0) {
    pruebas::CanalGrabado canal;
    OpcionesEscaneo o;
    o.hilos = hilos;
    return catalogo_escanear(carpetas, tmp_ / "cache", canal.canal(), o);
  }
  pruebas::CarpetaTemporal tmp_;
};

TEST_F(EscaneoCaratulas, CadaCarpetaConSuPropiaImagen) {
  // Folders visited in turn, back and forth: the per-folder look-up must never lend one
  // folder's image to another.
  const fs::path m = tmp_ / "m";
  // Empty files carry no tag picture, so a cover here can only come from a folder image.
  for (const char* f : {"A/1.mp3", "A/2.mp3", "B/1.mp3", "B/2.mp3", "A/sub/1.mp3", "C/1.mp3"}) archivo_escribir(m / f, "");
  archivo_escribir(m / "A" / "cover.jpg", pruebas::imagen_bytes("\xFF\xD8\xFF", 500));
  archivo_escribir(m / "B" / "Portada.PNG", pruebas::imagen_bytes("\x89PNG", 500));
  archivo_escribir(m / "A" / "sub" / "folder.jpg", pruebas::imagen_bytes("\xFF\xD8\xFF", 700));
  for (std::size_t hilos : {1u, 3u, 8u}) {
    const Catalogo c = escanear({m.string(), (m / "A").string()}, hilos);
    // m gives 6 tracks, and A, configured again, repeats 3 of them: 1.mp3, 2.mp3 and sub/1.mp3.
    ASSERT_EQ(c.pistas.size(), 9u);
    for (const auto& p : c.pistas) {
      SCOPED_TRACE(p.ruta);
      const fs::path carpeta = fs::path(p.ruta).parent_path();
      if (carpeta.filename() == "A") EXPECT_EQ(p.portada, copia_de(m / "A/cover.jpg", "jpg"));
      else if (carpeta.filename() == "B") EXPECT_EQ(p.portada, copia_de(m / "B/Portada.PNG", "png"));
      else if (carpeta.filename() == "sub") EXPECT_EQ(p.portada, copia_de(m / "A/sub/folder.jpg", "jpg"));
      else EXPECT_FALSE(p.portada);
    }
  }
}

TEST_F(EscaneoCaratulas, CincoMilPortadasDeEtiquetaComoMucho) {
  // 5000 tracks with a tag picture fill the quota; after that a tag picture is not stored,
  // but a folder image is still found.
  const fs::path molde = tmp_ / "molde.mp3";
  ASSERT_TRUE(pruebas::medio_crear(molde, 0.2, {"t", "a", "", "", pruebas::imagen_bytes("\x89PNG", 300)}).ok());
  // The folders are scanned in this order, so p1 uses up the quota before p2 and p3.
  const fs::path p1 = tmp_ / "p1", p2 = tmp_ / "p2", p3 = tmp_ / "p3";
  for (const auto& d : {p1, p2, p3}) fs::create_directories(d);
  // Hard links avoid making thousands of media files, and the walk takes them as regular files,
  // where it would skip symbolic links.
  for (std::size_t i = 0; i < kEscaneoCaratulasMaximas; ++i) fs::create_hard_link(molde, p1 / (std::to_string(i) + ".mp3"));
  fs::create_hard_link(molde, p2 / "con_carpeta.mp3");
  archivo_escribir(p2 / "cover.jpg", pruebas::imagen_bytes("\xFF\xD8\xFF", 500));
  fs::create_hard_link(molde, p3 / "sin_nada.mp3");

  // Read ahead on several threads the quota is decided the same way as in line.
  const Catalogo c = escanear({p1.string(), p2.string(), p3.string()}, 4);
  EXPECT_EQ(escanear({p1.string(), p2.string(), p3.string()}, 1), c);
  ASSERT_EQ(c.pistas.size(), kEscaneoCaratulasMaximas + 2);
  std::size_t png = 0;
  for (const auto& p : c.pistas) png += p.portada && p.portada->ends_with(".png");
  // The two extra tracks add nothing: one has a .jpg cover, the other none.
  EXPECT_EQ(png, kEscaneoCaratulasMaximas);
  EXPECT_EQ(pista_unica(c, "/con_carpeta.mp3").portada, copia_de(p2 / "cover.jpg", "jpg"));
  EXPECT_FALSE(pista_unica(c, "/sin_nada.mp3").portada);
}

}  // namespace
}  // namespace rk::catalogo
