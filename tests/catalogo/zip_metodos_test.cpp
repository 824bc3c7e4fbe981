// Every compression method a karaoke archive may use, made by the tools people use.
#include <gtest/gtest.h>

#include "catalogo/zip_archivo.h"
#include "catalogo/zip_crc32.h"
#include "catalogo/zip_extraer.h"
#include "zip_fixturas.h"

namespace rk::catalogo {
namespace {

using pruebas::CarpetaTemporal;

// nombre picks the tool and its option and also names the test; codigo is the method number
// expected in the zip entry.
struct Metodo {
  const char* nombre;
  std::uint16_t codigo;
};

// GoogleTest finds this by argument lookup and prints the name in failures in place of the raw
// bytes of the struct.
void PrintTo(const Metodo& m, std::ostream* os) { *os << m.nombre; }

class ZipMetodos : public ::testing::TestWithParam<Metodo> {};
// A class of its own allows a second instantiation that leaves out "stored", which has no
// compressed stream to damage.
class ZipMetodosComprimidos : public ZipMetodos {};

// Builds <dir>/pack.zip holding "tema.mp3" with the given method.
void zip_hacer(const CarpetaTemporal& dir, const Metodo& m, const std::string& contenido) {
  auto carga = dir / "tema.mp3";
  pruebas::archivo_escribir(carga, contenido);
  auto zip = dir / "pack.zip";
  std::string n = m.nombre;
  // The comparison is case-sensitive: "lzma" is made by python here, while "LZMA" falls through to
  // 7z.
  if (n == "stored" || n == "deflate" || n == "bzip2" || n == "lzma") {
    pruebas::zip_python(zip, n, {carga});
  } else if (n == "zstd") {
    // ASSERT_EQ returns from this function only, so it has to be void and the calling test goes on
    // after a failure.
    ASSERT_EQ(pruebas::orden_ejecutar("zstd -q -19 -f -o '" + (dir / "tema.zst").string() + "' '" +
                                      carga.string() + "'"),
              0);
    pruebas::EntradaCruda e;
    e.nombre = "tema.mp3";
    e.metodo = 93;
    e.datos = pruebas::archivo_leer(dir / "tema.zst");
    // Checksum and size describe the content before compression, since that is what extraction
    // yields.
    e.crc = zip_crc32(0, reinterpret_cast<const unsigned char*>(contenido.data()), contenido.size());
    e.descomprimido = contenido.size();
    pruebas::archivo_escribir(zip, pruebas::zip_construir({e}));
  } else {
    // Changing folder first stores the entry as plain "tema.mp3", the name the tests extract.
    ASSERT_EQ(pruebas::orden_ejecutar("cd '" + dir.ruta().string() + "' && 7z a -tzip -mm=" + n +
                                      " pack.zip tema.mp3 >/dev/null"),
              0);
  }
}

TEST_P(ZipMetodos, ExtraeElContenidoExacto) {
  const Metodo& m = GetParam();
  CarpetaTemporal dir;
  const std::string contenido = pruebas::datos_prueba(300000, 7);
  zip_hacer(dir, m, contenido);
  auto zip = ZipArchivo::abrir(dir / "pack.zip");
  ASSERT_TRUE(zip);
  ASSERT_EQ(zip->cantidad(), 1u);
  // Catches a tool that silently picks another method, which would leave the intended decoder
  // untested.
  EXPECT_EQ(zip->entrada(0).metodo, m.codigo) << "the tool did not use the method asked for";

  auto salida = dir / "salida";
  std::filesystem::create_directory(salida);
  auto ruta = zip_entrada_extraer(*zip, "tema.mp3", salida);
  ASSERT_TRUE(ruta);
  EXPECT_EQ(*ruta, salida / "tema.mp3");
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes twice.
  EXPECT_TRUE(pruebas::archivo_leer(*ruta) == contenido);
  // Only the target is left in the folder: no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(salida), {}), 1);
}

constexpr Metodo kComprimidos[] = {{"deflate", 8}, {"Deflate64", 9}, {"bzip2", 12}, {"lzma", 14},
                                   {"LZMA", 14},    {"zstd", 93},      {"XZ", 95},    {"PPMd", 98}};

// Test names may hold only letters, digits and underscores; {"LZMA", 14} becomes "LZMA_7z".
std::string metodo_nombre(const ::testing::TestParamInfo<Metodo>& info) {
  // python3's "lzma" and 7z's "LZMA" are the same method from two writers.
  return std::string(info.param.nombre) + (std::string(info.param.nombre) == "LZMA" ? "_7z" : "");
}

// "stored" joins the eight compressed methods here because exact extraction must hold for it too.
INSTANTIATE_TEST_SUITE_P(Todos, ZipMetodos,
                         ::testing::Values(Metodo{"stored", 0}, kComprimidos[0], kComprimidos[1],
                                           kComprimidos[2], kComprimidos[3], kComprimidos[4],
                                           kComprimidos[5], kComprimidos[6], kComprimidos[7]),
                         metodo_nombre);

// A damaged stream of each decoder fails the read instead of crashing or looping.
TEST_P(ZipMetodosComprimidos, ContenidoDanadoFalla) {
  const Metodo& m = GetParam();
  CarpetaTemporal dir;
  const std::string contenido = pruebas::datos_prueba(150000, 11);
  zip_hacer(dir, m, contenido);
  std::string z = pruebas::archivo_leer(dir / "pack.zip");
  auto zip = ZipArchivo::abrir(dir / "pack.zip");
  ASSERT_TRUE(zip);
  auto abierta = zip->entrada_abrir(0);
  ASSERT_TRUE(abierta);
  // Scribble over the middle of the compressed bytes.
  std::size_t medio = abierta->datos + zip->entrada(0).comprimido / 2;
  // XOR with a nonzero value changes each of the 64 bytes for certain. The compressed data must be
  // at least 128 bytes long, or the damage would run past its end into the zip's own records.
  for (std::size_t i = 0; i < 64; ++i) z[medio + i] = static_cast<char>(z[medio + i] ^ 0x5A);
  pruebas::archivo_escribir(dir / "pack.zip", z);

  auto danado = ZipArchivo::abrir(dir / "pack.zip");
  // Opening still succeeds because the directory was not touched; the damage may only show on
  // extraction.
  ASSERT_TRUE(danado);
  auto salida = dir / "salida";
  std::filesystem::create_directory(salida);
  EXPECT_FALSE(zip_entrada_extraer(*danado, "tema.mp3", salida));
  // A failed extraction must leave neither the target nor a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(salida));
}

INSTANTIATE_TEST_SUITE_P(Todos, ZipMetodosComprimidos, ::testing::ValuesIn(kComprimidos), metodo_nombre);

}  // namespace
}  // namespace rk::catalogo
