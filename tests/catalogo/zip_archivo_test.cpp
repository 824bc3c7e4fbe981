/*
 * Builds small zip archives in memory, damages some of them byte by byte, and checks what
 * ZipArchivo accepts, how it decodes names and which entries it can read. The bytes come from
 * zip_construir, go to a temporary folder through abrir_bytes and are read back with leer_entrada.
 * The patches rely on the exact layout that builder writes, so a change there can move them onto
 * other fields.
 */
#include "catalogo/zip_archivo.h"

#include <gtest/gtest.h>

#include "catalogo/zip_extraer.h"
#include "zip_fixturas.h"

namespace rk::catalogo {
namespace {

using pruebas::CarpetaTemporal;

// Every call overwrites the same a.zip, so the tests finish with one archive before they build the
// next.
std::optional<ZipArchivo> abrir_bytes(const CarpetaTemporal& dir, const std::string& bytes) {
  pruebas::archivo_escribir(dir / "a.zip", bytes);
  return ZipArchivo::abrir(dir / "a.zip");
}

// The marker texts keep a failed open or read apart from an entry that is really empty, which
// gives "".
std::string leer_entrada(const ZipArchivo& zip, std::size_t pos) {
  auto abierta = zip.entrada_abrir(pos);
  if (!abierta) return "<no abre>";
  std::string s;
  if (!zip.entrada_leer(*abierta, [&](const unsigned char* p, std::size_t n) {
        s.append(reinterpret_cast<const char*>(p), n);
        return true;
      })) {
    return "<no lee>";
  }
  return s;
}

TEST(ZipArchivo, NombresCp437YUtf8) {
  CarpetaTemporal dir;
  auto cp437 = pruebas::entrada_almacenada("Canci\xa2n \x80\xa4\xe1.mp3", "uno");
  auto utf8 = pruebas::entrada_almacenada("Canción.cdg", "dos");
  // Bit 11 of the flags declares the name to be UTF-8.
  utf8.banderas = 0x0800;
  // The literal is split because a hex escape would otherwise swallow the following "a". Both the
  // lone F1 and the unfinished E2 82 must become one U+FFFD each.
  auto roto = pruebas::entrada_almacenada("ma\xf1" "ana\xe2\x82.mp4", "tres");
  roto.banderas = 0x0800;
  // UTF-8 bytes without the flag, as Info-ZIP on Linux writes them, are UTF-8; bytes that
  // are not valid UTF-8 stay code page 437.
  auto sin_bandera = pruebas::entrada_almacenada("Cumbia/cancion ñ.ogg", "cuatro");
  auto zip = abrir_bytes(dir, pruebas::zip_construir({cp437, utf8, roto, sin_bandera}));
  ASSERT_TRUE(zip);
  ASSERT_EQ(zip->cantidad(), 4u);
  EXPECT_EQ(zip->entrada(0).nombre, "Canción Çñß.mp3");
  EXPECT_EQ(zip->entrada(1).nombre, "Canción.cdg");
  EXPECT_EQ(zip->entrada(2).nombre, "ma\uFFFDana\uFFFD.mp4");
  EXPECT_EQ(zip->entrada(3).nombre, "Cumbia/cancion ñ.ogg");
  // Lookup uses the same decoded text.
  EXPECT_EQ(zip->buscar("Canción Çñß.mp3"), 0u);
  EXPECT_EQ(zip->buscar("Cumbia/cancion ñ.ogg"), 3u);
  EXPECT_FALSE(zip->buscar("Canci\xa2n \x80\xa4\xe1.mp3"));
  auto salida = dir / "s";
  std::filesystem::create_directory(salida);
  auto ruta = zip_entrada_extraer(*zip, "ma\uFFFDana\uFFFD.mp4", salida);
  ASSERT_TRUE(ruta);
  EXPECT_EQ(pruebas::archivo_leer(*ruta), "tres");
}

TEST(ZipArchivo, Zip64YEntradasVacias) {
  CarpetaTemporal dir;
  auto zip = abrir_bytes(dir, pruebas::zip_construir({pruebas::entrada_almacenada("a.mp3", "hola"),
                                                      pruebas::entrada_almacenada("vacio.cdg", "")},
                                                     true));
  ASSERT_TRUE(zip);
  ASSERT_EQ(zip->cantidad(), 2u);
  EXPECT_EQ(leer_entrada(*zip, 0), "hola");
  EXPECT_EQ(leer_entrada(*zip, 1), "");

  auto vacio = abrir_bytes(dir, pruebas::zip_construir({}));
  ASSERT_TRUE(vacio);
  EXPECT_EQ(vacio->cantidad(), 0u);

  // A comment after the end record does not hide it.
  std::string con_comentario = pruebas::zip_construir({pruebas::entrada_almacenada("b.mp3", "x")});
  // This is the low byte of the comment length, the last field of the end record. The five bytes
  // added next begin with the end record's own signature, so a backward search meets a false match
  // first.
  con_comentario[con_comentario.size() - 2] = 5;
  con_comentario += "PK\x05\x06!";
  auto comentado = abrir_bytes(dir, con_comentario);
  ASSERT_TRUE(comentado);
  EXPECT_EQ(leer_entrada(*comentado, 0), "x");
}

// Offsets into the end record of a one-entry archive built by zip_construir.
std::string parchear(std::string z, std::size_t desde_fin, std::uint32_t valor, int bytes) {
  // Writes valor low byte first, as zip stores numbers. The end record is the last 22 bytes, so 22
  // - 16 reaches its offset 16, where the directory's start is kept. The single central header
  // before it takes 46 bytes plus 5 for "a.mp3", so 22 + 46 + 5 is its signature.
  for (int i = 0; i < bytes; ++i) z[z.size() - desde_fin + i] = static_cast<char>(valor >> (8 * i));
  return z;
}

TEST(ZipArchivo, ArchivosIlegiblesNoSeAbren) {
  CarpetaTemporal dir;
  const std::string bueno = pruebas::zip_construir({pruebas::entrada_almacenada("a.mp3", "hola mundo")});
  ASSERT_TRUE(abrir_bytes(dir, bueno));
  struct Caso {
    const char* que;
    std::string bytes;
  };
  const Caso casos[] = {
      {"empty file", ""},
      {"not a zip", std::string(5000, 'x')},
      {"split over disks", parchear(bueno, 22 - 4, 1, 2)},
      {"directory on another disk", parchear(bueno, 22 - 6, 1, 2)},
      {"count larger than the directory", parchear(parchear(bueno, 22 - 10, 9, 2), 22 - 8, 9, 2)},
      {"directory past the end", parchear(bueno, 22 - 16, 100000, 4)},
      {"directory size past the end", parchear(bueno, 22 - 12, 100000, 4)},
      {"bad central signature", parchear(bueno, 22 + 46 + 5, 0x12345678, 4)},
      {"local header offset past the directory", parchear(bueno, 22 + 5 + 4, 5000, 4)},
  };
  for (const auto& c : casos) {
    EXPECT_FALSE(abrir_bytes(dir, c.bytes)) << c.que;
  }
  EXPECT_FALSE(ZipArchivo::abrir(dir / "no-existe.zip"));
  EXPECT_FALSE(ZipArchivo::abrir(dir.ruta()));
}

TEST(ZipArchivo, CabeceraLocalMala) {
  CarpetaTemporal dir;
  std::string z = pruebas::zip_construir({pruebas::entrada_almacenada("a.mp3", "hola mundo"),
                                          pruebas::entrada_almacenada("b.mp3", "adios")});
  std::string firma_mala = z;
  // The first local header starts at byte 0. The central directory is intact, so the archive still
  // opens and only this entry is refused.
  firma_mala[0] = 'X';
  auto zip = abrir_bytes(dir, firma_mala);
  ASSERT_TRUE(zip);
  EXPECT_FALSE(zip->entrada_abrir(0));
  EXPECT_EQ(leer_entrada(*zip, 1), "adios");

  // A local name length that pushes the data into the next entry's ground is fine, one that
  // pushes it into the central directory is not.
  std::string largo = z;
  // Bytes 26 and 27 of a local header hold the name length, here 0x7FFF or 32767, far beyond this
  // small archive.
  largo[26] = static_cast<char>(0xFF);
  largo[27] = static_cast<char>(0x7F);
  auto zip2 = abrir_bytes(dir, largo);
  ASSERT_TRUE(zip2);
  EXPECT_FALSE(zip2->entrada_abrir(0));
  // There are only two entries, so position 7 must be refused as well.
  EXPECT_FALSE(zip2->entrada_abrir(7));
}

}  // namespace
}  // namespace rk::catalogo
