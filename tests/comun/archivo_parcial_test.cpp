/*
 * Checks a file that is written under a partial name and then put in its final place, or removed
 * if it is given up. The tests pass in a function that makes the partial name, which lets them
 * plant links, files and folders exactly where the writer will go. The usual order is crear,
 * escribir, then terminar; one test takes asentar and colocar as separate steps to look at a
 * failed rename. After each path the folder's names are compared with the exact set expected, so a
 * forgotten partial file shows up.
 */
#include "comun/archivo_parcial.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::comun {
namespace {

namespace fs = std::filesystem;

using pruebas::archivo_escribir;
using pruebas::archivo_leer;

class ArchivoParcialPrueba : public ::testing::Test {
 protected:
  // A set, because the directory is listed in no fixed order.
  std::set<std::string> nombres() const {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta_)) r.insert(e.path().filename().string());
    return r;
  }
  // A name maker that always gives the same path.
  static ArchivoParcial::Nombrar fijo(fs::path ruta) {
    // Captures a copy of the path, since the returned function outlives this call's parameter.
    return [ruta] { return ruta; };
  }
  pruebas::CarpetaTemporal temporal_{"rk-parcial"};
  // Refers into temporal_, so it has to be declared after it: members are built in order of
  // declaration.
  const fs::path& carpeta_ = temporal_.ruta();
};

TEST_F(ArchivoParcialPrueba, AbandonadoNoDejaNadaYTerminadoReemplazaAlDestino) {
  const fs::path destino = carpeta_ / "pista.mp3";
  archivo_escribir(destino, "viejo");
  {
    auto p = ArchivoParcial::crear(destino, fijo(carpeta_ / ".pista.part"), 0640);
    ASSERT_TRUE(p) << p.error();
    ASSERT_TRUE(p->escribir("a medias"));
    EXPECT_EQ(nombres(), (std::set<std::string>{".pista.part", "pista.mp3"}));
  }
  EXPECT_EQ(nombres(), std::set<std::string>{"pista.mp3"}) << "destroyed before terminar()";
  EXPECT_EQ(archivo_leer(destino), "viejo");

  auto p = ArchivoParcial::crear(destino, fijo(carpeta_ / ".pista.part"), 0640);
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->escribir("nuevo "));
  ASSERT_TRUE(p->escribir("entero"));
  EXPECT_EQ(p->escritos(), 12u);
  ASSERT_TRUE(p->terminar());
  // Giving up after terminar must do nothing: the destination now holds the finished file.
  p->abandonar();
  EXPECT_EQ(nombres(), std::set<std::string>{"pista.mp3"});
  EXPECT_EQ(archivo_leer(destino), "nuevo entero");
  struct stat info {};
  ASSERT_EQ(::stat(destino.c_str(), &info), 0);
  // Only bits outside 0640 are refused, because the process umask may clear more. With umask 077
  // the file gets 0600, and 0600 & ~0640 is 0, which passes.
  EXPECT_EQ(info.st_mode & 0777 & ~0640u, 0u) << "created with the mode asked for";
}

TEST_F(ArchivoParcialPrueba, NuncaEscribeAtravesDeUnEnlaceNiSobreUnArchivoQueYaEstaba) {
  const fs::path destino = carpeta_ / "paquete.deb";
  const fs::path ajeno = carpeta_ / "ajeno";
  archivo_escribir(ajeno, "intacto");
  struct Caso {
    const char* que;
    std::function<void(const fs::path&)> plantar;
  };
  const std::vector<Caso> casos = {
      {"un enlace al archivo de otro", [&](const fs::path& r) { fs::create_symlink(ajeno, r); }},
      {"un enlace a un nombre libre", [&](const fs::path& r) { fs::create_symlink(carpeta_ / "libre", r); }},
      {"un archivo", [](const fs::path& r) { archivo_escribir(r, "otro"); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    const fs::path plantado = carpeta_ / ".paquete.part";
    c.plantar(plantado);
    auto p = ArchivoParcial::crear(destino, fijo(plantado), 0600);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.numero(), EEXIST) << "a name given twice is not tried again";
    EXPECT_EQ(archivo_leer(ajeno), "intacto");
    EXPECT_FALSE(fs::exists(carpeta_ / "libre"));
    EXPECT_TRUE(fs::is_symlink(plantado) || archivo_leer(plantado) == "otro") << "what was there stays";
    // Removes the link and not what it points to, so "ajeno" is still there for the next case.
    fs::remove(plantado);
  }
  // A maker of fresh names goes on past a taken one.
  int llamadas = 0;
  archivo_escribir(carpeta_ / ".p0", "");
  // The first call gives ".p0", which is taken, and the second gives ".p1". The counter lives
  // outside the function so that each call gives a new name.
  auto p = ArchivoParcial::crear(destino, [&] { return carpeta_ / (".p" + std::to_string(llamadas++)); });
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ruta(), carpeta_ / ".p1");
}

TEST_F(ArchivoParcialPrueba, EnSuSitioYOcultoJuntoAlDestino) {
  // The maker may give the destination itself: written in place, no rename.
  const fs::path destino = carpeta_ / "tema.cdg";
  {
    auto p = ArchivoParcial::crear(destino, fijo(destino), 0644, ArchivoParcial::Durabilidad::reconstruible);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->escribir("cdg"));
    ASSERT_TRUE(p->terminar());
  }
  EXPECT_EQ(archivo_leer(destino), "cdg");
  {
    // Abandoned in place after another writer put its own file there: that one stays.
    const fs::path otro = carpeta_ / "otro.cdg";
    auto p = ArchivoParcial::crear(otro, fijo(otro));
    ASSERT_TRUE(p);
    // The name now belongs to a different file, so the destructor cannot remove by name alone.
    fs::remove(otro);
    archivo_escribir(otro, "del otro");
  }
  EXPECT_EQ(archivo_leer(carpeta_ / "otro.cdg"), "del otro");

  // Without a name maker the partial file is hidden beside the destination: a dot, the
  // destination's name, 16 hex digits and ".tmp". The same folder means the same file system,
  // which rename needs.
  auto p = ArchivoParcial::crear(carpeta_ / "ajustes.json", 0600);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ruta().parent_path(), carpeta_);
  EXPECT_TRUE(std::regex_match(p->ruta().filename().string(), std::regex(R"(\.ajustes\.json\.[0-9a-f]{16}\.tmp)")));
}

TEST_F(ArchivoParcialPrueba, UnRenombradoFallidoNoDejaElParcial) {
  // A folder in the way: the rename fails with the system's text and the partial file goes.
  const fs::path destino = carpeta_ / "destino";
  fs::create_directories(destino / "dentro");
  auto p = ArchivoParcial::crear(destino);
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->escribir("x"));
  ASSERT_TRUE(p->asentar());
  auto movido = p->colocar();
  ASSERT_FALSE(movido);
  EXPECT_NE(movido.error().find("(os error "), std::string::npos);
  // The failed colocar has already closed the file, so later writes are refused and abandonar
  // finds nothing left to remove.
  EXPECT_FALSE(p->escribir("y")) << "closed";
  p->abandonar();
  EXPECT_EQ(nombres(), std::set<std::string>{"destino"});
  // A missing folder: nothing is created.
  auto sin = ArchivoParcial::crear(carpeta_ / "no" / "x");
  ASSERT_FALSE(sin);
  EXPECT_EQ(sin.numero(), ENOENT);
}

}  // namespace
}  // namespace rk::comun
