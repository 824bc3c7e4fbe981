#include "catalogo/deflate64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "catalogo/zip_archivo.h"
#include "zip_fixturas.h"

namespace rk::catalogo {
namespace {

using pruebas::CarpetaTemporal;

struct Resultado {
  Deflate64Error error;
  std::string salida;
  Deflate64Medidas medidas;
};

Resultado inflar(std::string_view comprimido, std::size_t trozo = 1000) {
  Resultado r;
  std::size_t pos = 0;
  r.error = deflate64_inflar(
      [&](unsigned char* p, std::size_t n) -> std::ptrdiff_t {
        n = std::min({n, trozo, comprimido.size() - pos});
        std::copy_n(comprimido.data() + pos, n, p);
        pos += n;
        return static_cast<std::ptrdiff_t>(n);
      },
      [&](const unsigned char* p, std::size_t n) {
        r.salida.append(reinterpret_cast<const char*>(p), n);
        return true;
      },
      &r.medidas);
  return r;
}

// The raw Deflate64 stream that 7z writes for the content.
std::string flujo_7z(const std::string& contenido) {
  CarpetaTemporal dir;
  pruebas::archivo_escribir(dir / "datos", contenido);
  EXPECT_EQ(pruebas::orden_ejecutar("cd '" + dir.ruta().string() +
                                    "' && 7z a -tzip -mm=Deflate64 -mx=9 d.zip datos >/dev/null"),
            0);
  auto zip = ZipArchivo::abrir(dir / "d.zip");
  EXPECT_TRUE(zip);
  if (!zip) return {};
  auto abierta = zip->entrada_abrir(0);
  EXPECT_TRUE(abierta);
  EXPECT_EQ(zip->entrada(0).metodo, 9);
  if (!abierta) return {};
  return pruebas::archivo_leer(dir / "d.zip").substr(abierta->datos, zip->entrada(0).comprimido);
}

// Long runs and random blocks repeated 40-60 KiB later: 7z then codes matches that only
// Deflate64 can express.
std::string contenido_lejano() {
  std::mt19937 azar(3);
  std::string bloque(20000, '\0');
  for (char& c : bloque) c = static_cast<char>(azar());
  std::string relleno(40000, '\0');
  for (char& c : relleno) c = static_cast<char>(azar());
  std::string s = bloque + relleno + bloque;
  s += std::string(120000, 'a');
  s += relleno.substr(0, 5000) + bloque;
  return s;
}

TEST(Deflate64, DistanciasLejanasDe7z) {
  const std::string contenido = contenido_lejano();
  ASSERT_GT(contenido.size(), 65536u);
  const std::string flujo = flujo_7z(contenido);
  ASSERT_FALSE(flujo.empty());
  Resultado r = inflar(flujo);
  ASSERT_EQ(r.error, Deflate64Error::ninguno);
  EXPECT_TRUE(r.salida == contenido);
  // The fixture reaches what plain Deflate cannot: more than 32 KiB back. 7z's encoder stops
  // matches at 257 bytes, so it never writes length code 285; the hand-coded stream below does.
  EXPECT_GT(r.medidas.distancia_maxima, 32768u);

  // Input handed over one byte at a time gives the same output.
  Resultado uno = inflar(flujo, 1);
  EXPECT_EQ(uno.error, Deflate64Error::ninguno);
  EXPECT_TRUE(uno.salida == contenido);
}

// Writes a Deflate64 stream with the fixed codes, straight from the format's tables.
class Codificador {
 public:
  void bits(std::uint32_t valor, int n) {  // extra bits and headers: least significant first
    for (int i = 0; i < n; ++i) bit((valor >> i) & 1);
  }
  void codigo(std::uint32_t valor, int n) {  // Huffman codes: most significant first
    for (int i = n - 1; i >= 0; --i) bit((valor >> i) & 1);
  }
  void literal(unsigned char b) {
    if (b < 144) codigo(0x30 + b, 8);
    else codigo(0x190 + (b - 144), 9);
  }
  void fin() { codigo(0, 7); }
  // Length code 285 (3 + 16 extra bits), then a distance code with its extra bits.
  void copia_285(std::uint32_t longitud, int codigo_distancia, std::uint32_t base, int extra,
                 std::uint32_t distancia) {
    codigo(0xC0 + (285 - 280), 8);
    bits(longitud - 3, 16);
    codigo(static_cast<std::uint32_t>(codigo_distancia), 5);
    bits(distancia - base, extra);
  }
  std::string terminar() {
    if (n_ > 0) s_.push_back(static_cast<char>(byte_));
    return s_;
  }

 private:
  void bit(std::uint32_t b) {
    byte_ |= b << n_;
    if (++n_ == 8) {
      s_.push_back(static_cast<char>(byte_));
      byte_ = 0;
      n_ = 0;
    }
  }
  std::string s_;
  std::uint32_t byte_ = 0;
  int n_ = 0;
};

TEST(Deflate64, Codigo285YDistancias30y31) {
  std::mt19937 azar(5);
  std::string esperado(40000, '\0');
  for (char& c : esperado) c = static_cast<char>(azar());
  Codificador c;
  c.bits(1, 1);  // last block
  c.bits(1, 2);  // fixed codes
  for (unsigned char b : esperado) c.literal(b);
  // 40000 bytes from 40000 back: distance code 30 (32769 + 14 bits).
  c.copia_285(40000, 30, 32769, 14, 40000);
  // The longest match from the farthest point: 65538 bytes from 65536 back (code 31).
  c.copia_285(65538, 31, 49153, 14, 65536);
  c.fin();
  const std::string flujo = c.terminar();

  esperado += esperado.substr(0, 40000);
  for (std::size_t i = 0; i < 65538; ++i) esperado.push_back(esperado[esperado.size() - 65536]);

  Resultado r = inflar(flujo);
  ASSERT_EQ(r.error, Deflate64Error::ninguno);
  EXPECT_TRUE(r.salida == esperado);
  EXPECT_TRUE(r.medidas.codigo_285);
  EXPECT_EQ(r.medidas.longitud_maxima, 65538u);
  EXPECT_EQ(r.medidas.distancia_maxima, 65536u);

  // The same stream as a zip entry (method 9) extracts to the same bytes.
  CarpetaTemporal dir;
  pruebas::EntradaCruda e = pruebas::entrada_almacenada("largo.mp3", esperado);
  e.metodo = 9;
  e.datos = flujo;
  pruebas::archivo_escribir(dir / "largo.zip", pruebas::zip_construir({e}));
  auto zip = ZipArchivo::abrir(dir / "largo.zip");
  ASSERT_TRUE(zip);
  auto abierta = zip->entrada_abrir(0);
  ASSERT_TRUE(abierta);
  std::string extraido;
  EXPECT_TRUE(zip->entrada_leer(*abierta, [&](const unsigned char* p, std::size_t n) {
    extraido.append(reinterpret_cast<const char*>(p), n);
    return true;
  }));
  EXPECT_TRUE(extraido == esperado);
}

TEST(Deflate64, FlujosMalos) {
  struct Caso {
    const char* que;
    std::string flujo;
    Deflate64Error error;
  };
  const Caso casos[] = {
      {"empty input", "", Deflate64Error::truncado},
      {"block type 3", std::string("\x07", 1), Deflate64Error::datos},
      {"stored length and complement disagree", std::string("\x01\x04\x00\x00\x00hola", 9),
       Deflate64Error::datos},
      {"stored block shorter than its length", std::string("\x01\x04\x00\xfb\xffho", 7),
       Deflate64Error::truncado},
      {"last block missing", std::string("\x00\x04\x00\xfb\xffhola", 9), Deflate64Error::truncado},
      // Fixed codes: a match at distance 1 before any output.
      {"distance before the start", std::string("\x03\x02", 2), Deflate64Error::datos},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(inflar(c.flujo).error, c.error) << c.que;
  }
  Resultado bien = inflar(std::string("\x01\x04\x00\xfb\xffhola", 9));
  EXPECT_EQ(bien.error, Deflate64Error::ninguno);
  EXPECT_EQ(bien.salida, "hola");
}

TEST(Deflate64, TruncadoYDanadoNuncaRompen) {
  const std::string contenido = contenido_lejano();
  const std::string flujo = flujo_7z(contenido);
  ASSERT_FALSE(flujo.empty());
  for (std::size_t corte : {std::size_t{1}, flujo.size() / 3, flujo.size() - 1}) {
    EXPECT_EQ(inflar(flujo.substr(0, corte)).error, Deflate64Error::truncado) << corte;
  }
  std::mt19937 azar(99);
  for (int i = 0; i < 200; ++i) {
    std::string danado = flujo;
    for (int k = 0; k < 4; ++k) danado[azar() % danado.size()] ^= static_cast<char>(1 + azar() % 255);
    Resultado r = inflar(danado);
    // A damaged stream may still decode to something; the zip reader's CRC catches that.
    if (r.error == Deflate64Error::ninguno) {
      EXPECT_LE(r.salida.size(), contenido.size() + 65538u * 64);
    }
  }
}

TEST(Deflate64, DestinoQueRechazaDetiene) {
  const std::string flujo = flujo_7z(contenido_lejano());
  std::size_t pos = 0, llamadas = 0;
  auto error = deflate64_inflar(
      [&](unsigned char* p, std::size_t n) -> std::ptrdiff_t {
        n = std::min(n, flujo.size() - pos);
        std::copy_n(flujo.data() + pos, n, p);
        pos += n;
        return static_cast<std::ptrdiff_t>(n);
      },
      [&](const unsigned char*, std::size_t) { return ++llamadas < 2; });
  EXPECT_EQ(error, Deflate64Error::destino);
  EXPECT_EQ(llamadas, 2u);
}

}  // namespace
}  // namespace rk::catalogo
