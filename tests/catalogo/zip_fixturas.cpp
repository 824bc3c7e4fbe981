/*
 * Makes the test material for the zip tests: repeatable data, archives written field by field, and
 * archives made by Python's zipfile. zip_construir writes the local headers with their data, then
 * the central directory, then the end records, noting offsets on the way because later parts point
 * back to earlier ones.
 */
#include "zip_fixturas.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>

#include "catalogo/zip_crc32.h"

namespace rk::pruebas {

int orden_ejecutar(const std::string& linea) {
  int r = std::system(linea.c_str());
  // A shell ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

std::string datos_prueba(std::size_t tamano, std::uint32_t semilla) {
  std::mt19937 azar(semilla);
  std::vector<std::string> bloques;
  for (int i = 0; i < 4; ++i) {
    std::string b(3000 + 1000 * i, '\0');
    for (char& c : b) c = static_cast<char>(azar());
    bloques.push_back(std::move(b));
  }
  std::string s;
  int k = 0;
  while (s.size() < tamano) {
    s += bloques[azar() % bloques.size()];
    s += "estrofa " + std::to_string(k++) + " la la la\n";
    // After every seventh round at least 40000 random bytes go in, more than Deflate's 32 KiB
    // window, so repeats across them are out of its reach.
    if (k % 7 == 0) {
      std::string ruido(40000 + azar() % 15000, '\0');
      for (char& c : ruido) c = static_cast<char>(azar());
      s += ruido;
    }
  }
  s.resize(tamano);
  return s;
}

EntradaCruda entrada_almacenada(std::string nombre, std::string contenido) {
  EntradaCruda e;
  e.nombre = std::move(nombre);
  // The CRC and the size must be taken before contenido is moved away.
  e.crc = catalogo::zip_crc32(0, reinterpret_cast<const unsigned char*>(contenido.data()),
                              contenido.size());
  e.descomprimido = contenido.size();
  e.datos = std::move(contenido);
  return e;
}

namespace {

// Higher bits are dropped silently: 70000 would be written as 4464.
void le16(std::string& s, std::uint64_t x) {
  s.push_back(static_cast<char>(x & 0xFF));
  s.push_back(static_cast<char>((x >> 8) & 0xFF));
}
void le32(std::string& s, std::uint64_t x) {
  le16(s, x & 0xFFFF);
  le16(s, (x >> 16) & 0xFFFF);
}
void le64(std::string& s, std::uint64_t x) {
  le32(s, x & 0xFFFFFFFFu);
  le32(s, x >> 32);
}

// The fields the local and the central header share, from "version needed" to the name's
// length.
void campos_comunes(std::string& z, const EntradaCruda& e, bool zip64) {
  le16(z, zip64 ? 45 : 20);
  le16(z, e.banderas);
  le16(z, e.metodo);
  le16(z, 0);
  // The DOS date 1 January 1980: month 1 shifted by 5 bits, plus day 1.
  le16(z, 0x21);
  le32(z, e.crc);
  // In Zip64 all ones means that the real value is in the extra field.
  le32(z, zip64 ? 0xFFFFFFFFu : e.datos.size());
  le32(z, zip64 ? 0xFFFFFFFFu : e.descomprimido);
  le16(z, e.nombre.size());
}

}  // namespace

std::string zip_construir(const std::vector<EntradaCruda>& entradas, bool zip64) {
  std::string z;
  std::vector<std::uint64_t> desplazamientos;
  for (const auto& e : entradas) {
    desplazamientos.push_back(z.size());
    le32(z, 0x04034b50);
    campos_comunes(z, e, zip64);
    le16(z, zip64 ? 20 : 0);
    z += e.nombre;
    if (zip64) {
      le16(z, 1);
      le16(z, 16);
      // The extra field puts the uncompressed size first, the reverse of the header. Its length of
      // 20 is 4 bytes of id and size plus these 16.
      le64(z, e.descomprimido);
      le64(z, e.datos.size());
    }
    z += e.datos;
  }
  std::uint64_t inicio = z.size();
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    const auto& e = entradas[i];
    le32(z, 0x02014b50);
    le16(z, 0x031E);
    campos_comunes(z, e, zip64);
    le16(z, zip64 ? 28 : 0);
    le16(z, 0);
    le16(z, 0);
    le16(z, 0);
    // The upper half holds the Unix mode, a regular file with permissions 644.
    le32(z, 0100644u << 16);
    le32(z, zip64 ? 0xFFFFFFFFu : desplazamientos[i]);
    z += e.nombre;
    if (zip64) {
      le16(z, 1);
      le16(z, 24);
      le64(z, e.descomprimido);
      le64(z, e.datos.size());
      le64(z, desplazamientos[i]);
    }
  }
  std::uint64_t tamano = z.size() - inicio;
  if (zip64) {
    std::uint64_t fin64 = z.size();
    le32(z, 0x06064b50);
    // Counts the bytes of this record that follow the size field itself: 2 + 2 + 4 + 4 + 4 * 8 =
    // 44.
    le64(z, 44);
    le16(z, 45);
    le16(z, 45);
    le32(z, 0);
    le32(z, 0);
    le64(z, entradas.size());
    le64(z, entradas.size());
    le64(z, tamano);
    le64(z, inicio);
    le32(z, 0x07064b50);
    le32(z, 0);
    le64(z, fin64);
    le32(z, 1);
  }
  le32(z, 0x06054b50);
  le16(z, 0);
  le16(z, 0);
  le16(z, zip64 ? 0xFFFF : entradas.size());
  le16(z, zip64 ? 0xFFFF : entradas.size());
  le32(z, zip64 ? 0xFFFFFFFFu : tamano);
  le32(z, zip64 ? 0xFFFFFFFFu : inicio);
  // No archive comment, so the end record is exactly the last 22 bytes.
  le16(z, 0);
  return z;
}

void zip_python(const std::filesystem::path& zip, const std::string& metodo,
                const std::vector<std::filesystem::path>& archivos) {
  std::string linea =
      "python3 -c 'import sys, zipfile, os\n"
      "m = {\"stored\": zipfile.ZIP_STORED, \"deflate\": zipfile.ZIP_DEFLATED,"
      " \"bzip2\": zipfile.ZIP_BZIP2, \"lzma\": zipfile.ZIP_LZMA}[sys.argv[2]]\n"
      "with zipfile.ZipFile(sys.argv[1], \"w\", m) as z:\n"
      "    for a in sys.argv[3:]: z.write(a, os.path.basename(a))\n' '" +
      zip.string() + "' " + metodo;
  for (const auto& a : archivos) linea += " '" + a.string() + "'";
  // ASSERT_EQ leaves only this function, so a caller keeps running after a failure here.
  ASSERT_EQ(orden_ejecutar(linea), 0) << linea;
}

}  // namespace rk::pruebas
