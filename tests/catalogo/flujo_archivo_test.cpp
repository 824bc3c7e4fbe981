#include "catalogo/flujo_archivo.h"

#include <gtest/gtest.h>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

using Posicion = TagLib::IOStream::Position;

// The stream answers every read as the file holds it, whatever the window holds at the time:
// a run of seeks and reads, small and large, inside and across the 8 KiB window and at the
// ends of the file, compared with the file's bytes.
TEST(FlujoArchivo, CadaLecturaDaLosBytesDelArchivo) {
  pruebas::CarpetaTemporal tmp;
  std::string contenido(3 * FlujoArchivo::kVentana + 123, '\0');
  for (std::size_t i = 0; i < contenido.size(); ++i) contenido[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  const auto ruta = tmp.ruta() / "medio.mp3";
  pruebas::archivo_escribir(ruta, contenido);
  const long largo = static_cast<long>(contenido.size());

  FlujoArchivo f(ruta);
  ASSERT_TRUE(f.isOpen());
  EXPECT_EQ(f.length(), largo);
  EXPECT_EQ(f.metadatos().st_size, largo);
  EXPECT_STREQ(f.name(), ruta.c_str());

  struct Paso {
    long desplazamiento;
    Posicion desde;
    unsigned long largo;
  };
  const std::vector<Paso> pasos = {
      {0, Posicion::Beginning, 10},        // fills the window
      {0, Posicion::Current, 100},         // inside it
      {8180, Posicion::Beginning, 40},     // across its end
      {-100, Posicion::Current, 20},       // back inside the new window
      {100, Posicion::Beginning, 20000},   // a large block, straight from the file
      {-128, Posicion::End, 128},          // the last bytes (an ID3v1 tag)
      {-10, Posicion::End, 100},           // cut at the end
      {5, Posicion::End, 10},              // past the end: nothing
      {-largo - 1, Posicion::End, 4},      // before the start: the position stays (past the end)
      {0, Posicion::Beginning, 0},         // nothing asked
      {1, Posicion::Beginning, 3},
  };
  long posicion = 0;
  for (const auto& p : pasos) {
    SCOPED_TRACE(std::to_string(p.desplazamiento) + " / " + std::to_string(p.largo));
    const long base = p.desde == Posicion::Beginning ? 0 : p.desde == Posicion::Current ? posicion : largo;
    if (base + p.desplazamiento >= 0) posicion = base + p.desplazamiento;
    f.seek(p.desplazamiento, p.desde);
    ASSERT_EQ(f.tell(), posicion);
    const TagLib::ByteVector leido = f.readBlock(p.largo);
    const std::string esperado =
        posicion >= largo ? "" : contenido.substr(static_cast<std::size_t>(posicion), p.largo);
    EXPECT_EQ(std::string(leido.data(), leido.size()), esperado);
    posicion += static_cast<long>(esperado.size());
    EXPECT_EQ(f.tell(), posicion);
  }
}

TEST(FlujoArchivo, UnArchivoQueNoSeAbreNoDaNada) {
  pruebas::CarpetaTemporal tmp;
  FlujoArchivo f(tmp.ruta() / "no-existe.mp3");
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(f.readBlock(10).size(), 0u);
  EXPECT_EQ(f.length(), 0);
}

}  // namespace
}  // namespace rk::catalogo
