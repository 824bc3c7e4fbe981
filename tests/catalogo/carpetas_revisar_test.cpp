#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "catalogo/carpetas_revisar.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

namespace fs = std::filesystem;

// The folders an operator meets: a plugged and an unplugged disk, a file picked by mistake,
// links (followed, as the scan follows them) and a link loop that cannot be examined.
TEST(CarpetasRevisar, NombraCadaCarpetaQueElEscaneoNoPuedeRecorrer) {
  pruebas::CarpetaTemporal t;
  fs::create_directories(t / "musica");
  std::ofstream(t / "lista.m3u") << "#EXTM3U\n";
  fs::create_directory_symlink(t / "musica", t / "enlace");
  fs::create_symlink(t / "usb-desconectado", t / "enlace-roto");
  fs::create_symlink(t / "bucle-b", t / "bucle-a");
  fs::create_symlink(t / "bucle-a", t / "bucle-b");

  struct Caso {
    std::string ruta;
    std::optional<ProblemaCarpeta> esperado;
  } casos[] = {
      {(t / "musica").string(), std::nullopt},
      {(t / "musica/").string(), std::nullopt},
      {(t / "enlace").string(), std::nullopt},
      {(t / "media/usb/Musica").string(), ProblemaCarpeta::no_existe},
      {(t / "lista.m3u/sub").string(), ProblemaCarpeta::no_existe},
      {(t / "enlace-roto").string(), ProblemaCarpeta::no_existe},
      {"", ProblemaCarpeta::no_existe},
      {(t / "lista.m3u").string(), ProblemaCarpeta::no_es_carpeta},
      {"/dev/null", ProblemaCarpeta::no_es_carpeta},
      {(t / "bucle-a").string(), ProblemaCarpeta::ilegible},
  };
  std::vector<std::string> todas;
  for (const auto& c : casos) {
    EXPECT_EQ(carpeta_problema(c.ruta), c.esperado) << c.ruta;
    todas.push_back(c.ruta);
  }

  // Only the folders with a problem, in the configured order, each with its reason.
  auto lista = carpetas_revisar(todas);
  ASSERT_EQ(lista.size(), 7u);
  EXPECT_EQ(lista[0].ruta, (t / "media/usb/Musica").string());
  EXPECT_EQ(lista[6].problema, ProblemaCarpeta::ilegible);
  EXPECT_EQ(carpetas_con_problema_json({lista[0], lista[4]}),
            "[{\"ruta\":\"" + (t / "media/usb/Musica").string() + "\",\"motivo\":\"no_existe\"},"
            "{\"ruta\":\"" + (t / "lista.m3u").string() + "\",\"motivo\":\"no_es_carpeta\"}]");
  EXPECT_EQ(carpetas_con_problema_json({}), "[]");
}

// A folder the jukebox's user may not list (root lists everything, so only then).
TEST(CarpetasRevisar, UnaCarpetaSinPermisoEsIlegible) {
  if (::geteuid() == 0) GTEST_SKIP() << "root lee cualquier carpeta";
  pruebas::CarpetaTemporal t;
  fs::create_directories(t / "ajena");
  ::chmod((t / "ajena").c_str(), 0);
  EXPECT_EQ(carpeta_problema((t / "ajena").string()), ProblemaCarpeta::ilegible);
  ::chmod((t / "ajena").c_str(), 0700);
}

}  // namespace
}  // namespace rk::catalogo
