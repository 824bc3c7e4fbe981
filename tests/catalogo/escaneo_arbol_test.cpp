#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>

#include "catalogo/carpeta_recorrer.h"
#include "catalogo/escaneo.h"
#include "catalogo/huella.h"
#include "escaneo_apoyo.h"
#include "support/medios_archivos.h"
#include "support/medios_temporal.h"
#include "zip_fixturas.h"

namespace rk::catalogo {
namespace {

namespace fs = std::filesystem;
using pruebas::archivo_escribir;
using pruebas::CanalGrabado;
using pruebas::pista_unica;

// One library for the whole suite: real media are slow to make.
//   base/musica/                    the configured folder
//     y.mp3 (every tag, PNG picture)   Tema.MP3   tema.wma   a.b.mp3   espacios.mp3 (blank tags)
//     notas.txt  .b.mp3  .oculto/a.mp3  enlace.mp3 -> ../fuera/z.mp3  enlace_dir -> ../fuera
//     Rock/AC/x.mp3 + x.cdg + cover.jpg   Rock/clip.mp4 + clip.cdg   Rock/otro.mp3 + otro.CDG
//     Rock/pack.zip (tema.mp3 + tema.cdg)   Rock/vacio.zip (only an mp3)
//   base/fuera/z.mp3    base/enlace_musica -> musica
class EscaneoArbol : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new pruebas::CarpetaTemporal();
    const fs::path m = musica();
    auto crear = [](const fs::path& p, pruebas::EtiquetasMedio e = {}) {
      fs::create_directories(p.parent_path());
      ASSERT_TRUE(pruebas::medio_crear(p, 1.0, e).ok()) << p;
    };
    crear(m / "y.mp3", {"Y de etiqueta", "Artista Y", "Album Y", "Genero Y", pruebas::imagen_bytes("\x89PNG", 400)});
    crear(m / "Tema.MP3");
    crear(m / "tema.wma", {"No", "Se", "Lee", "Nada"});
    crear(m / "a.b.mp3");
    crear(m / "espacios.mp3", {"   ", " \t ", "", ""});
    archivo_escribir(m / "notas.txt", "nada");
    crear(m / ".b.mp3");
    crear(m / ".oculto" / "a.mp3");
    crear(base() / "fuera" / "z.mp3");
    fs::create_symlink("../fuera/z.mp3", m / "enlace.mp3");
    fs::create_symlink("../fuera", m / "enlace_dir");
    crear(m / "Rock" / "AC" / "x.mp3");
    archivo_escribir(m / "Rock" / "AC" / "x.cdg", std::string(96, 'g'));
    archivo_escribir(m / "Rock" / "AC" / "cover.jpg", pruebas::imagen_bytes("\xFF\xD8\xFF", 600));
    crear(m / "Rock" / "clip.mp4");
    archivo_escribir(m / "Rock" / "clip.cdg", std::string(96, 'g'));
    crear(m / "Rock" / "otro.mp3");
    archivo_escribir(m / "Rock" / "otro.CDG", std::string(96, 'g'));
    const std::string mp3 = pruebas::archivo_leer(m / "a.b.mp3");
    archivo_escribir(m / "Rock" / "pack.zip",
                     pruebas::zip_construir({pruebas::entrada_almacenada("tema.mp3", mp3),
                                             pruebas::entrada_almacenada("tema.cdg", std::string(96, 'g'))}));
    archivo_escribir(m / "Rock" / "vacio.zip", pruebas::zip_construir({pruebas::entrada_almacenada("solo.mp3", mp3)}));
    fs::create_symlink("musica", base() / "enlace_musica");
  }
  static void TearDownTestSuite() {
    delete tmp_;
    tmp_ = nullptr;
  }

  static fs::path base() { return tmp_->ruta() / "base"; }
  static fs::path musica() { return base() / "musica"; }
  static fs::path cache() { return tmp_->ruta() / "cache"; }

  static Catalogo escanear(const std::vector<std::string>& carpetas, CanalGrabado* grabado = nullptr,
                           std::size_t hilos = 0) {
    CanalGrabado propio;
    OpcionesEscaneo o;
    o.hilos = hilos;
    return catalogo_escanear(carpetas, cache(), (grabado ? grabado : &propio)->canal(), o);
  }

  static inline pruebas::CarpetaTemporal* tmp_ = nullptr;
};

constexpr std::size_t kCandidatos = 10;  // media and zip files below musica/, the empty zip included

TEST_F(EscaneoArbol, ReglasDeCadaPista) {
  const Catalogo c = escanear({musica().string()});
  ASSERT_EQ(c.pistas.size(), kCandidatos - 1);  // vacio.zip yields nothing

  const Pista& y = pista_unica(c, "/musica/y.mp3");
  EXPECT_EQ(y.id, "l:" + (musica() / "y.mp3").string());
  EXPECT_EQ(y.titulo, "Y de etiqueta");
  EXPECT_EQ(y.artista, "Artista Y");
  EXPECT_EQ(y.album, "Album Y");
  EXPECT_EQ(y.genero, "Genero Y");
  EXPECT_EQ(y.categoria, "musica");
  EXPECT_EQ(y.tipo, "audio");
  EXPECT_EQ(y.origen, "local");
  EXPECT_GT(y.duracion, 0.5);
  EXPECT_EQ(y.tamano, fs::file_size(musica() / "y.mp3"));
  EXPECT_EQ(y.portada, (cache() / "caratulas" / (huella_hash(*huella_archivo(musica() / "y.mp3")) + ".png")).string());
  EXPECT_FALSE(y.cdg);

  struct Caso {
    std::string fin, titulo, artista, categoria, tipo;
    bool karaoke;
  };
  const std::vector<Caso> casos = {
      {"/musica/Tema.MP3", "Tema", "musica", "musica", "audio", false},
      {"/musica/tema.wma", "tema", "musica", "musica", "audio", false},
      {"/musica/a.b.mp3", "a.b", "musica", "musica", "audio", false},
      {"/musica/espacios.mp3", "espacios", "musica", "musica", "audio", false},
      {"/Rock/AC/x.mp3", "x", "Rock", "Rock", "audio", true},
      {"/Rock/clip.mp4", "clip", "Rock", "Rock", "video", false},
      {"/Rock/otro.mp3", "otro", "Rock", "Rock", "audio", false},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.fin);
    const Pista& p = pista_unica(c, k.fin);
    EXPECT_EQ(p.titulo, k.titulo);
    EXPECT_EQ(p.artista, k.artista);
    EXPECT_EQ(p.categoria, k.categoria);
    EXPECT_EQ(p.tipo, k.tipo);
    EXPECT_EQ(p.karaoke, k.karaoke);
    EXPECT_EQ(p.cdg.has_value(), k.karaoke);
  }
  EXPECT_EQ(pista_unica(c, "/tema.wma").duracion, 0.0);
  EXPECT_EQ(pista_unica(c, "/x.mp3").cdg, (musica() / "Rock" / "AC" / "x.cdg").string());
  // The folder image of Rock/AC, and nothing for folders without one.
  EXPECT_EQ(pista_unica(c, "/x.mp3").portada,
            (cache() / "caratulas" / (huella_hash(*huella_archivo(musica() / "Rock/AC/cover.jpg")) + ".jpg")).string());
  EXPECT_FALSE(pista_unica(c, "/Tema.MP3").portada);

  // The archive's track lives in the cache and takes the archive's folder as category.
  const Pista& zip = pista_unica(c, "/tema.mp3");
  EXPECT_TRUE(zip.karaoke);
  EXPECT_EQ(zip.categoria, "Rock");
  EXPECT_EQ(zip.ruta.rfind((cache() / "karaoke").string(), 0), 0u) << zip.ruta;

  // Hidden names and links below the folder are never found.
  for (const char* fuera : {"/.b.mp3", "/a.mp3", "/z.mp3", "/enlace.mp3"}) EXPECT_TRUE(pruebas::pistas_que_terminan(c, fuera).empty()) << fuera;
  for (const auto& p : c.pistas) EXPECT_EQ(p.ruta.find("enlace_dir"), std::string::npos);

  // Catalogue order and categories: "musica" before "rock" (lower-cased), totals add up.
  ASSERT_EQ(c.categorias.size(), 2u);
  EXPECT_EQ(c.categorias[0].nombre, "musica");
  EXPECT_EQ(c.categorias[0].total, 5u);
  EXPECT_EQ(c.categorias[1].nombre, "Rock");
  EXPECT_EQ(c.categorias[1].total, 4u);
  EXPECT_EQ(c.categorias[0].portada, y.portada);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(c.pistas[i].categoria, "musica");
}

TEST_F(EscaneoArbol, CarpetasRepetidasAusentesYEnlazadas) {
  CanalGrabado canal;
  const Catalogo c = escanear({musica().string(), "", (base() / "no-existe").string(), (base() / "fuera/z.mp3").string(),
                               musica().string()},
                              &canal);
  // The same folder twice gives every track twice; the other entries name no folder.
  EXPECT_EQ(c.pistas.size(), 2 * (kCandidatos - 1));
  EXPECT_EQ(pruebas::pistas_que_terminan(c, "/y.mp3").size(), 2u);
  const auto m = canal.mensajes();
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(m[0], (comun::Progreso{"Buscando archivos", 0, std::nullopt, "archivos"}));
  EXPECT_EQ(m[1], (comun::Progreso{"Buscando archivos", kCandidatos, std::nullopt, "archivos"}));
  EXPECT_EQ(m[2], (comun::Progreso{"Buscando archivos", 2 * kCandidatos, std::nullopt, "archivos"}));
  EXPECT_EQ(m[3], (comun::Progreso{"Leyendo música y portadas", 0, 2 * kCandidatos, "archivos"}));
  // "Biblioteca lista" counts candidates, the zip that gave no track included.
  EXPECT_EQ(m.back(), (comun::Progreso{"Biblioteca lista", 2 * kCandidatos, 2 * kCandidatos, "archivos"}));

  // A configured folder that is itself a link is walked; its own name is the category.
  const Catalogo enlazado = escanear({(base() / "enlace_musica").string()});
  EXPECT_EQ(enlazado.pistas.size(), kCandidatos - 1);
  EXPECT_EQ(pista_unica(enlazado, "/enlace_musica/y.mp3").categoria, "enlace_musica");
  EXPECT_EQ(pista_unica(enlazado, "/enlace_musica/Rock/AC/x.mp3").categoria, "Rock");

  // A trailing separator changes neither the categories nor the paths' shape.
  const Catalogo barra = escanear({musica().string() + "/"});
  EXPECT_EQ(pista_unica(barra, "/musica/Tema.MP3").categoria, "musica");
  EXPECT_EQ(pista_unica(barra, "/musica/Rock/AC/x.mp3").categoria, "Rock");
}

TEST_F(EscaneoArbol, LecturaEnParaleloDaElMismoCatalogo) {
  const std::vector<std::string> carpetas = {musica().string(), (base() / "enlace_musica").string(), musica().string()};
  const Catalogo en_linea = escanear(carpetas, nullptr, 1);
  for (std::size_t hilos : {2u, 4u, 7u}) EXPECT_EQ(escanear(carpetas, nullptr, hilos), en_linea) << hilos;
}

TEST_F(EscaneoArbol, LoEscritoEnLaCacheEstaEnSuSitioAlVolver) {
  // A first scan writes the covers and the karaoke extractions under temporary names and
  // renames them all at its end: whatever the catalogue names is there when it returns, and
  // nothing temporary is left behind.
  for (std::size_t hilos : {1u, 3u}) {
    SCOPED_TRACE(hilos);
    const fs::path nueva = tmp_->ruta() / ("cache-" + std::to_string(hilos));
    CanalGrabado canal;
    OpcionesEscaneo o;
    o.hilos = hilos;
    const Catalogo c = catalogo_escanear({musica().string()}, nueva, canal.canal(), o);
    std::size_t en_cache = 0;
    for (const auto& p : c.pistas) {
      for (const auto& ruta : {std::optional<std::string>(p.ruta), p.portada, p.cdg}) {
        if (!ruta || ruta->rfind(nueva.string(), 0) != 0) continue;
        ++en_cache;
        EXPECT_TRUE(fs::is_regular_file(*ruta)) << *ruta;
        EXPECT_GT(fs::file_size(*ruta), 0u) << *ruta;
      }
    }
    EXPECT_EQ(en_cache, 4u);  // y.mp3's and Rock/AC's covers, the zip's audio and graphics
    for (const auto& e : fs::recursive_directory_iterator(nueva))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}

TEST(EscaneoNombres, BytesQueNoSonUtf8SeReemplazanEnLosTextos) {
  // The file is still reached through its real bytes; only the texts are repaired.
  pruebas::CarpetaTemporal tmp;
  const fs::path m = tmp / "m";
  archivo_escribir(m / "Ro\xFF" "ck" / "t\xE9ma.mp3", "");
  archivo_escribir(m / "Ro\xFF" "ck" / "t\xE9ma.cdg", "");
  CanalGrabado canal;
  const Catalogo c = catalogo_escanear({m.string()}, tmp / "cache", canal.canal());
  ASSERT_EQ(c.pistas.size(), 1u);
  const Pista& p = c.pistas[0];
  EXPECT_EQ(p.categoria, "Ro\xEF\xBF\xBD" "ck");
  EXPECT_EQ(p.titulo, "t\xEF\xBF\xBD" "ma");
  EXPECT_EQ(p.ruta, m.string() + "/Ro\xEF\xBF\xBD" "ck/t\xEF\xBF\xBD" "ma.mp3");
  EXPECT_EQ(p.cdg, m.string() + "/Ro\xEF\xBF\xBD" "ck/t\xEF\xBF\xBD" "ma.cdg");
  EXPECT_EQ(c.categorias.at(0).nombre, p.categoria);
}

TEST(CarpetaRecorrer, ProfundidadPrimeroSinOcultosNiEnlaces) {
  pruebas::CarpetaTemporal tmp;
  const fs::path d = tmp / "d";
  for (const char* f : {"a/1", "a/2", "a/sub/3", "b/4", "f1", "f2", ".h/5", ".h6", "a/.7"}) archivo_escribir(d / f, "");
  fs::create_symlink(d / "f1", d / "enlace");
  fs::create_symlink(d / "a", d / "enlace_a");
  ASSERT_EQ(::mkfifo((d / "tubo").c_str(), 0600), 0);

  std::vector<fs::path> lista = {tmp / "previo"};
  carpeta_recorrer(d, lista);
  ASSERT_EQ(lista.size(), 7u);
  EXPECT_EQ(lista[0], tmp / "previo");  // appends
  std::vector<std::string> relativas;
  for (std::size_t i = 1; i < lista.size(); ++i) relativas.push_back(lista[i].lexically_relative(d).string());
  auto sin_orden = relativas;
  std::sort(sin_orden.begin(), sin_orden.end());
  EXPECT_EQ(sin_orden, (std::vector<std::string>{"a/1", "a/2", "a/sub/3", "b/4", "f1", "f2"}));
  // Depth first: the files of a folder (its sub-folders included) come together.
  auto contiguos = [&](const std::string& prefijo) {
    std::vector<std::size_t> pos;
    for (std::size_t i = 0; i < relativas.size(); ++i)
      if (relativas[i].rfind(prefijo, 0) == 0) pos.push_back(i);
    return !pos.empty() && pos.back() - pos.front() + 1 == pos.size();
  };
  EXPECT_TRUE(contiguos("a/"));
  EXPECT_TRUE(contiguos("a/sub/"));

  std::vector<fs::path> nada;
  carpeta_recorrer(tmp / "no-existe", nada);
  carpeta_recorrer(d / "f1", nada);
  EXPECT_TRUE(nada.empty());
}

TEST(CarpetaRecorrer, EnParaleloDaLaMismaListaQueEnSerie) {
  // Enough nested folders that the threads interleave; links to files and folders (one
  // making a loop), hidden names, a pipe and a folder that cannot be opened (when not root).
  pruebas::CarpetaTemporal tmp;
  const fs::path d = tmp / "d";
  for (int a = 0; a < 12; ++a) {
    const fs::path artista = d / ("g" + std::to_string(a % 3)) / ("artista " + std::to_string(a));
    for (int b = 0; b < 4; ++b) {
      for (int t = 0; t < 5; ++t) archivo_escribir(artista / ("disco " + std::to_string(b)) / (std::to_string(t) + ".mp3"), "");
      archivo_escribir(artista / ("disco " + std::to_string(b)) / ".oculto.mp3", "");
    }
    archivo_escribir(artista / "suelto.ogg", "");
  }
  archivo_escribir(d / "a/b/c/d/e/f/hondo.mp3", "");
  archivo_escribir(d / "raiz.mp3", "");
  archivo_escribir(d / ".h/x.mp3", "");
  archivo_escribir(d / "cerrada/dentro.mp3", "");
  fs::create_directories(d / "vacia");
  fs::create_symlink(d / "raiz.mp3", d / "g0" / "enlace.mp3");
  fs::create_symlink(d, d / "a/b/bucle");
  fs::create_symlink(d / "g1", d / "enlace_g1");
  ASSERT_EQ(::mkfifo((d / "g2/tubo").c_str(), 0600), 0);
  ::chmod((d / "cerrada").c_str(), 0);

  std::vector<std::string> serie = {"previo"};
  carpeta_recorrer(d, serie, 1);
  EXPECT_EQ(serie.size(), 1u + 12 * (4 * 5 + 1) + 2 + (::geteuid() == 0 ? 1 : 0));  // root opens any folder
  for (const fs::path& raiz : {d, fs::path(d.string() + "/")}) {
    std::vector<std::string> esperada = {"previo"};
    carpeta_recorrer(raiz, esperada, 1);
    for (std::size_t hilos : {2u, 3u, 8u}) {
      for (int vez = 0; vez < 5; ++vez) {
        std::vector<std::string> lista = {"previo"};
        carpeta_recorrer(raiz, lista, hilos);
        ASSERT_EQ(lista, esperada) << raiz << ", " << hilos << " hilos";
      }
    }
  }
  ::chmod((d / "cerrada").c_str(), 0700);

  std::vector<std::string> nada;
  carpeta_recorrer(tmp / "no-existe", nada, 4);
  carpeta_recorrer(d / "raiz.mp3", nada, 4);
  EXPECT_TRUE(nada.empty());
}

}  // namespace
}  // namespace rk::catalogo
