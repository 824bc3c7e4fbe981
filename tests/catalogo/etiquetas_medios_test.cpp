// Tags and lengths of real media files of every kept extension, made at test time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "catalogo/etiquetas.h"
#include "catalogo/extensiones.h"
#include "support/medios_archivos.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

using pruebas::EtiquetasMedio;

constexpr double kSegundos = 2.0;
constexpr double kTolerancia = 0.2;

const std::vector<std::string> kConEtiquetas = {"mp3", "aac", "wav", "aif", "aiff", "m4a", "flac", "ogg", "opus", "ape", "mp4", "m4v"};
const std::vector<std::string> kSinEtiquetas = {"wma", "alac", "mkv", "avi", "mov", "mpg", "wmv", "flv", "webm", "mpeg"};

EtiquetasMedio etiquetas_de(const std::string& ext) {
  return {"Canción «" + ext + "» \"uno\"", "  Artista Ñandú  ", "Álbum", "Cumbia",
          pruebas::imagen_bytes("\x89PNG", 700 + ext.size())};
}

// Media shared by the tests of one process, made on first use: encoding is the slow part
// and each test runs in a process of its own.
class EtiquetasMedios : public ::testing::TestWithParam<std::string> {
 protected:
  static void TearDownTestSuite() {
    delete carpeta_;
    carpeta_ = nullptr;
  }
  // The media file of this kind, made once; fails the test when it cannot be made.
  static std::filesystem::path medio(const std::string& ext) {
    if (!carpeta_) carpeta_ = new pruebas::CarpetaTemporal;
    const auto ruta = *carpeta_ / ("tema." + ext);
    if (!std::filesystem::exists(ruta)) {
      const auto hecho = pruebas::medio_crear(ruta, kSegundos, etiquetas_de(ext));
      EXPECT_TRUE(hecho.ok()) << hecho.error();
    }
    return ruta;
  }

  static pruebas::CarpetaTemporal* carpeta_;
};

pruebas::CarpetaTemporal* EtiquetasMedios::carpeta_ = nullptr;

class ConEtiquetas : public EtiquetasMedios {};
class SinEtiquetas : public EtiquetasMedios {};

TEST_P(ConEtiquetas, LeeTextosPrimeraImagenYDuracion) {
  const std::string ext = GetParam();
  const Etiquetas e = etiquetas_leer(medio(ext));
  const EtiquetasMedio esperado = etiquetas_de(ext);
  EXPECT_TRUE(e.leido);
  EXPECT_EQ(e.titulo, esperado.titulo);
  EXPECT_EQ(e.artista, "Artista Ñandú");  // trimmed
  EXPECT_EQ(e.album, "Álbum");
  EXPECT_EQ(e.genero, "Cumbia");
  EXPECT_EQ(e.imagen, esperado.imagen);
  EXPECT_NEAR(e.duracion, kSegundos, kTolerancia);
}

TEST_P(SinEtiquetas, NoLeeNadaAunqueElContenedorTengaMetadatos) {
  const std::string ext = GetParam();
  ASSERT_TRUE(extension_es_audio(ext) || extension_es_video(ext));
  const Etiquetas e = etiquetas_leer(medio(ext));
  EXPECT_FALSE(e.leido);
  EXPECT_EQ(e.titulo, "");
  EXPECT_EQ(e.artista, "");
  EXPECT_EQ(e.album, "");
  EXPECT_EQ(e.genero, "");
  EXPECT_FALSE(e.imagen);
  EXPECT_EQ(e.duracion, 0.0);
}

std::string nombre(const ::testing::TestParamInfo<std::string>& i) { return i.param; }

INSTANTIATE_TEST_SUITE_P(Tipos, ConEtiquetas, ::testing::ValuesIn(kConEtiquetas), nombre);
INSTANTIATE_TEST_SUITE_P(Tipos, SinEtiquetas, ::testing::ValuesIn(kSinEtiquetas), nombre);

TEST(EtiquetasMedio, LaExtensionEnMayusculasUsaElMismoLector) {
  pruebas::CarpetaTemporal tmp;
  const auto ruta = tmp / "Tema.MP3";
  ASSERT_TRUE(pruebas::medio_crear(ruta, 1.0, {"Alto", "", "", "", std::nullopt}).ok());
  EXPECT_EQ(etiquetas_leer(ruta).titulo, "Alto");
}

// Damaged files of every reader: no crash, no tags.
TEST(EtiquetasMedio, ArchivosTruncadosOBasuraNoDanEtiquetas) {
  pruebas::CarpetaTemporal tmp;
  std::string basura;
  for (int i = 0; i < 20000; ++i) basura.push_back(static_cast<char>((i * 7919 + i / 13) & 0xFF));
  for (const auto& ext : kConEtiquetas) {
    SCOPED_TRACE(ext);
    const auto sano = tmp / ("sano." + ext);
    ASSERT_TRUE(pruebas::medio_crear(sano, 1.0, etiquetas_de(ext)).ok());
    const std::string completo = pruebas::archivo_leer(sano);

    // Cut inside the first bytes: headers and tags are incomplete.
    for (std::size_t corte : {std::size_t{0}, std::size_t{3}, std::size_t{11}, std::size_t{40}}) {
      const auto r = tmp / ("corto" + std::to_string(corte) + "." + ext);
      pruebas::archivo_escribir(r, completo.substr(0, corte));
      const Etiquetas e = etiquetas_leer(r);
      EXPECT_EQ(e.titulo, "") << corte;
      EXPECT_EQ(e.artista, "") << corte;
      EXPECT_FALSE(e.imagen) << corte;
    }
    // Cut anywhere else: whatever is read, nothing breaks.
    for (std::size_t parte : {2, 3, 5}) {
      const auto r = tmp / ("mitad" + std::to_string(parte) + "." + ext);
      pruebas::archivo_escribir(r, completo.substr(0, completo.size() * (parte - 1) / parte));
      (void)etiquetas_leer(r);
    }
    const auto b = tmp / ("basura." + ext);
    pruebas::archivo_escribir(b, basura);
    const Etiquetas e = etiquetas_leer(b);
    EXPECT_EQ(e.titulo, "");
    EXPECT_EQ(e.artista, "");
    EXPECT_FALSE(e.imagen);
  }
}

TEST(EtiquetasMedio, ArchivoInexistenteNoDaEtiquetas) {
  const Etiquetas e = etiquetas_leer("/no/existe/tema.mp3");
  EXPECT_FALSE(e.leido);
  EXPECT_EQ(e.duracion, 0.0);
}

}  // namespace
}  // namespace rk::catalogo
