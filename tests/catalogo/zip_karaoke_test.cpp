/*
 * Exercises zip_karaoke_leer, which turns an archive holding a media entry and a .cdg entry into a
 * Pista. Each test builds its archives inside the music tree of a Karaoke fixture, reads them with
 * the fixture's cache folder, and checks the returned record and the files unpacked under
 * cache/karaoke. The name of the unpacking folder comes from the archive's fingerprint, so a test
 * can only ask the fixture for it once the archive is on disk, and must ask again after touching
 * it. Reads that share a fixture also share its cache, which the reuse and cover tests depend on.
 */
#include "catalogo/zip_karaoke.h"

#include <gtest/gtest.h>

#include <chrono>

#include "catalogo/huella.h"
#include "zip_fixturas.h"

namespace rk::catalogo {
namespace {

using pruebas::CarpetaTemporal;
using pruebas::EntradaCruda;
namespace fs = std::filesystem;

// Directory iteration has no defined order, so the names are sorted to be comparable with a
// literal list.
std::vector<std::string> nombres_en(const fs::path& carpeta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// A short real mp3 with the given ID3 tags (none when empty).
std::string mp3_con_etiquetas(const fs::path& dir, const std::string& titulo, const std::string& artista,
                              const std::string& album) {
  // Values are placed between single quotes for the shell, so neither the folder nor a tag may
  // contain one.
  std::string linea = "cd '" + dir.string() +
                      "' && sox -n -r 8000 -c 1 t.wav synth 0.3 sine 440 && lame --quiet";
  // An empty tag adds no option at all, while a tag of blanks is still written; the title test
  // needs both.
  if (!titulo.empty()) linea += " --tt '" + titulo + "'";
  if (!artista.empty()) linea += " --ta '" + artista + "'";
  if (!album.empty()) linea += " --tl '" + album + "'";
  linea += " t.wav t.mp3";
  EXPECT_EQ(pruebas::orden_ejecutar(linea), 0);
  std::string datos = pruebas::archivo_leer(dir / "t.mp3");
  fs::remove(dir / "t.mp3");
  fs::remove(dir / "t.wav");
  return datos;
}

// Member order matters: cache and carpeta are initialised from dir, so dir has to be declared
// first.
struct Karaoke {
  CarpetaTemporal dir;
  fs::path cache = dir / "cache";
  // Tests expect "Exitos", the archive's direct parent, as category and fallback artist; "Rock" is
  // there to show that a higher folder is not taken.
  fs::path carpeta = dir / "musica" / "Rock" / "Exitos";
  Karaoke() {
    fs::create_directories(cache);
    fs::create_directories(carpeta);
  }
  fs::path zip(const std::vector<EntradaCruda>& entradas, const std::string& nombre = "pack.zip") {
    fs::path ruta = carpeta / nombre;
    pruebas::archivo_escribir(ruta, pruebas::zip_construir(entradas));
    return ruta;
  }
  // The fingerprint is dereferenced unchecked, so the archive must exist. The result follows the
  // file's present state: keep the returned path if the archive is going to change.
  fs::path karaoke_de(const fs::path& zip) const {
    return cache / "karaoke" / huella_hash(*huella_archivo(zip));
  }
};

// Empty content is replaced, so e("a.mp3") holds "datos de a.mp3" and this helper cannot make an
// empty entry.
EntradaCruda e(const std::string& nombre, const std::string& contenido = "") {
  return pruebas::entrada_almacenada(nombre, contenido.empty() ? "datos de " + nombre : contenido);
}

TEST(ZipKaraoke, UnMp3YSuCdgDanUnaPista) {
  Karaoke k;
  auto zip = k.zip({e("tema.mp3", "sonido"), e("tema.cdg", "graficos")});
  auto p = zip_karaoke_leer(zip, k.cache);
  ASSERT_TRUE(p);
  fs::path carpeta = k.karaoke_de(zip);
  EXPECT_EQ(carpeta.parent_path(), k.cache / "karaoke");
  EXPECT_EQ(carpeta.filename().string().size(), 16u);

  // The whole record is compared, so fields not set here must keep their defaults. The size, 6, is
  // that of "sonido" alone; the 8 bytes of "graficos" are not added.
  Pista esperada;
  esperada.ruta = (carpeta / "tema.mp3").string();
  esperada.id = "l:" + esperada.ruta;
  esperada.titulo = "tema";
  esperada.artista = "Exitos";
  esperada.duracion = 0;
  esperada.tipo = "audio";
  esperada.origen = "local";
  esperada.cdg = (carpeta / "tema.cdg").string();
  esperada.tamano = 6;
  esperada.karaoke = true;
  esperada.categoria = "Exitos";
  EXPECT_EQ(*p, esperada);
  EXPECT_EQ(pruebas::archivo_leer(carpeta / "tema.mp3"), "sonido");
  EXPECT_EQ(pruebas::archivo_leer(carpeta / "tema.cdg"), "graficos");
  EXPECT_EQ(nombres_en(carpeta), (std::vector<std::string>{"tema.cdg", "tema.mp3"}));
}

TEST(ZipKaraoke, SinParejaNoHayPista) {
  struct Caso {
    const char* que;
    std::vector<EntradaCruda> entradas;
  };
  // The last two rows hold names that look like a match but are not: "cdg" and "mp3" have no dot,
  // and ".mp3" has nothing before it.
  const Caso casos[] = {
      {"only audio", {e("tema.mp3")}},
      {"only graphics", {e("tema.cdg")}},
      {"empty archive", {}},
      {"graphics and a text", {e("tema.cdg"), e("letra.txt"), e("cdg")}},
      {"media name without extension", {e("tema.cdg"), e("mp3"), e(".mp3")}},
  };
  for (const auto& c : casos) {
    Karaoke k;
    EXPECT_FALSE(zip_karaoke_leer(k.zip(c.entradas), k.cache)) << c.que;
    // Without a pair not even the parent folder appears, so the pairing has to be settled before
    // anything is written.
    EXPECT_FALSE(fs::exists(k.cache / "karaoke")) << c.que;
  }
  Karaoke k;
  // A file that is no zip and a path that does not exist both give an empty result, not an
  // exception.
  pruebas::archivo_escribir(k.carpeta / "falso.zip", "esto no es un zip");
  EXPECT_FALSE(zip_karaoke_leer(k.carpeta / "falso.zip", k.cache));
  EXPECT_FALSE(zip_karaoke_leer(k.carpeta / "no-existe.zip", k.cache));
}

TEST(ZipKaraoke, GanaLaPrimeraEntradaDeCadaClase) {
  Karaoke k;
  // Archive order decides for each class separately. a.mp3 comes before c.mp4 and b.cdg before
  // a.cdg, so the pair is a.mp3 with b.cdg, although a.cdg shares the media's name.
  auto zip = k.zip({e("b.cdg"), e("a.mp3"), e("c.mp4"), e("a.cdg")});
  auto p = zip_karaoke_leer(zip, k.cache);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ruta, (k.karaoke_de(zip) / "a.mp3").string());
  EXPECT_EQ(p->cdg, (k.karaoke_de(zip) / "b.cdg").string());
  EXPECT_EQ(nombres_en(k.karaoke_de(zip)), (std::vector<std::string>{"a.mp3", "b.cdg"}));
}

TEST(ZipKaraoke, VideoEnSubcarpetaDelArchivo) {
  Karaoke k;
  // Extensions match in upper case too, the two halves may sit in different inner folders, and
  // those folders are dropped on unpacking while the file names keep their case.
  auto zip = k.zip({e("Disco/Pista 01.MP4"), e("Graficos/Tema.CDG")});
  auto p = zip_karaoke_leer(zip, k.cache);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->tipo, "video");
  EXPECT_EQ(p->ruta, (k.karaoke_de(zip) / "Pista 01.MP4").string());
  EXPECT_EQ(p->cdg, (k.karaoke_de(zip) / "Tema.CDG").string());
  EXPECT_EQ(p->titulo, "Pista 01");
}

TEST(ZipKaraoke, EntradasQueNoAbrenSeSaltan) {
  Karaoke k;
  EntradaCruda cifrada = e("uno.mp3");
  // Bit 0 of a zip entry's flags marks it as encrypted.
  cifrada.banderas |= 1;
  EntradaCruda desconocida = e("cero.cdg");
  desconocida.metodo = 6;
  // The two unusable entries go first in their class, so taking the first match without checking
  // that it can be opened would choose them.
  auto zip = k.zip({cifrada, desconocida, e("dos.mp3"), e("uno.cdg")});
  auto p = zip_karaoke_leer(zip, k.cache);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ruta, (k.karaoke_de(zip) / "dos.mp3").string());
  EXPECT_EQ(p->cdg, (k.karaoke_de(zip) / "uno.cdg").string());
}

TEST(ZipKaraoke, TituloYArtista) {
  struct Caso {
    const char* archivo;
    std::string titulo_tag, artista_tag;
    const char* titulo;
    const char* artista;
  };
  // Underscores become spaces and the karaoke mark is dropped, but " - " is not split into artist
  // and title. A name that is only the mark leaves an empty title, and a tag of blanks counts as
  // missing.
  const Caso casos[] = {
      {"Artista_-_Tema_(Karaoke).mp3", "", "", "Artista - Tema", "Exitos"},
      {"karaoke.mp3", "", "", "", "Exitos"},
      {"tema_(karaoke).mp3", "Mi Tema", "Los Tigres", "Mi Tema", "Los Tigres"},
      {"tema_(karaoke).mp3", "   ", "   ", "tema", "Exitos"},
      {"tema.mp3", "  Con espacios ", "", "Con espacios", "Exitos"},
  };
  for (const auto& c : casos) {
    Karaoke k;
    // Rows without tags use plain text as the media content, so a failed tag read must still give
    // a track.
    std::string mp3 = c.titulo_tag.empty() && c.artista_tag.empty()
                          ? std::string("sin etiquetas")
                          : mp3_con_etiquetas(k.dir.ruta(), c.titulo_tag, c.artista_tag, "Un album");
    auto p = zip_karaoke_leer(k.zip({e(c.archivo, mp3), e("x.cdg")}), k.cache);
    ASSERT_TRUE(p) << c.archivo;
    EXPECT_EQ(p->titulo, c.titulo) << c.archivo << " / " << c.titulo_tag;
    EXPECT_EQ(p->artista, c.artista) << c.archivo << " / " << c.artista_tag;
    // The tags give the title and artist only.
    EXPECT_EQ(p->album, "");
    EXPECT_EQ(p->genero, "");
    // Stays 0 even for the rows with a real 0.3 second tone: the length is not measured here.
    EXPECT_EQ(p->duracion, 0.0);
    EXPECT_EQ(p->tamano, mp3.size());
  }

  // A video type the tag reader does not know: the cleaned name and the category.
  Karaoke k;
  // The mark is also removed without parentheses and in capitals.
  auto p = zip_karaoke_leer(k.zip({e("Cancion_KARAOKE.mkv"), e("x.cdg")}), k.cache);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->titulo, "Cancion");
  EXPECT_EQ(p->artista, "Exitos");
  EXPECT_EQ(p->tipo, "video");
}

TEST(ZipKaraoke, SegundaLecturaReutilizaYUnCambioDaOtraCarpeta) {
  Karaoke k;
  auto zip = k.zip({e("tema.mp3", "sonido"), e("tema.cdg", "graficos")});
  auto primera = zip_karaoke_leer(zip, k.cache);
  ASSERT_TRUE(primera);
  fs::path carpeta = k.karaoke_de(zip);

  // Mark the extracted file (same size): a second read must take it as it is.
  pruebas::archivo_escribir(carpeta / "tema.mp3", "marcad");
  auto segunda = zip_karaoke_leer(zip, k.cache);
  ASSERT_TRUE(segunda);
  EXPECT_EQ(segunda->ruta, primera->ruta);
  EXPECT_EQ(segunda->cdg, primera->cdg);
  // Finding "sonido" here would mean the entry had been unpacked again over the marked file.
  EXPECT_EQ(pruebas::archivo_leer(carpeta / "tema.mp3"), "marcad");
  EXPECT_EQ(nombres_en(carpeta), (std::vector<std::string>{"tema.cdg", "tema.mp3"}));

  // A touched archive gets a new folder; the old one stays.
  fs::last_write_time(zip, fs::last_write_time(zip) + std::chrono::seconds(10));
  // Only the modification time moved, the bytes are the same, so the time must be part of the
  // fingerprint.
  auto tercera = zip_karaoke_leer(zip, k.cache);
  ASSERT_TRUE(tercera);
  fs::path nueva = k.karaoke_de(zip);
  EXPECT_NE(nueva, carpeta);
  EXPECT_EQ(tercera->ruta, (nueva / "tema.mp3").string());
  EXPECT_EQ(pruebas::archivo_leer(nueva / "tema.mp3"), "sonido");
  EXPECT_EQ(pruebas::archivo_leer(carpeta / "tema.mp3"), "marcad");
}

TEST(ZipKaraoke, GraficosMalosNoDanPistaYElMedioQueda) {
  Karaoke k;
  EntradaCruda cdg = e("tema.cdg");
  // Flipping bits of the recorded checksum always gives a different value, so the graphics fail
  // verification although their data is intact.
  cdg.crc ^= 0xFFFF;
  auto zip = k.zip({e("tema.mp3", "sonido"), cdg});
  EXPECT_FALSE(zip_karaoke_leer(zip, k.cache));
  // The media was already unpacked when the graphics failed and is kept; no partial tema.cdg may
  // remain beside it.
  EXPECT_EQ(nombres_en(k.karaoke_de(zip)), std::vector<std::string>{"tema.mp3"});
}

TEST(ZipKaraoke, CategoriaYPortadaDeLaCarpetaDelArchivo) {
  Karaoke k;
  auto zip = k.zip({e("tema.mp3"), e("tema.cdg")});
  auto sin = zip_karaoke_leer(zip, k.cache);
  ASSERT_TRUE(sin);
  EXPECT_FALSE(sin->portada);

  pruebas::archivo_escribir(k.carpeta / "cover.jpg", std::string(1000, '\xFF'));
  // The archive is unchanged since the first read, so the cover has to be looked for on every read
  // and not only when unpacking.
  auto con = zip_karaoke_leer(zip, k.cache);
  ASSERT_TRUE(con);
  ASSERT_TRUE(con->portada);
  EXPECT_EQ(fs::path(*con->portada).parent_path(), k.cache / "caratulas");
  EXPECT_EQ(pruebas::archivo_leer(*con->portada), std::string(1000, '\xFF'));

  // An archive right in the music folder takes that folder's name.
  fs::path arriba = k.dir / "musica" / "suelto.zip";
  // Written by hand because the fixture's zip() places archives in carpeta only.
  pruebas::archivo_escribir(arriba, pruebas::zip_construir({e("a.mp3"), e("a.cdg")}));
  auto p = zip_karaoke_leer(arriba, k.cache);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->categoria, "musica");
  EXPECT_EQ(p->artista, "musica");
}

}  // namespace
}  // namespace rk::catalogo
