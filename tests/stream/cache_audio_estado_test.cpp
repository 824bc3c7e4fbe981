// What the settings screen counts and empties of the audio cache: downloads and every other
// kind of file in the folder stay.
#include "stream/cache_audio_estado.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "comun/hashes.h"
#include "support/archivos_prueba.h"

namespace rk::stream {
namespace {

namespace fs = std::filesystem;
using pruebas::archivo_escribir;

TEST(CacheAudioEstado, CuentaYVaciaSoloLoQueNoEstaFijado) {
  const fs::path carpeta = fs::temp_directory_path() / ("rk-cache-estado-" + comun::id_aleatorio_hex(16));
  EXPECT_EQ(cache_audio_estado(carpeta), (EstadoCacheAudio{0, 0}));  // missing folder
  fs::create_directories(carpeta);
  EXPECT_EQ(cache_audio_estado(carpeta), (EstadoCacheAudio{0, 0}));

  const std::string a(64, 'a'), b(64, 'b'), d(64, 'd'), t(64, 'e');
  struct Archivo {
    std::string nombre;
    std::size_t tamano;
    bool queda;  // after audio_cache_vaciar
  } archivos[] = {
      {a + ".audio", 1000, false},   // an ordinary cached track, counted
      {a + ".tipo", 10, false},
      {b + ".audio", 234, false},    // counted, without a type file
      {d + ".audio", 5000, true},    // a download: neither counted nor removed
      {d + ".tipo", 10, true},
      {d + ".fija", 0, true},
      {t + ".tipo", 10, false},      // a type whose media is gone: removed, never counted
      {".audio", 7, true},           // no extension
      {a + ".0123.part", 50, true},  // a transfer in progress
      {"x.audio.part", 50, true},
      {"y.AUDIO", 50, true},
      {"descargas.json", 2, true},
      {"descargas.json.danado-2025-01-01-000000", 2, true},
  };
  for (const auto& f : archivos) archivo_escribir(carpeta / f.nombre, std::string(f.tamano, 'z'));
  // A link planted as an entry, to a file outside: not counted; emptying removes the link
  // alone.
  const fs::path fuera = fs::temp_directory_path() / ("rk-cache-fuera-" + comun::id_aleatorio_hex(16));
  archivo_escribir(fuera, std::string(9000, 'f'));
  fs::create_symlink(fuera, carpeta / (std::string(64, 'c') + ".audio"));

  EXPECT_EQ(cache_audio_estado(carpeta), (EstadoCacheAudio{1000 + 234, 2}));
  cache_audio_vaciar(carpeta);
  for (const auto& f : archivos) EXPECT_EQ(fs::exists(carpeta / f.nombre), f.queda) << f.nombre;
  EXPECT_FALSE(fs::is_symlink(carpeta / (std::string(64, 'c') + ".audio")));
  EXPECT_EQ(fs::file_size(fuera), 9000u);
  fs::remove(fuera);
  EXPECT_EQ(cache_audio_estado(carpeta), (EstadoCacheAudio{0, 0}));
  fs::remove_all(carpeta);
}

}  // namespace
}  // namespace rk::stream
