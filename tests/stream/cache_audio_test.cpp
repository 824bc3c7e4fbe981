// The audio cache's names, presence, partial files and eviction.
#include "stream/cache_audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "comun/descriptor.h"
#include "comun/hashes.h"
#include "support/archivos_prueba.h"

namespace rk::stream {
namespace {

namespace fs = std::filesystem;
using pruebas::archivo_escribir;
using pruebas::archivo_leer;

// Gives each test a folder of its own under a random name, so tests running at once never see each
// other's entries. Entries are made with a chosen size and time, because eviction depends on
// nothing else about them than name, size, age and pin.
class CacheAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    carpeta_ = fs::temp_directory_path() / ("rk-cache-audio-" + comun::id_aleatorio_hex(16));
    fs::create_directories(carpeta_);
  }
  // One test takes write permission from the folder, and nothing inside could be removed without
  // it, so it is given back first. The error_code overloads keep a failed clean-up from throwing
  // out of the teardown.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(carpeta_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(carpeta_, ec);
  }

  // A file of `tamano` bytes that takes no disk (a hole), modified at `segundos`.
  fs::path entrada(const std::string& nombre, std::uint64_t tamano, long segundos) const {
    fs::path p = carpeta_ / nombre;
    comun::Descriptor fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    EXPECT_TRUE(fd);
    EXPECT_EQ(::ftruncate(fd.fd(), static_cast<off_t>(tamano)), 0);
    // The first element is the access time and the second the modification time. Both are set, so
    // a test can tell which of the two a later call changed.
    const timespec t[2] = {{segundos, 0}, {segundos, 0}};
    EXPECT_EQ(::futimens(fd.fd(), t), 0);
    return p;
  }
  // Directory iteration has no fixed order; sorting lets a test compare the result with a literal
  // list.
  std::vector<std::string> nombres() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta_)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
  }

  fs::path carpeta_;
};

TEST_F(CacheAudio, LaClaveIgnoraLaMarcaDeDescarga) {
  const std::string h = comun::sha256_hex("/player/media?id=7");
  EXPECT_EQ(cache_audio_clave("/player/media?id=7"), h);
  EXPECT_EQ(cache_audio_clave("/player/media?id=7&dl=1"), h);
  // Only a whole "dl=1" member goes: "&dl=10" and "&dl=1x" name other files on the server.
  const std::pair<const char*, const char*> casos[] = {
      {"/player/media?id=7&dl=1&dl=1", "/player/media?id=7"},
      {"/player/media?id=7&dl=1&x=2", "/player/media?id=7&x=2"},
      {"/player/media?id=7&dl=10", "/player/media?id=7&dl=10"},
      {"/player/media?id=7&dl=1x", "/player/media?id=7&dl=1x"},
      {"/player/media?id=7&dl=1&dl=10", "/player/media?id=7&dl=10"},
      {"/player/media?id=7&d&dl=1l=1", "/player/media?id=7&d&dl=1l=1"},
  };
  // The last case guards against cutting text out blindly: removing "&dl=1" from the middle of
  // "&d&dl=1l=1" would join the rest into a new "&dl=1". The member there is "dl=1l=1", not a
  // whole "dl=1", so the path stays as it is.
  for (const auto& [ruta, limpia] : casos) {
    EXPECT_EQ(cache_audio_ruta_limpia(ruta), limpia) << ruta;
    EXPECT_EQ(cache_audio_clave(ruta), comun::sha256_hex(limpia)) << ruta;
  }
  EXPECT_NE(cache_audio_clave("/player/media?id=7&dl=10"), h) << "its own entry";
  EXPECT_NE(cache_audio_clave("/player/media?id=8"), h);
  const auto rutas = cache_audio_rutas(carpeta_, "/player/media?id=7&dl=1");
  EXPECT_EQ(rutas.audio, carpeta_ / (h + ".audio"));
  EXPECT_EQ(rutas.tipo, carpeta_ / (h + ".tipo"));
  EXPECT_EQ(cache_audio_hermano(rutas.audio, "fija"), carpeta_ / (h + ".fija"));
}

TEST_F(CacheAudio, PresenteSoloConBytes) {
  const std::string ruta = "/player/media?id=1";
  const auto rutas = cache_audio_rutas(carpeta_, ruta);
  EXPECT_FALSE(medio_guardado_existe(carpeta_, ruta));
  entrada(rutas.audio.filename(), 0, 1);
  EXPECT_FALSE(medio_guardado_existe(carpeta_, ruta)) << "an empty file is fetched again";
  entrada(rutas.audio.filename(), 10, 1);
  EXPECT_TRUE(medio_guardado_existe(carpeta_, ruta));
}

// A link planted under an entry's name is no entry, whatever it points at: not present, and a
// hit never touches what it points at.
TEST_F(CacheAudio, UnEnlaceNoEsUnaEntrada) {
  const std::string ruta = "/player/media?id=1";
  const auto rutas = cache_audio_rutas(carpeta_, ruta);
  const fs::path fuera = entrada("fuera.bin", 4096, 1000);
  fs::create_symlink(fuera, rutas.audio);
  EXPECT_FALSE(medio_guardado_existe(carpeta_, ruta));
  EXPECT_EQ(medio_guardado_tamano(rutas.audio), std::nullopt);
  // The target was stamped 1000 when made. Had the touch followed the link, the stat below, which
  // reads the target itself, would show the present time.
  cache_audio_tocar(rutas.audio);
  struct stat info;
  ASSERT_EQ(::stat(fuera.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1000);
}

// Surrounding blanks are trimmed, but a control character left inside, such as a line break, makes
// the whole value fall back to audio/mpeg. The check is made on reading: the last write, with a
// line break inside, succeeds and still reads back as audio/mpeg.
TEST_F(CacheAudio, TipoGuardadoSoloSiEsUnaLineaLimpia) {
  const fs::path tipo = carpeta_ / "x.tipo";
  EXPECT_EQ(cache_audio_tipo_leer(tipo), "audio/mpeg") << "missing";
  struct Caso {
    const char* contenido;
    const char* leido;
  } casos[] = {
      {"audio/ogg", "audio/ogg"},
      {"  audio/flac\n", "audio/flac"},
      {"", "audio/mpeg"},
      {"audio/ogg\r\nX-Otra: 1", "audio/mpeg"},
      {"audio/\x01ogg", "audio/mpeg"},
  };
  for (const auto& c : casos) {
    archivo_escribir(tipo, c.contenido);
    EXPECT_EQ(cache_audio_tipo_leer(tipo), c.leido) << c.contenido;
  }
  ASSERT_TRUE(cache_audio_tipo_escribir(tipo, "video/mp4"));
  EXPECT_EQ(cache_audio_tipo_leer(tipo), "video/mp4");
  ASSERT_TRUE(cache_audio_tipo_escribir(tipo, "audio/x\ny"));
  EXPECT_EQ(cache_audio_tipo_leer(tipo), "audio/mpeg");
}

TEST_F(CacheAudio, TocarSoloCambiaLaModificacion) {
  const fs::path p = entrada("a.audio", 5, 1000);
  cache_audio_tocar(p);
  struct stat info;
  ASSERT_EQ(::stat(p.c_str(), &info), 0);
  // The entry began at 1000, so a time this large can only come from the clock. The access time
  // must keep its old 1000.
  EXPECT_GT(info.st_mtim.tv_sec, 1'600'000'000);
  EXPECT_EQ(info.st_atim.tv_sec, 1000);
  EXPECT_EQ(info.st_size, 5);
}

TEST_F(CacheAudio, ElParcialSeConvierteEnLaEntradaOSeBorra) {
  const fs::path audio = carpeta_ / "abc.audio";
  {
    // The partial lives only inside this block. Leaving it without terminar runs the destructor,
    // which must take the file away, so the folder is empty right after.
    auto p = cache_audio_parcial_crear(audio);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->ruta().parent_path(), carpeta_);
    EXPECT_TRUE(std::regex_match(p->ruta().filename().string(), std::regex("abc\\.[0-9a-f]{24}\\.part")))
        << p->ruta();
    ASSERT_TRUE(p->escribir("hola"));
    EXPECT_TRUE(fs::exists(p->ruta()));
  }
  EXPECT_TRUE(nombres().empty()) << "dropped before it was whole";

  auto p = cache_audio_parcial_crear(audio);
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->escribir("hola "));
  ASSERT_TRUE(p->escribir("mundo"));
  EXPECT_EQ(p->escritos(), 10u);
  ASSERT_TRUE(p->terminar());
  EXPECT_EQ(nombres(), std::vector<std::string>{"abc.audio"});
  EXPECT_EQ(archivo_leer(audio), "hola mundo");
  // After terminar the partial owns no file, so abandoning it must do nothing; otherwise a
  // finished download would vanish along with the object that wrote it.
  p->abandonar();
  EXPECT_TRUE(fs::exists(audio)) << "a confirmed entry is no longer the partial's to remove";

  // Another transfer replaces the entry whole.
  auto q = cache_audio_parcial_crear(audio);
  ASSERT_TRUE(q);
  ASSERT_TRUE(q->escribir("otra"));
  ASSERT_TRUE(q->terminar());
  EXPECT_EQ(archivo_leer(audio), "otra");
}

TEST_F(CacheAudio, ElParcialGuardaCadaByteSeaCualSeaElTamanoDeLasPiezas) {
  std::string todo;
  // The pattern repeats every 251 bytes, which does not divide 65536, so a block of that size
  // lost, doubled or swapped shifts the bytes and shows up in the comparison.
  for (std::size_t i = 0; i < 700000; ++i) todo.push_back(static_cast<char>(i * 7 % 251));
  // The sizes fall just under, on and over 65536, and small pieces come before and after large
  // ones. They add up to 417,459 and 496,608 bytes, both within the 700,000 prepared, so no piece
  // is cut short and `desde` is the true total.
  for (std::vector<std::size_t> piezas : {std::vector<std::size_t>{1, 16384, 65535, 65536, 70000, 200000, 3},
                                          std::vector<std::size_t>{65536, 65536, 1, 65535, 300000}}) {
    auto p = cache_audio_parcial_crear(carpeta_ / "t.audio");
    ASSERT_TRUE(p);
    std::size_t desde = 0;
    for (auto n : piezas) {
      ASSERT_TRUE(p->escribir(std::string_view(todo).substr(desde, n)));
      desde += n;
    }
    EXPECT_EQ(p->escritos(), desde);
    ASSERT_TRUE(p->terminar());
    // Compared inside EXPECT_TRUE so that a failure does not print hundreds of thousands of bytes.
    EXPECT_TRUE(archivo_leer(carpeta_ / "t.audio") == todo.substr(0, desde));
  }
}

TEST_F(CacheAudio, ElParcialNuncaSigueUnEnlaceNiPisaOtro) {
  // Every name it draws is new: a planted link or file under one would make it fail, never
  // write through. Two at once get two files.
  auto a = cache_audio_parcial_crear(carpeta_ / "abc.audio");
  auto b = cache_audio_parcial_crear(carpeta_ / "abc.audio");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->ruta(), b->ruta());
  EXPECT_EQ(nombres().size(), 2u);
  // Creating a file needs write permission on its folder, so without it the call must return an
  // error rather than a partial.
  fs::permissions(carpeta_, fs::perms::owner_write, fs::perm_options::remove);
  if (::access(carpeta_.c_str(), W_OK) != 0) {  // root writes anyway
    auto c = cache_audio_parcial_crear(carpeta_ / "abc.audio");
    EXPECT_FALSE(c);
  }
}

// Entries go oldest first until the total is within the limit. In the case of three
// 900,000,000-byte files the total falls from 2,700,000,000 to 1,800,000,000 and then 900,000,000,
// so only c is left. A pinned file is outside both the sum and the removal, whatever its size or
// age.
TEST_F(CacheAudio, RecortarQuitaLosMasViejosNoFijadosHastaElLimite) {
  struct Entrada {
    const char* nombre;
    std::uint64_t tamano;
    long segundos;
    bool fija = false;
    bool carpeta = false;  // an .audio that cannot be removed
  };
  struct Caso {
    const char* nombre;
    std::vector<Entrada> entradas;
    std::uint64_t limite;
    std::vector<std::string> quedan;  // .audio names left
  } casos[] = {
      {"bajo el límite no se toca",
       {{"a.audio", 600'000'000, 10}, {"b.audio", 500'000'000, 20}, {"c.audio", 400'000'000, 30}},
       kLimiteCacheAudio,
       {"a.audio", "b.audio", "c.audio"}},
      {"sólo el más viejo: 1,550,000,000 baja a 950,000,000",
       {{"b.audio", 500'000'000, 20}, {"a.audio", 600'000'000, 10}, {"c.audio", 450'000'000, 30}},
       kLimiteCacheAudio,
       {"b.audio", "c.audio"}},
      {"varios hasta quedar debajo",
       {{"a.audio", 900'000'000, 10}, {"b.audio", 900'000'000, 20}, {"c.audio", 900'000'000, 30}},
       kLimiteCacheAudio,
       {"c.audio"}},
      {"una fijada ni cuenta ni se borra",
       {{"f.audio", 5'000'000'000, 1, true}, {"a.audio", 700'000'000, 10}, {"b.audio", 700'000'000, 20}},
       kLimiteCacheAudio,
       {"a.audio", "b.audio", "f.audio"}},
      // Limit 0 here stands for the folder's own size + 8,999: only if d still counts after
      // its failed removal must a go too.
      {"la que no se puede borrar sigue sumando",
       {{"d.audio", 0, 5, false, true}, {"a.audio", 6000, 10}, {"b.audio", 3000, 20}},
       0,
       {"b.audio", "d.audio"}},
      {"otras extensiones no cuentan",
       {{"a.audio", 10, 10}, {"x.part", 1'000'000'000'000, 1}, {".audio", 1'000'000'000'000, 1},
        {"z.AUDIO", 1'000'000'000'000, 1}, {"a.tipo", 1'000'000'000'000, 1}},
       100,
       {"a.audio"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // All cases use the same folder. remove_all is needed because one case leaves a directory with
    // contents.
    for (const auto& e : fs::directory_iterator(carpeta_)) fs::remove_all(e.path());
    for (const auto& e : c.entradas) {
      if (e.carpeta) {
        // The inner folder keeps d.audio from being empty, so a plain remove fails on it. The time
        // is set afterwards, since creating "dentro" changes the modification time of its parent.
        fs::create_directories(carpeta_ / e.nombre / "dentro");
        const timespec t[2] = {{e.segundos, 0}, {e.segundos, 0}};
        ::utimensat(AT_FDCWD, (carpeta_ / e.nombre).c_str(), t, 0);
      } else {
        entrada(e.nombre, e.tamano, e.segundos);
      }
      if (e.fija) entrada(cache_audio_hermano(carpeta_ / e.nombre, "fija").filename(), 0, 1);
      // A file named just ".audio" has no extension for fs::path, so it gets no type file. In the
      // last case the listed a.tipo comes after a.audio and replaces the 10-byte one written here.
      if (fs::path(e.nombre).extension() == ".audio" && fs::path(e.nombre).stem() != "")
        entrada(cache_audio_hermano(carpeta_ / e.nombre, "tipo").filename(), 10, 1);
    }
    std::uint64_t limite = c.limite;
    if (limite == 0) {
      struct stat info;
      ASSERT_EQ(::lstat((carpeta_ / "d.audio").c_str(), &info), 0);
      // With S for the size of d.audio, the total is S + 9000, one byte over. d is oldest but
      // stays, so a must go, leaving S + 3000. Were d dropped from the sum after its failed
      // removal, 9000 would already fit and a would wrongly survive.
      limite = static_cast<std::uint64_t>(info.st_size) + 8999;
    }
    cache_audio_recortar(carpeta_, limite);
    std::vector<std::string> quedan;
    // The length test leaves out the file called just ".audio", which is six characters long and
    // no entry.
    for (const auto& n : nombres())
      if (n.size() > 6 && n.ends_with(".audio")) quedan.push_back(n);
    EXPECT_EQ(quedan, c.quedan);
    // Evicting an entry must take its type file too; each one left is matched to its .audio by
    // swapping the five characters of ".tipo".
    for (const auto& n : nombres()) {
      if (n.ends_with(".tipo")) {
        EXPECT_TRUE(fs::exists(carpeta_ / (n.substr(0, n.size() - 5) + ".audio"))) << n << " outlived its entry";
      }
    }
  }
}

TEST_F(CacheAudio, SinCarpetaNoHayCache) {
  // The process's folder is fixed at start-up only; this test process never sets it.
  EXPECT_FALSE(cache_audio_rutas("/player/media?id=1"));
  EXPECT_FALSE(medio_guardado_existe("/player/media?id=1"));
  cache_audio_recortar();  // nothing to do, nothing to fail
}

}  // namespace
}  // namespace rk::stream
