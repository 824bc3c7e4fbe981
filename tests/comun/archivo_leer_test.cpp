/*
 * Checks the ownership of file descriptors, the result type that carries either a value or a
 * failure, and a bounded reader of whole files. The descriptor tests keep the raw number outside
 * the owner and ask the kernel whether it is still open after moves, assignments and scope ends.
 * The reader tests write small files into a temporary folder, read them back with a byte limit,
 * and compare either the content or the failure number. Paths that are no regular file must be
 * refused without waiting on them.
 */
#include "comun/archivo_leer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "comun/descriptor.h"
#include "support/medios_temporal.h"

namespace rk::comun {
namespace {

namespace fs = std::filesystem;

// Asks for the descriptor's flags, which changes nothing and fails once the number is closed. The
// kernel reuses freed numbers, so the answer means something only while nothing has been opened
// since the close.
bool abierto(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Descriptor, UnaCopiaMovidaCierraUnaSolaVezYSoltarNoCierra) {
  int crudo = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(crudo, 0);
  {
    Descriptor a(crudo);
    Descriptor b(std::move(a));
    EXPECT_FALSE(a.valido());
    EXPECT_EQ(b.fd(), crudo);
    Descriptor c;
    c = std::move(b);
    EXPECT_TRUE(abierto(crudo));
  }
  EXPECT_FALSE(abierto(crudo));

  // Assigning over an owner closes what it held; soltar hands the number over untouched.
  int primero = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int segundo = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  Descriptor d(primero);
  d = Descriptor(segundo);
  EXPECT_FALSE(abierto(primero));
  EXPECT_EQ(d.soltar(), segundo);
  EXPECT_FALSE(d.valido());
  EXPECT_TRUE(abierto(segundo));
  // The number has no owner after soltar, so a temporary owner takes it again to close it and
  // report the outcome.
  EXPECT_TRUE(Descriptor(segundo).cerrar().ok());
  EXPECT_FALSE(abierto(segundo));

  // A failed open owns nothing.
  EXPECT_FALSE(Descriptor(-1));
  auto t = tuberia_crear();
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(::fcntl(t->lectura.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(::fcntl(t->escritura.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST(ResultadoVacio, ExitoOFalloConSuNumero) {
  Resultado<void> bien;
  EXPECT_TRUE(bien.ok());
  EXPECT_EQ(bien.error(), "");
  Resultado<void> mal = Fallo{"No such file or directory (os error 2)", 2};
  EXPECT_FALSE(mal);
  EXPECT_EQ(mal.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(mal.numero(), 2);
  // A failure handed on to a caller of another type keeps text and number.
  Resultado<int> pasado = mal.fallo();
  EXPECT_EQ(pasado.error(), mal.error());
  EXPECT_EQ(pasado.numero(), 2);
}

class ArchivoLeer : public ::testing::Test {
 protected:
  // Binary stream with the string's own length, so that a zero byte inside the content reaches the
  // disk. Opening truncates, so the same name can be used again for each case.
  fs::path escribir(const std::string& nombre, const std::string& contenido) {
    fs::path p = carpeta_ / nombre;
    std::ofstream(p, std::ios::binary) << contenido;
    return p;
  }
  pruebas::CarpetaTemporal carpeta_;
};

TEST_F(ArchivoLeer, LeeEntreCeroYElMaximoYRechazaUnByteMas) {
  struct Caso {
    std::string contenido;
    std::uint64_t maximo;
    bool ok;
  };
  const Caso casos[] = {
      {"", 0, true}, {"abc", 3, true}, {"abcd", 3, false}, {std::string(200000, 'x'), 200000, true},
      {std::string(200001, 'x'), 200000, false}, {std::string("a\0b", 3), 100, true},
  };
  for (const auto& c : casos) {
    auto r = archivo_leer(escribir("f", c.contenido), c.maximo);
    // The size and limit go into the message in place of content that may be 200001 bytes long.
    // Stopping here also keeps *r below from being read on an unexpected failure.
    ASSERT_EQ(r.ok(), c.ok) << c.contenido.size() << " de " << c.maximo;
    if (c.ok)
      EXPECT_EQ(*r, c.contenido);
    else
      EXPECT_EQ(r.numero(), kArchivoExcede);
  }
}

TEST_F(ArchivoLeer, CarpetasTuberiasYFaltantesFallanSinEsperar) {
  auto carpeta = archivo_leer(carpeta_.ruta(), 100);
  EXPECT_EQ(carpeta.numero(), kArchivoNoRegular);

  // Nobody writes into this pipe: a blocking open would hang here.
  const fs::path tubo = carpeta_ / "tubo";
  ASSERT_EQ(::mkfifo(tubo.c_str(), 0600), 0);
  EXPECT_EQ(archivo_leer(tubo, 100).numero(), kArchivoNoRegular);

  auto falta = archivo_leer(carpeta_ / "no-existe", 100);
  EXPECT_EQ(falta.numero(), ENOENT);
  EXPECT_EQ(falta.error(), "No such file or directory (os error 2)");

  // /dev/zero never ends; it is refused before a byte is read.
  EXPECT_EQ(archivo_leer("/dev/zero", 100).numero(), kArchivoNoRegular);
}

TEST_F(ArchivoLeer, EnlaceSeSigueSalvoConONofollow) {
  const fs::path destino = escribir("destino", "hola");
  const fs::path enlace = carpeta_ / "enlace";
  fs::create_symlink(destino, enlace);
  EXPECT_EQ(*archivo_leer(enlace, 10), "hola");
  // With O_NOFOLLOW the open itself fails with ELOOP when the last part of the path is a link.
  EXPECT_EQ(archivo_leer(enlace, 10, O_NOFOLLOW).numero(), ELOOP);
}

}  // namespace
}  // namespace rk::comun
