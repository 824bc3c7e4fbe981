#include "comun/archivo_atomico.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "comun/error_sistema.h"
#include "comun/hashes.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::comun {
namespace {

namespace fs = std::filesystem;

using pruebas::archivo_leer;

class ArchivoAtomico : public ::testing::Test {
 protected:
  std::size_t entradas() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator()));
  }
  pruebas::CarpetaTemporal temporal_{"rk-atomico"};
  const fs::path& carpeta_ = temporal_.ruta();
};

TEST_F(ArchivoAtomico, ReemplazaConElModoPedidoSinDejarTemporales) {
  const fs::path destino = carpeta_ / "ajustes.json";
  {
    std::ofstream(destino) << "viejo";
  }
  fs::permissions(destino, fs::perms::all);
  ASSERT_TRUE(archivo_escribir_atomico(destino, std::string("nuevo\0x", 7), 0600).ok());
  EXPECT_EQ(archivo_leer(destino), std::string("nuevo\0x", 7));
  struct stat st {};
  ASSERT_EQ(::stat(destino.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(entradas(), 1u);
}

TEST_F(ArchivoAtomico, FallosDevuelvenElTextoDelSistemaYNoTocanNada) {
  // Missing folder: nothing is created.
  auto hecho = archivo_escribir_atomico(carpeta_ / "no" / "existe.json", "x");
  ASSERT_FALSE(hecho.ok());
  EXPECT_EQ(hecho.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(carpeta_ / "no"));

  // Destination is a folder: the rename fails, the temporary is removed.
  fs::create_directories(carpeta_ / "carpeta");
  hecho = archivo_escribir_atomico(carpeta_ / "carpeta", "x");
  ASSERT_FALSE(hecho.ok());
  EXPECT_NE(hecho.error().find("(os error "), std::string::npos);
  EXPECT_EQ(entradas(), 1u);

  if (::geteuid() != 0) {
    // Read-only folder: the old file stays whole.
    std::ofstream(carpeta_ / "viejo.json") << "viejo";
    fs::permissions(carpeta_, fs::perms::owner_read | fs::perms::owner_exec);
    hecho = archivo_escribir_atomico(carpeta_ / "viejo.json", "nuevo");
    EXPECT_EQ(hecho.error(), error_sistema(EACCES));
    fs::permissions(carpeta_, fs::perms::owner_all);
    EXPECT_EQ(archivo_leer(carpeta_ / "viejo.json"), "viejo");
  }
}

// A rebuildable file comes into place whole, with the mode asked for, and leaves no
// temporary file behind, whether it succeeds or not.
TEST_F(ArchivoAtomico, ReconstruibleEnteroONada) {
  const fs::path destino = carpeta_ / "portada.jpg";
  ASSERT_TRUE(archivo_escribir_reconstruible(destino, "imagen", 0640).ok());
  EXPECT_EQ(archivo_leer(destino), "imagen");
  struct stat st {};
  ASSERT_EQ(::stat(destino.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entradas(), 1u);
  // Over a short file (what a power cut may leave), the whole content.
  pruebas::archivo_escribir(destino, "im");
  ASSERT_TRUE(archivo_escribir_reconstruible(destino, "imagen nueva", 0640).ok());
  EXPECT_EQ(archivo_leer(destino), "imagen nueva");
  EXPECT_EQ(entradas(), 1u);

  // A folder in the way: it fails and takes the temporary file away.
  const fs::path ocupado = carpeta_ / "ocupado";
  fs::create_directories(ocupado / "dentro");
  EXPECT_FALSE(archivo_escribir_reconstruible(ocupado, "x", 0644).ok());
  EXPECT_TRUE(fs::is_directory(ocupado / "dentro"));
  EXPECT_EQ(entradas(), 2u);
  // With no folder to write in, nothing is made.
  EXPECT_EQ(archivo_escribir_reconstruible(carpeta_ / "no" / "x.jpg", "x", 0644).numero(), ENOENT);
  EXPECT_EQ(entradas(), 2u);
}

TEST_F(ArchivoAtomico, CarpetaCrearConAncestros) {
  EXPECT_TRUE(carpeta_crear(carpeta_ / "a" / "b" / "c").ok());
  EXPECT_TRUE(fs::is_directory(carpeta_ / "a" / "b" / "c"));
  EXPECT_TRUE(carpeta_crear(carpeta_ / "a" / "b").ok());
  std::ofstream(carpeta_ / "archivo") << "x";
  auto hecho = carpeta_crear(carpeta_ / "archivo" / "dentro");
  ASSERT_FALSE(hecho.ok());
  EXPECT_NE(hecho.error().find("(os error "), std::string::npos);
}

TEST_F(ArchivoAtomico, LimpiarRestosSoloDeEseArchivo) {
  const fs::path destino = carpeta_ / "equipo.json";
  const char* nombres[] = {
      ".equipo.json.0123456789abcdef.tmp",  // leftover: removed
      ".equipo.json.0123456789abcdeg.tmp",  // not hex
      ".equipo.json.0123456789abcde.tmp",   // 15 digits
      ".ajustes.json.0123456789abcdef.tmp", // another file's
      "equipo.json",
  };
  for (const char* n : nombres) std::ofstream(carpeta_ / n) << "x";
  fs::create_directories(carpeta_ / ".equipo.json.fedcba9876543210.tmp");
  EXPECT_EQ(archivo_atomico_limpiar_restos(destino), 1u);
  EXPECT_FALSE(fs::exists(carpeta_ / nombres[0]));
  EXPECT_EQ(entradas(), 5u);
}

// At start-up every file of a folder: a settings save killed mid-write leaves
// ".ajustes.json.<hex>.tmp", an image import ".<name>.<hex>.tmp".
TEST_F(ArchivoAtomico, LimpiarCarpetaQuitaLosRestosDeCualquierArchivo) {
  const std::pair<const char*, bool> nombres[] = {
      {".ajustes.json.0123456789abcdef.tmp", true},
      {".equipo.json.fedcba9876543210.tmp", true},
      {".anuncio 1.png.00112233445566ff.tmp", true},
      {".a.0123456789abcdef.tmp", true},
      {"..0123456789abcdef.tmp", false},  // no name
      {".ajustes.json.0123456789ABCDEF.tmp", false},
      {".ajustes.json.0123456789abcdef.tmp.x", false},
      {"ajustes.json.0123456789abcdef.tmp", false},
      {"ajustes.json", false},
  };
  for (const auto& [n, quitado] : nombres) std::ofstream(carpeta_ / n) << "x";
  fs::create_directories(carpeta_ / ".fondo.png.fedcba9876543210.tmp");
  fs::create_directories(carpeta_ / "publicidad");
  std::ofstream(carpeta_ / "publicidad" / ".a.png.0123456789abcdef.tmp") << "x";
  EXPECT_EQ(archivo_atomico_limpiar_carpeta(carpeta_), 4u);
  for (const auto& [n, quitado] : nombres) EXPECT_EQ(fs::exists(carpeta_ / n), !quitado) << n;
  EXPECT_TRUE(fs::is_directory(carpeta_ / ".fondo.png.fedcba9876543210.tmp"));
  EXPECT_TRUE(fs::exists(carpeta_ / "publicidad" / ".a.png.0123456789abcdef.tmp")) << "not below it";
}

TEST(ErrorSistema, Formato) {
  EXPECT_EQ(error_sistema(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(error_sistema(EACCES), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace rk::comun
