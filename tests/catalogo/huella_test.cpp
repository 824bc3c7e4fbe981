#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include "catalogo/huella.h"
#include "support/medios_archivos.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

void fijar_mtime(const std::filesystem::path& ruta, time_t segundos) {
  const timespec tiempos[2] = {{segundos, 0}, {segundos, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, ruta.c_str(), tiempos, 0), 0);
}

TEST(Huella, HashDeTextos) {
  // SipHash-1-3, zero key, over the text's bytes and a final 0xFF.
  const struct {
    std::string texto, hash;
  } casos[] = {
      {"abc", "ef09e0f4895a251d"},
  };
  for (const auto& c : casos) EXPECT_EQ(huella_hash(c.texto), c.hash);
  for (const char* t : {"", "a", "/musica/a.mp3-1234-1700000000", "\xC3\xB1"}) {
    const std::string h = huella_hash(t);
    EXPECT_EQ(h.size(), 16u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_NE(huella_hash("ab"), huella_hash("abc"));
}

TEST(Huella, TextoDeRutaTamanoYFecha) {
  pruebas::CarpetaTemporal tmp;
  const auto a = tmp / "a.mp3";
  pruebas::archivo_escribir(a, std::string(1234, 'x'));
  fijar_mtime(a, 1700000000);
  EXPECT_EQ(huella_archivo(a), a.string() + "-1234-1700000000");

  // Before 1970 counts as 0.
  fijar_mtime(a, -86400);
  EXPECT_EQ(huella_archivo(a), a.string() + "-1234-0");

  // Links are followed: the target's size and time, the link's own path.
  fijar_mtime(a, 1600000000);
  const auto enlace = tmp / "enlace.mp3";
  std::filesystem::create_symlink(a, enlace);
  EXPECT_EQ(huella_archivo(enlace), enlace.string() + "-1234-1600000000");

  // A name that is not UTF-8 is written with U+FFFD.
  const auto rara = tmp / "r\xFF.mp3";
  pruebas::archivo_escribir(rara, "");
  fijar_mtime(rara, 5);
  EXPECT_EQ(huella_archivo(rara), tmp.ruta().string() + "/r\xEF\xBF\xBD.mp3-0-5");

  EXPECT_EQ(huella_archivo(tmp / "no-existe.mp3"), std::nullopt);
  std::filesystem::create_symlink(tmp / "no-existe.mp3", tmp / "roto.mp3");
  EXPECT_EQ(huella_archivo(tmp / "roto.mp3"), std::nullopt);
}

}  // namespace
}  // namespace rk::catalogo
