#include "catalogo/zip_extraer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <thread>

#include "catalogo/zip_archivo.h"
#include "zip_fixturas.h"

namespace rk::catalogo {
namespace {

using pruebas::CarpetaTemporal;
namespace fs = std::filesystem;

// Every file below raiz, as paths relative to it.
std::vector<std::string> archivos_bajo(const fs::path& raiz) {
  std::vector<std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(raiz)) {
    if (!e.is_directory()) r.push_back(fs::relative(e.path(), raiz).string());
  }
  std::sort(r.begin(), r.end());
  return r;
}

struct Arreglo {
  CarpetaTemporal dir;
  fs::path salida;
  Arreglo() : salida(dir / "k" / "salida") { fs::create_directories(salida); }
  std::optional<ZipArchivo> zip(const std::vector<pruebas::EntradaCruda>& entradas, bool zip64 = false) {
    pruebas::archivo_escribir(dir / "pack.zip", pruebas::zip_construir(entradas, zip64));
    return ZipArchivo::abrir(dir / "pack.zip");
  }
};

TEST(ZipEntradaExtraer, NombresDeArchivo) {
  struct Caso {
    const char* entrada;
    const char* archivo;  // nullptr: no file name
  };
  const Caso casos[] = {
      {"Disco/Canciones/tema.mp3", "tema.mp3"},
      {"tema.mp3/", "tema.mp3"},
      {"Disco/./tema.mp3", "tema.mp3"},
      {"./tema.mp3", "tema.mp3"},
      {"Disco//tema.mp3", "tema.mp3"},
      // Only the last component is used, so climbing out of the folder is impossible.
      {"a/../../x", "x"},
      {"/etc/x.cdg", "x.cdg"},
      {"..\\..\\x.mp3", "..\\..\\x.mp3"},
      {"Disco/..", nullptr},
      {"..", nullptr},
      {"../", nullptr},
      {".", nullptr},
      {"", nullptr},
      {"///", nullptr},
      {"Disco/.", "Disco"},
  };
  for (const auto& c : casos) {
    Arreglo a;
    auto zip = a.zip({pruebas::entrada_almacenada(c.entrada, "contenido")});
    ASSERT_TRUE(zip) << c.entrada;
    auto ruta = zip_entrada_extraer(*zip, c.entrada, a.salida);
    if (c.archivo == nullptr) {
      EXPECT_FALSE(ruta) << c.entrada;
      EXPECT_EQ(archivos_bajo(a.dir.ruta()), std::vector<std::string>{"pack.zip"}) << c.entrada;
    } else {
      ASSERT_TRUE(ruta) << c.entrada;
      EXPECT_EQ(*ruta, a.salida / c.archivo);
      EXPECT_EQ(pruebas::archivo_leer(*ruta), "contenido");
      EXPECT_EQ(archivos_bajo(a.dir.ruta()),
                (std::vector<std::string>{"k/salida/" + std::string(c.archivo), "pack.zip"}))
          << c.entrada;
    }
  }
}

TEST(ZipEntradaExtraer, ReutilizaSoloUnArchivoDelTamanoDeLaEntrada) {
  Arreglo a;
  auto zip = a.zip({pruebas::entrada_almacenada("Disco/tema.mp3", "nuevo")});
  ASSERT_TRUE(zip);

  // A file of the entry's size is taken as it is; a non-empty one also when the archive
  // lacks the name.
  pruebas::archivo_escribir(a.salida / "tema.mp3", "viejo");
  pruebas::archivo_escribir(a.salida / "otro.cdg", "de antes");
  EXPECT_EQ(zip_entrada_extraer(*zip, "Disco/tema.mp3", a.salida), a.salida / "tema.mp3");
  EXPECT_EQ(zip_entrada_extraer(*zip, "no/esta/otro.cdg", a.salida), a.salida / "otro.cdg");
  EXPECT_EQ(pruebas::archivo_leer(a.salida / "tema.mp3"), "viejo");

  // An empty file, or one shorter or longer than the entry (what a power cut may leave of
  // an extraction), is extracted over.
  for (const char* antes : {"", "nue", "nuevo de antes"}) {
    pruebas::archivo_escribir(a.salida / "tema.mp3", antes);
    EXPECT_EQ(zip_entrada_extraer(*zip, "Disco/tema.mp3", a.salida), a.salida / "tema.mp3");
    EXPECT_EQ(pruebas::archivo_leer(a.salida / "tema.mp3"), "nuevo") << antes;
  }

  // A name the archive does not hold, with nothing in the folder.
  EXPECT_FALSE(zip_entrada_extraer(*zip, "falta.mp3", a.salida));
  EXPECT_FALSE(fs::exists(a.salida / "falta.mp3"));

  // A folder in the way: nothing extracted, the folder untouched.
  fs::remove(a.salida / "tema.mp3");
  fs::create_directory(a.salida / "tema.mp3");
  EXPECT_FALSE(zip_entrada_extraer(*zip, "Disco/tema.mp3", a.salida));
  EXPECT_TRUE(fs::is_directory(a.salida / "tema.mp3"));
  EXPECT_EQ(archivos_bajo(a.salida), std::vector<std::string>{"otro.cdg"});
}

// A link planted under the entry's name, to a file outside of the entry's size, is no
// extraction: the entry is written in its place, and the outside file is left as it was.
// A link under a name the archive lacks is not answered either.
TEST(ZipEntradaExtraer, UnEnlacePlantadoNoEsUnaExtraccion) {
  Arreglo a;
  auto zip = a.zip({pruebas::entrada_almacenada("Disco/tema.mp3", "nuevo")});
  ASSERT_TRUE(zip);
  const fs::path fuera = a.dir / "fuera.txt";
  pruebas::archivo_escribir(fuera, "ajeno");  // the entry's size
  fs::create_symlink(fuera, a.salida / "tema.mp3");
  fs::create_symlink(fuera, a.salida / "otro.cdg");

  EXPECT_EQ(zip_entrada_extraer(*zip, "Disco/tema.mp3", a.salida), a.salida / "tema.mp3");
  EXPECT_FALSE(fs::is_symlink(a.salida / "tema.mp3"));
  EXPECT_EQ(pruebas::archivo_leer(a.salida / "tema.mp3"), "nuevo");
  EXPECT_EQ(pruebas::archivo_leer(fuera), "ajeno");

  EXPECT_FALSE(zip_entrada_extraer(*zip, "no/esta/otro.cdg", a.salida));
  EXPECT_EQ(pruebas::archivo_leer(fuera), "ajeno");
}

// Two scans of the same archive at once: whichever writes in place, neither answers a
// half-written file.
TEST(ZipEntradaExtraer, ExtraccionesSimultaneas) {
  Arreglo a;
  const std::string contenido = pruebas::datos_prueba(3000000, 8);
  auto primero = a.zip({pruebas::entrada_almacenada("tema.mp3", contenido)});
  ASSERT_TRUE(primero);
  std::vector<std::optional<fs::path>> resultados(4);
  std::vector<std::string> vistos(4);
  std::vector<std::thread> hilos;
  for (std::size_t i = 0; i < resultados.size(); ++i) {
    hilos.emplace_back([&, i] {
      auto zip = ZipArchivo::abrir(a.dir / "pack.zip");
      resultados[i] = zip_entrada_extraer(*zip, "tema.mp3", a.salida);
      if (resultados[i]) vistos[i] = pruebas::archivo_leer(*resultados[i]);
    });
  }
  for (auto& h : hilos) h.join();
  for (std::size_t i = 0; i < resultados.size(); ++i) {
    EXPECT_EQ(resultados[i], a.salida / "tema.mp3");
    EXPECT_TRUE(vistos[i] == contenido) << i;
  }
  EXPECT_EQ(archivos_bajo(a.salida), std::vector<std::string>{"tema.mp3"});
}

TEST(ZipEntradaExtraer, PermisosDelArchivo) {
  Arreglo a;
  auto zip = a.zip({pruebas::entrada_almacenada("tema.cdg", "graficos")});
  ASSERT_TRUE(zip);
  mode_t anterior = ::umask(022);
  auto ruta = zip_entrada_extraer(*zip, "tema.cdg", a.salida);
  ::umask(anterior);
  ASSERT_TRUE(ruta);
  struct stat st {};
  ASSERT_EQ(::stat(ruta->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The raw bytes of a python-made Deflate entry, to lie about it afterwards.
pruebas::EntradaCruda deflate_crudo(const CarpetaTemporal& dir, const std::string& contenido) {
  pruebas::archivo_escribir(dir / "tema.mp3", contenido);
  pruebas::zip_python(dir / "py.zip", "deflate", {dir / "tema.mp3"});
  auto zip = ZipArchivo::abrir(dir / "py.zip");
  auto abierta = zip->entrada_abrir(0);
  pruebas::EntradaCruda e;
  e.nombre = "tema.mp3";
  e.metodo = 8;
  e.crc = zip->entrada(0).crc;
  e.descomprimido = zip->entrada(0).descomprimido;
  e.datos = pruebas::archivo_leer(dir / "py.zip").substr(abierta->datos, zip->entrada(0).comprimido);
  fs::remove(dir / "py.zip");
  fs::remove(dir / "tema.mp3");
  return e;
}

TEST(ZipEntradaExtraer, EntradasMalasNoDejanArchivo) {
  const std::string contenido = pruebas::datos_prueba(200000, 21);
  struct Caso {
    const char* que;
    std::function<void(pruebas::EntradaCruda&)> estropear;
  };
  const Caso casos[] = {
      {"correct entry (control)", [](auto&) {}},
      {"bad CRC", [](auto& e) { e.crc ^= 1; }},
      {"declared size larger", [](auto& e) { e.descomprimido += 1000; }},
      {"declared size smaller", [](auto& e) { e.descomprimido -= 1; }},
      {"declared size of 1 TiB", [](auto& e) { e.descomprimido = std::uint64_t{1} << 40; }},
      {"declared size 0", [](auto& e) { e.descomprimido = 0; }},
      {"compressed bytes cut short", [](auto& e) { e.datos.resize(e.datos.size() / 2); }},
      {"traditional encryption flag", [](auto& e) { e.banderas |= 1; }},
      {"strong encryption flag", [](auto& e) { e.banderas |= 0x40; }},
      {"AES method", [](auto& e) { e.metodo = 99; }},
      {"unknown method (implode)", [](auto& e) { e.metodo = 6; }},
  };
  const pruebas::EntradaCruda base = [&] {
    CarpetaTemporal dir;
    return deflate_crudo(dir, contenido);
  }();
  for (bool zip64 : {false, true}) {
    // Into a free name (written in place) and over a leftover empty file (through a temporary one).
    for (bool resto : {false, true}) {
      for (const auto& c : casos) {
        Arreglo a;
        pruebas::EntradaCruda e = base;
        c.estropear(e);
        // A leftover empty file must stay as it was when the entry is bad.
        if (resto) pruebas::archivo_escribir(a.salida / "tema.mp3", "");
        auto zip = a.zip({e}, zip64);
        ASSERT_TRUE(zip) << c.que;
        auto ruta = zip_entrada_extraer(*zip, "tema.mp3", a.salida);
        if (std::string(c.que) == "correct entry (control)") {
          ASSERT_TRUE(ruta);
          EXPECT_TRUE(pruebas::archivo_leer(*ruta) == contenido);
          continue;
        }
        EXPECT_FALSE(ruta) << c.que << (zip64 ? " (zip64)" : "") << (resto ? " (leftover)" : "");
        if (!resto) {
          EXPECT_TRUE(archivos_bajo(a.salida).empty()) << c.que;
          continue;
        }
        EXPECT_EQ(archivos_bajo(a.salida), std::vector<std::string>{"tema.mp3"}) << c.que;
        EXPECT_EQ(fs::file_size(a.salida / "tema.mp3"), 0u) << c.que;
      }
    }
  }
}

TEST(ZipEntradaExtraer, CifradasCon7zSeRechazan) {
  for (const char* cifrado : {"ZipCrypto", "AES256"}) {
    Arreglo a;
    pruebas::archivo_escribir(a.dir / "tema.mp3", pruebas::datos_prueba(50000, 2));
    ASSERT_EQ(pruebas::orden_ejecutar("cd '" + a.dir.ruta().string() + "' && 7z a -tzip -pclave -mem=" +
                                      cifrado + " pack.zip tema.mp3 >/dev/null"),
              0);
    auto zip = ZipArchivo::abrir(a.dir / "pack.zip");
    ASSERT_TRUE(zip);
    EXPECT_FALSE(zip->entrada_abrir(0)) << cifrado;
    EXPECT_FALSE(zip_entrada_extraer(*zip, "tema.mp3", a.salida)) << cifrado;
    EXPECT_TRUE(fs::is_empty(a.salida)) << cifrado;
  }
}

TEST(ZipEntradaExtraer, ArchivoTruncadoNoSeAbre) {
  Arreglo a;
  pruebas::archivo_escribir(a.dir / "tema.mp3", pruebas::datos_prueba(100000, 4));
  pruebas::zip_python(a.dir / "pack.zip", "deflate", {a.dir / "tema.mp3"});
  const std::string entero = pruebas::archivo_leer(a.dir / "pack.zip");
  for (std::size_t corte : {std::size_t{0}, std::size_t{10}, entero.size() / 2, entero.size() - 30,
                            entero.size() - 1}) {
    pruebas::archivo_escribir(a.dir / "pack.zip", entero.substr(0, corte));
    EXPECT_FALSE(ZipArchivo::abrir(a.dir / "pack.zip")) << corte;
  }
  // Data cut out of the middle, end records intact: the offsets no longer fit.
  pruebas::archivo_escribir(a.dir / "pack.zip", entero.substr(0, 100) + entero.substr(entero.size() / 2));
  auto zip = ZipArchivo::abrir(a.dir / "pack.zip");
  if (zip) {
    EXPECT_FALSE(zip_entrada_extraer(*zip, "tema.mp3", a.salida));
  }
  EXPECT_TRUE(fs::is_empty(a.salida));
}

}  // namespace
}  // namespace rk::catalogo
