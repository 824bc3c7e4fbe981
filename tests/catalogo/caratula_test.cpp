/*
 * Checks how cover images reach the cache, either from bytes embedded in a media file or from an
 * image lying in its folder. Both ways end in a file under "caratulas" whose name is the hash of a
 * source file's fingerprint plus an extension. The tests build real files in a temporary folder,
 * call the cover functions and inspect the returned path, the stored bytes and the file's
 * metadata. Several repeat a call after altering the source or the stored cover, to tell reuse
 * from rewriting.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <set>

#include "catalogo/caratulas.h"
#include "catalogo/huella.h"
#include "support/medios_archivos.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

namespace fs = std::filesystem;
using pruebas::archivo_escribir;
using pruebas::archivo_leer;
using pruebas::imagen_bytes;

// Lays out a media tree and a cache side by side in one temporary folder, and works out the
// expected cover names with the same fingerprint functions the catalogue offers.
class Caratulas : public ::testing::Test {
 protected:
  // Only a path: the tests do not create this folder, so the cover functions have to make it on
  // the first save.
  fs::path cache() const { return tmp_ / "cache"; }
  fs::path musica(const fs::path& p) const { return tmp_ / "musica" / p; }
  // Name of the cover that a source file maps to.
  std::string esperado(const fs::path& fuente, const std::string& ext) const {
    // The fingerprint is dereferenced unchecked, so the source must already exist. Ask for the
    // name after the last change to the source, because a new modification time gives another
    // name.
    return (cache() / "caratulas" / (huella_hash(*huella_archivo(fuente)) + "." + ext)).string();
  }
  std::set<std::string> archivos_de_caratulas() const {
    std::set<std::string> r;
    // Before the first cover is saved the folder may be missing, and directory_iterator would
    // throw on it.
    if (fs::exists(cache() / "caratulas")) {
      for (const auto& e : fs::directory_iterator(cache() / "caratulas")) r.insert(e.path().filename().string());
    }
    return r;
  }

  // GoogleTest builds a new fixture object for each test, so no cover or media file carries over
  // from one test to the next.
  pruebas::CarpetaTemporal tmp_;
};

TEST_F(Caratulas, ImagenDeEtiquetaUmbralYExtensionPorFirma) {
  const auto medio = musica("tema.mp3");
  archivo_escribir(medio, "audio");
  // One byte under the threshold: 255 is refused and leaves no file, while the cases below pass
  // with 256.
  EXPECT_EQ(caratula_incrustada_guardar(medio, imagen_bytes("\xFF\xD8\xFF", 255), cache()), std::nullopt);
  EXPECT_FALSE(fs::exists(cache() / "caratulas" / (huella_hash(*huella_archivo(medio)) + ".jpg")));

  const struct {
    std::string firma, ext;
  } casos[] = {{"\x89PNG", "png"}, {"GIF8", "gif"}, {"RIFF", "webp"}, {"BM", "jpg"}, {"\xFF\xD8\xFF", "jpg"}};
  // The extension comes from the leading bytes, not from the media file's name. "BM" has no
  // extension of its own here and is stored as jpg.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ext);
    // The signature length keeps the two jpg cases on separate media files: "BM" gives jpg-2.mp3
    // and the three-byte signature gives jpg-3.mp3.
    const auto otro = musica(c.ext + "-" + std::to_string(c.firma.size()) + ".mp3");
    archivo_escribir(otro, "audio");
    const std::string datos = imagen_bytes(c.firma, 256);
    const auto ruta = caratula_incrustada_guardar(otro, datos, cache());
    ASSERT_TRUE(ruta.has_value());
    EXPECT_EQ(*ruta, esperado(otro, c.ext));
    EXPECT_EQ(archivo_leer(*ruta), datos);
  }
}

TEST_F(Caratulas, ImagenDeEtiquetaSeReutilizaYCambiaConElArchivo) {
  const auto medio = musica("tema.mp3");
  archivo_escribir(medio, "audio");
  const timespec t0[2] = {{1700000000, 0}, {1700000000, 0}};
  // Pins the modification time, so that the step of 100 seconds further down is certain to be a
  // change.
  ASSERT_EQ(::utimensat(AT_FDCWD, medio.c_str(), t0, 0), 0);
  const std::string datos = imagen_bytes("\x89PNG", 1000);
  const auto primera = caratula_incrustada_guardar(medio, datos, cache());
  ASSERT_TRUE(primera);

  // A rescan finds the file and writes nothing: not even different data of that size replaces it.
  struct stat antes {};
  ASSERT_EQ(::stat(primera->c_str(), &antes), 0);
  EXPECT_EQ(caratula_incrustada_guardar(medio, imagen_bytes("\x89PNGotra", 1000), cache()), primera);
  struct stat despues {};
  ASSERT_EQ(::stat(primera->c_str(), &despues), 0);
  // A replacement renamed into place would bring a new inode, and a write in place would touch the
  // modification time.
  EXPECT_EQ(despues.st_ino, antes.st_ino);
  EXPECT_EQ(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
  EXPECT_EQ(archivo_leer(*primera), datos);

  // A short or empty file under the name (what a power cut may leave of a write) is written again.
  for (const std::string& cortado : {datos.substr(0, 300), std::string()}) {
    // The size gives these away: 300 and 0 bytes against the 1000 of the image in hand.
    archivo_escribir(*primera, cortado);
    EXPECT_EQ(caratula_incrustada_guardar(medio, datos, cache()), primera);
    EXPECT_EQ(archivo_leer(*primera), datos);
  }

  // A link planted under the name, to a file outside of the same size, is no cover of ours:
  // the cover is written in its place and the outside file is left as it was.
  const fs::path fuera = tmp_ / "fuera.png";
  const std::string ajeno = imagen_bytes("\x89PNGajena", 1000);
  archivo_escribir(fuera, ajeno);
  // The cover has to go first, as create_symlink fails when the name is taken.
  fs::remove(*primera);
  fs::create_symlink(fuera, *primera);
  EXPECT_EQ(caratula_incrustada_guardar(medio, datos, cache()), primera);
  EXPECT_FALSE(fs::is_symlink(*primera));
  EXPECT_EQ(archivo_leer(*primera), datos);
  EXPECT_EQ(archivo_leer(fuera), ajeno);

  // Touching the media file gives a new name; the old cover stays.
  const timespec t1[2] = {{1700000100, 0}, {1700000100, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, medio.c_str(), t1, 0), 0);
  const auto segunda = caratula_incrustada_guardar(medio, datos, cache());
  ASSERT_TRUE(segunda);
  EXPECT_NE(*segunda, *primera);
  EXPECT_TRUE(fs::exists(*primera));
  // The listing counts every entry in the folder, so a leftover temporary file would make it more
  // than the two covers.
  EXPECT_EQ(archivos_de_caratulas().size(), 2u);  // no temporary files left behind
}

TEST_F(Caratulas, SinHuellaOSinCarpetaNoHayCaratula) {
  // A missing media file has no fingerprint, and so no name to store the cover under.
  EXPECT_EQ(caratula_incrustada_guardar(musica("no-existe.mp3"), imagen_bytes("GIF8", 300), cache()), std::nullopt);
  const auto medio = musica("tema.mp3");
  archivo_escribir(medio, "audio");
  // A regular file stands where the cache folder should be, so no "caratulas" folder can be made
  // beneath it.
  archivo_escribir(tmp_ / "cache-archivo", "no es carpeta");
  EXPECT_EQ(caratula_incrustada_guardar(medio, imagen_bytes("GIF8", 300), tmp_ / "cache-archivo"), std::nullopt);
  // Gives the folder search an image to find, so that the empty result comes from the unusable
  // cache.
  archivo_escribir(musica("cover.jpg"), "img");
  EXPECT_EQ(caratula_carpeta_buscar(medio, tmp_ / "cache-archivo"), std::nullopt);
}

TEST_F(Caratulas, NombresFijosYOrdenDeLaCarpeta) {
  // Fixed names are tried first, in their own order, whatever else the folder holds. Only when
  // none matches does the listing decide, by byte order among the image extensions: "A.jpg" (0x41)
  // comes before "b.png" (0x62). Files such as y.bmp or one without extension are passed over.
  const struct {
    std::vector<std::string> imagenes;
    std::string elegida;  // empty: no cover
  } casos[] = {
      {{"cover.png", "cover.jpg"}, "cover.jpg"},
      {{"front.jpg", "folder.jpg"}, "folder.jpg"},
      {{"portada.jpg", "album.jpg", "Folder.jpg"}, "Folder.jpg"},
      {{"album.jpg", "front.jpg", "portada.jpg"}, "album.jpg"},
      {{"Cover.JPG"}, "Cover.JPG"},             // not a fixed name: found by the listing
      {{"b.png", "A.jpg"}, "A.jpg"},
      {{"a.jpg", "B.png"}, "B.png"},            // byte order: upper case first
      {{".oculta.webp", "z.gif"}, ".oculta.webp"},  // hidden names count here
      {{"x.JPEG", "notas.txt", "y.bmp"}, "x.JPEG"},
      {{"notas.txt", "y.bmp", "sin"}, ""},
      {{}, ""},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.elegida);
    // Each case gets its own folder, or images from earlier cases would compete for the choice.
    const fs::path carpeta = musica("caso" + std::to_string(n++));
    for (const auto& img : c.imagenes) archivo_escribir(carpeta / img, "imagen " + img);
    archivo_escribir(carpeta / "tema.mp3", "audio");
    const auto ruta = caratula_carpeta_buscar(carpeta / "tema.mp3", cache());
    if (c.elegida.empty()) {
      EXPECT_EQ(ruta, std::nullopt);
      // Must leave here: with no chosen name the extension is empty and substr(1) below would
      // throw.
      continue;
    }
    ASSERT_TRUE(ruta);
    // Drops the dot and lowers the case, as the stored name does: "x.JPEG" gives "jpeg". The cast
    // to unsigned char keeps tolower defined for negative chars.
    std::string ext = fs::path(c.elegida).extension().string().substr(1);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The name comes from the image's fingerprint, not from the track's as with embedded covers.
    // That is what lets tracks share a copy.
    EXPECT_EQ(*ruta, esperado(carpeta / c.elegida, ext));
    EXPECT_EQ(archivo_leer(*ruta), "imagen " + c.elegida);
  }
}

TEST_F(Caratulas, UnNombreFijoQueNoEsArchivoSeSalta) {
  const fs::path carpeta = musica("d");
  // A folder that bears the first fixed name; the search must go on to cover.png instead of
  // stopping at it.
  fs::create_directories(carpeta / "cover.jpg");
  archivo_escribir(carpeta / "cover.png", "png");
  archivo_escribir(carpeta / "tema.mp3", "audio");
  const auto ruta = caratula_carpeta_buscar(carpeta / "tema.mp3", cache());
  ASSERT_TRUE(ruta);
  EXPECT_EQ(*ruta, esperado(carpeta / "cover.png", "png"));
}

TEST_F(Caratulas, LimiteDeOchoMegas) {
  const fs::path carpeta = musica("grande");
  archivo_escribir(carpeta / "tema.mp3", "audio");
  archivo_escribir(carpeta / "justa.jpg", std::string(kCaratulaCarpetaMaximaBytes, 'j'));
  archivo_escribir(carpeta / "excede.jpg", std::string(kCaratulaCarpetaMaximaBytes + 1, 'e'));
  // Called directly, so the limit is tested apart from the choice of image: exactly the maximum
  // passes, one byte more does not.
  EXPECT_TRUE(caratula_copiar(carpeta / "justa.jpg", cache()));
  EXPECT_EQ(caratula_copiar(carpeta / "excede.jpg", cache()), std::nullopt);

  // The fixed name decides even when it is too large: no fallback to cover.png.
  archivo_escribir(carpeta / "cover.jpg", std::string(9 * 1000 * 1000, 'c'));
  archivo_escribir(carpeta / "cover.png", "pequena");
  EXPECT_EQ(caratula_carpeta_buscar(carpeta / "tema.mp3", cache()), std::nullopt);
}

TEST_F(Caratulas, DiezPistasCompartenUnaCopiaQueNoSeReescribe) {
  const fs::path carpeta = musica("album");
  archivo_escribir(carpeta / "folder.jpg", "la portada");
  ::chmod((carpeta / "folder.jpg").c_str(), 0640);
  // Equal paths collapse in the set, so ten tracks sharing one copy leave a single entry.
  std::set<std::string> rutas;
  for (int i = 0; i < 10; ++i) {
    const auto medio = carpeta / ("t" + std::to_string(i) + ".mp3");
    archivo_escribir(medio, "audio");
    const auto r = caratula_carpeta_buscar(medio, cache());
    ASSERT_TRUE(r);
    rutas.insert(*r);
  }
  ASSERT_EQ(rutas.size(), 1u);
  EXPECT_EQ(archivos_de_caratulas().size(), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(rutas.begin()->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the image's own permission bits

  // A rescan with the same cover in place rewrites nothing.
  const timespec viejo[2] = {{1000, 0}, {1000, 0}};
  // Sets the copy's time far in the past; any rewrite would move it to the present, so reading
  // 1000 back proves the file was left alone.
  ASSERT_EQ(::utimensat(AT_FDCWD, rutas.begin()->c_str(), viejo, 0), 0);
  EXPECT_EQ(caratula_carpeta_buscar(carpeta / "t0.mp3", cache()), *rutas.begin());
  ASSERT_EQ(::stat(rutas.begin()->c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000);

  // A short copy (what a power cut may leave) is copied again.
  archivo_escribir(*rutas.begin(), "la por");
  EXPECT_EQ(caratula_carpeta_buscar(carpeta / "t0.mp3", cache()), *rutas.begin());
  EXPECT_EQ(archivo_leer(*rutas.begin()), "la portada");
}

TEST_F(Caratulas, SinCarpetaPadreNoHayCaratula) {
  // Paths with no usable folder give an empty result rather than an exception.
  EXPECT_EQ(caratula_carpeta_buscar("/", cache()), std::nullopt);
  EXPECT_EQ(caratula_carpeta_buscar("", cache()), std::nullopt);
  EXPECT_EQ(caratula_carpeta_buscar(musica("no-existe/tema.mp3"), cache()), std::nullopt);
}

}  // namespace
}  // namespace rk::catalogo
