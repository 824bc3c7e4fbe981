/*
 * Checks how chosen images are copied into a folder kept by the program. The tests write source
 * files in a temporary folder, pass their paths to imagenes_importar and compare the returned
 * records with the bytes and names found on disk. A copy takes its name from a hash of its content
 * and its extension from the leading bytes, so the chosen file's own name only supplies the title.
 * Refusals are checked to leave nothing behind, and the last test goes through the two commands
 * that wrap the import.
 */
#include "app/importar_imagenes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "comun/error_sistema.h"
#include "comun/hashes.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using pruebas::archivo_escribir;
using pruebas::archivo_leer;

// Just the eight signature bytes: the type is judged by how a file begins, so this passes for a
// whole PNG. One byte less, as in png_corto, is refused.
const std::string kPng("\x89PNG\r\n\x1a\n", 8);
const std::string kJpeg("\xFF\xD8\xFF");
// Twelve bytes: RIFF, four bytes that may hold anything, then WEBP. The cases cut it to eleven or
// change the last word to show that both marks are needed.
const std::string kWebp = "RIFF1234WEBP";

class ImportarImagenes : public ::testing::Test {
 protected:
  // Sources go under "elegidas", apart from "config", so writing them never creates the folder
  // whose absence is checked after a refusal.
  fs::path origen(const std::string& nombre, const std::string& contenido) {
    fs::path r = t_ / "elegidas" / nombre;
    archivo_escribir(r, contenido);
    return r;
  }
  // With an error code the iterator of a missing folder is simply at its end, so a folder that was
  // never made gives an empty set and not an exception.
  std::set<std::string> en_carpeta() const {
    std::set<std::string> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(carpeta_, ec)) r.insert(e.path().filename().string());
    return r;
  }

  pruebas::CarpetaTemporal t_{"rk-importar"};
  // Must stay below t_, which it is built from: members are initialised in the order they are
  // declared. Neither level is created here, so a test can see whether the import made them.
  fs::path carpeta_ = t_ / "config" / "publicidad";
};

TEST_F(ImportarImagenes, ComprobacionesAntesDeEscribirNada) {
  struct Caso {
    const char* nombre;
    // A function and not a ready list, because the files must be written after the loop has wiped
    // the temporary folder for this case.
    std::function<std::vector<std::string>()> rutas;
    std::string esperado;  // error text, or the stored extension of the last path
  };
  auto una = [&](std::function<fs::path()> f) { return [f] { return std::vector<std::string>{f().string()}; }; };
  // The same path n times, to stand on both sides of the count limit: 31 are refused, while 30
  // equal ones pass and give 30 records.
  auto repetida = [&](std::size_t n) {
    return [this, n] { return std::vector<std::string>(n, origen("a.png", kPng).string()); };
  };
  // Growing the file with resize_file fills it with zeros after the signature, so it stays a PNG
  // by its first bytes and only its size decides: the maximum passes, one byte more does not.
  auto dispersa = [&](std::uint64_t tam) {
    return una([this, tam] {
      fs::path r = origen("grande.png", kPng);
      fs::resize_file(r, tam);
      return r;
    });
  };
  Caso casos[] = {
      {"31_rutas", repetida(31), kTextoDemasiadasImagenes},
      {"30_rutas", repetida(30), "png"},
      {"12MiB_mas_1", dispersa(kImagenBytesMaximo + 1), kTextoImagenPesada},
      {"12MiB_justos", dispersa(kImagenBytesMaximo), "png"},
      {"enlace_a_imagen", una([&] {
         // Links are followed and the target's bytes decide: enlace.png leads to JPEG content and
         // is stored as jpg.
         fs::create_symlink(origen("real.jpg", kJpeg), t_ / "enlace.png");
         return t_ / "enlace.png";
       }),
       "jpg"},
      {"enlace_roto", una([&] {
         fs::create_symlink(t_ / "no-hay", t_ / "roto.png");
         return t_ / "roto.png";
       }),
       kTextoImagenIlegible},
      {"enlace_a_carpeta", una([&] {
         // A folder, reached directly or through a link, and a pipe are refused with the same text
         // as an image over the size limit.
         fs::create_directories(t_ / "dentro");
         fs::create_symlink(t_ / "dentro", t_ / "dir.png");
         return t_ / "dir.png";
       }),
       kTextoImagenPesada},
      {"carpeta_x.png", una([&] {
         fs::create_directories(t_ / "x.png");
         return t_ / "x.png";
       }),
       kTextoImagenPesada},
      {"tuberia", una([&] {
         ::mkfifo((t_ / "tubo.png").c_str(), 0600);
         // Opening a pipe that has no writer blocks by default, so an import that simply opened it
         // to read would hang here and never answer.
         return t_ / "tubo.png";
       }),
       kTextoImagenPesada},
      {"texto_llamado_.png", una([&] { return origen(".png", "hola, no soy imagen\n"); }), kTextoImagenTipo},
      {"no_existe", una([&] { return t_ / "falta.png"; }), kTextoImagenIlegible},
      {"vacio", [] { return std::vector<std::string>{""}; }, kTextoImagenIlegible},
      {"nul_en_la_ruta",
       [&] { return std::vector<std::string>{origen("a", kPng).string() + std::string("\0.png", 5)}; },
       kTextoImagenIlegible},
      {"png_llamado_jpeg", una([&] { return origen("foto.jpeg", kPng + "resto"); }), "png"},
      {"png_corto", una([&] { return origen("p.png", kPng.substr(0, 7)); }), kTextoImagenTipo},
      {"jpeg_3_bytes", una([&] { return origen("j", kJpeg); }), "jpg"},
      {"jpeg_2_bytes", una([&] { return origen("j", kJpeg.substr(0, 2)); }), kTextoImagenTipo},
      {"gif87a", una([&] { return origen("g", "GIF87a"); }), "gif"},
      {"gif89a_6_bytes", una([&] { return origen("g", "GIF89a"); }), "gif"},
      {"gif_5_bytes", una([&] { return origen("g", "GIF89"); }), kTextoImagenTipo},
      {"gif88a", una([&] { return origen("g", "GIF88a......"); }), kTextoImagenTipo},
      {"webp_12_bytes", una([&] { return origen("w", kWebp); }), "webp"},
      {"riff_11_bytes", una([&] { return origen("w", kWebp.substr(0, 11)); }), kTextoImagenTipo},
      {"riff_sin_webp", una([&] { return origen("w", "RIFF1234WAVEfmt "); }), kTextoImagenTipo},
      {"tercera_mala", [&] {
         // The first two are good images, yet nothing may be stored: the whole list is checked
         // before the first copy is written.
         return std::vector<std::string>{origen("1.png", kPng).string(), origen("2.jpg", kJpeg).string(),
                                         origen("3.png", "texto").string()};
       },
       kTextoImagenTipo},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::error_code ec;
    // Also removes the "config" folder left by the previous case; otherwise the check that a
    // refusal creates nothing would fail after any success.
    fs::remove_all(t_.ruta(), ec);
    fs::create_directories(t_.ruta());
    auto rutas = c.rutas();
    auto r = imagenes_importar(carpeta_, rutas);
    // The error texts contain a space and the extensions do not, which is how one field serves
    // both outcomes.
    if (c.esperado.find(' ') != std::string::npos) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.esperado);
      EXPECT_FALSE(fs::exists(carpeta_.parent_path())) << "nothing may be made when a check fails";
    } else {
      ASSERT_TRUE(r.ok()) << r.error();
      ASSERT_EQ(r->size(), rutas.size());
      const auto& ultimo = r->back();
      EXPECT_EQ(fs::path(ultimo.ruta).extension(), "." + c.esperado);
      EXPECT_EQ(archivo_leer(ultimo.ruta), archivo_leer(rutas.back()));
    }
  }
}

TEST_F(ImportarImagenes, NombrePorContenidoYRegistro) {
  auto jpeg = origen("Promo.2024.png", kJpeg);
  auto r = imagenes_importar(carpeta_, {jpeg.string()});
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 1u);
  // The id is the hash of the three JPEG bytes and also the stem of the stored name. The extension
  // is jpg although the source says png, and the title loses only its last extension.
  comun::Publicidad esperado{"d26c8438d57062cb", (carpeta_ / "d26c8438d57062cb.jpg").string(), "Promo.2024", "", true};
  EXPECT_EQ((*r)[0], esperado);
  EXPECT_EQ(archivo_leer(carpeta_ / "d26c8438d57062cb.jpg"), kJpeg);
  struct stat st {};
  ASSERT_EQ(::stat((carpeta_ / "d26c8438d57062cb.jpg").c_str(), &st), 0);
  // The copy must have the mode of any newly created file, for example 0644 under a umask of 022.
  // The umask can only be read by setting it, so the lambda sets 0 and puts the old value straight
  // back.
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
}

TEST_F(ImportarImagenes, Titulos) {
  struct {
    const char* ruta;
    const char* titulo;
  } casos[] = {
      {"/x/Promo.2024.png", "Promo.2024"}, {"/x/.png", ".png"},   {"/x/banner", "banner"},
      {"/x/foto.", "foto"},                {"/x/..png", "."},     {"/x/a\xFF" "b.gif", "a\xEF\xBF\xBD" "b"},
  };
  // Only the last extension goes, and a name that is nothing but a dot and letters has none to
  // lose. The byte FF is not valid UTF-8 and becomes the replacement character; its literal is
  // split so that the b after it is not read as another hex digit.
  for (const auto& c : casos) EXPECT_EQ(imagen_titulo(c.ruta), c.titulo) << c.ruta;
}

TEST_F(ImportarImagenes, ReusaLaCopiaSinReescribirla) {
  auto a = origen("a.png", kPng + "uno");
  auto b = origen("otra copia.png", kPng + "uno");
  auto primera = imagenes_importar(carpeta_, {a.string()});
  ASSERT_TRUE(primera.ok()) << primera.error();
  fs::path guardada = primera->front().ruta;
  struct stat antes {};
  ASSERT_EQ(::stat(guardada.c_str(), &antes), 0);

  // Both files hold the same bytes, so they share one stored copy, but each record keeps the title
  // of its own source.
  auto segunda = imagenes_importar(carpeta_, {a.string(), b.string()});
  ASSERT_TRUE(segunda.ok()) << segunda.error();
  ASSERT_EQ(segunda->size(), 2u);
  EXPECT_EQ((*segunda)[0].id, primera->front().id);
  EXPECT_EQ((*segunda)[0].ruta, primera->front().ruta);
  EXPECT_EQ((*segunda)[1].ruta, primera->front().ruta);
  EXPECT_EQ((*segunda)[1].titulo, "otra copia");
  struct stat despues {};
  ASSERT_EQ(::stat(guardada.c_str(), &despues), 0);
  // Writing a new file and renaming it over the old one would change the inode even with equal
  // bytes.
  EXPECT_EQ(despues.st_ino, antes.st_ino) << "the stored copy must not be rewritten";
  EXPECT_EQ(en_carpeta(), std::set<std::string>{guardada.filename().string()});
}

TEST_F(ImportarImagenes, ContenidoAjenoBajoElNombreSeReemplaza) {
  auto a = origen("a.png", kPng + "bueno");
  // The name the import will choose, worked out beforehand so that other content can be planted
  // under it.
  const std::string nombre = comun::siphash13_bytes_hex(kPng + "bueno") + ".png";
  // A damaged copy, and a link someone left at the name: both are replaced, never written through.
  archivo_escribir(carpeta_ / nombre, kPng + "roto");
  ASSERT_TRUE(imagenes_importar(carpeta_, {a.string()}).ok());
  EXPECT_EQ(archivo_leer(carpeta_ / nombre), kPng + "bueno");

  auto ajeno = origen("ajeno", "no tocar");
  fs::remove(carpeta_ / nombre);
  // The link leads to a file outside the folder. Writing through it would change that file, so the
  // link itself has to be replaced.
  fs::create_symlink(ajeno, carpeta_ / nombre);
  ASSERT_TRUE(imagenes_importar(carpeta_, {a.string()}).ok());
  EXPECT_FALSE(fs::is_symlink(carpeta_ / nombre));
  EXPECT_EQ(archivo_leer(carpeta_ / nombre), kPng + "bueno");
  EXPECT_EQ(archivo_leer(ajeno), "no tocar");
  EXPECT_EQ(en_carpeta(), std::set<std::string>{nombre});
}

TEST_F(ImportarImagenes, ListaVaciaCreaLaCarpeta) {
  // No paths is a success with no records, and the folder is still created.
  auto r = imagenes_importar(carpeta_, {});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->empty());
  EXPECT_TRUE(fs::is_directory(carpeta_));
}

TEST_F(ImportarImagenes, CarpetaImposibleDaElErrorDelSistema) {
  // A plain file stands where the parent folder should be, so the folder cannot be made and the
  // system's own error text comes back.
  archivo_escribir(t_ / "config", "soy un archivo");
  auto r = imagenes_importar(carpeta_, {origen("a.png", kPng).string()});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), comun::error_sistema(ENOTDIR));
}

// The command bodies: folder beside ajustes.json, and each command's answer shape.
TEST_F(ImportarImagenes, Comandos) {
  EstadoApp estado;
  estado.ruta_ajustes = t_ / "config" / "ajustes.json";
  // A command answers at once or hands back a body to run later. This runs such a body on the
  // spot, so the checks treat both alike.
  auto correr = [](std::variant<Contestacion, CuerpoBloqueante> paso) {
    if (auto* listo = std::get_if<Contestacion>(&paso)) return *listo;
    return std::get<CuerpoBloqueante>(paso)();
  };

  auto jpeg = origen("Promo.jpg", kJpeg).string();
  auto r = correr(publicidad_importar(estado, {jpeg}));
  ASSERT_TRUE(r.es_ok()) << r.error;
  const std::string guardada = (t_ / "config" / "publicidad" / "d26c8438d57062cb.jpg").string();
  EXPECT_EQ(*r.valor, json::parse(R"([{"id":"d26c8438d57062cb","ruta":")" + guardada +
                                  R"(","titulo":"Promo","subtitulo":"","activo":true}])"));

  // Same bytes and so the same file name, but in "fondos", and the answer is the bare path instead
  // of a list of records.
  r = correr(fondo_importar(estado, jpeg));
  ASSERT_TRUE(r.es_ok()) << r.error;
  EXPECT_EQ(*r.valor, (t_ / "config" / "fondos" / "d26c8438d57062cb.jpg").string());

  r = correr(fondo_importar(estado, origen("nota.png", "texto").string()));
  EXPECT_EQ(r.error, kTextoImagenTipo);

  // Neither path gives a folder to work beside: the root is its own parent and the empty path has
  // an empty one.
  for (const char* sin_carpeta : {"/", ""}) {
    estado.ruta_ajustes = sin_carpeta;
    EXPECT_EQ(correr(publicidad_importar(estado, {jpeg})).error, kTextoSinCarpetaAjustes);
    EXPECT_EQ(correr(fondo_importar(estado, jpeg)).error, kTextoSinCarpetaAjustes);
  }
}

}  // namespace
}  // namespace rk::app
