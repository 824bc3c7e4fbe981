// One timed run of the library scan, or of a bare TagLib loop over the same files, for
// medir.sh (which alternates them run by run with MPD).
//   bench_escaneo generar <plantillas> <destino> <candidatos> <hilos>
//   bench_escaneo escanear <cache> <hilos: 0 = automatic> <carpeta>...
//   bench_escaneo taglib <carpeta>
// Prints key=value lines: segundos, user and system CPU seconds, and what was read.

#include <archive.h>
#include <archive_entry.h>
#include <sys/resource.h>
#include <taglib/fileref.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tbytevectorstream.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "biblioteca_generar.h"
#include "catalogo/carpeta_recorrer.h"
#include "catalogo/catalogo_compacto.h"
#include "catalogo/escaneo.h"
#include "catalogo/extensiones.h"
#include "catalogo/pista_json.h"

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

namespace {

double segundos(Reloj::time_point desde) { return std::chrono::duration<double>(Reloj::now() - desde).count(); }

double tiempo(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Wall time and the CPU time of the whole process (all threads) around one run.
struct Medida {
  Reloj::time_point t0 = Reloj::now();
  rusage u0 = uso();
  static rusage uso() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u;
  }
  void imprimir() const {
    const double s = segundos(t0);
    const rusage u1 = uso();
    std::printf("segundos=%.4f\nusuario=%.3f\nsistema=%.3f\npico_mb=%.1f\n", s, tiempo(u1.ru_utime) - tiempo(u0.ru_utime),
                tiempo(u1.ru_stime) - tiempo(u0.ru_stime), static_cast<double>(u1.ru_maxrss) / 1024.0);
  }
};

int escanear(const fs::path& cache, std::size_t hilos, const std::vector<std::string>& carpetas) {
  std::uint64_t candidatos = 0;
  rk::catalogo::OpcionesEscaneo o;
  o.hilos = hilos;
  Medida m;
  // The phases as the progress messages mark them: the walk, the reading, the ordering.
  Reloj::time_point leyendo{}, lista{};
  const rk::catalogo::Catalogo c = rk::catalogo::catalogo_escanear(carpetas, cache, [&](const nlohmann::json& v) {
    if (v["fase"] == "Leyendo música y portadas" && leyendo == Reloj::time_point{}) leyendo = Reloj::now();
    if (v["fase"] == "Biblioteca lista") {
      candidatos = v["actual"].get<std::uint64_t>();
      lista = Reloj::now();
    }
  }, o);
  const auto fin = Reloj::now();
  m.imprimir();
  std::printf("recorrido=%.4f\nlectura=%.4f\norden=%.4f\n", std::chrono::duration<double>(leyendo - m.t0).count(),
              std::chrono::duration<double>(lista - leyendo).count(), std::chrono::duration<double>(fin - lista).count());
  const auto t0 = Reloj::now();
  const std::string json = rk::catalogo::catalogo_a_json(c);
  const double t_json = segundos(t0);
  const auto t1 = Reloj::now();
  const std::string columnas = rk::catalogo::catalogo_a_json_compacto(c);
  const double t_columnas = segundos(t1);
  std::size_t con_portada = 0;
  for (const auto& p : c.pistas) con_portada += p.portada.has_value();
  std::printf("candidatos=%llu\npistas=%zu\ncategorias=%zu\nportadas=%zu\njson_segundos=%.4f\njson_mb=%.1f\n"
              "columnas_segundos=%.4f\ncolumnas_mb=%.1f\n",
              static_cast<unsigned long long>(candidatos), c.pistas.size(), c.categorias.size(), con_portada, t_json,
              json.size() / 1048576.0, t_columnas, columnas.size() / 1048576.0);
  return 0;
}

// What a bare reader does with a karaoke zip: list it and read the tags of the audio inside.
std::size_t zip_leer(const fs::path& ruta) {
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  std::size_t bytes = 0;
  if (archive_read_open_filename(a, ruta.c_str(), 64 * 1024) == ARCHIVE_OK) {
    archive_entry* e = nullptr;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
      const std::string nombre = archive_entry_pathname(e);
      if (rk::catalogo::extension_minusculas(nombre) != "mp3") {
        archive_read_data_skip(a);
        continue;
      }
      std::vector<char> datos(static_cast<std::size_t>(archive_entry_size(e)));
      if (archive_read_data(a, datos.data(), datos.size()) != static_cast<la_ssize_t>(datos.size())) continue;
      TagLib::ByteVector v(datos.data(), static_cast<unsigned>(datos.size()));
      TagLib::ByteVectorStream flujo(v);
      TagLib::MPEG::File f(&flujo, TagLib::ID3v2::FrameFactory::instance());
      if (auto* t = f.tag()) bytes += t->title().size() + t->artist().size();
    }
  }
  archive_read_free(a);
  return bytes;
}

// The floor: every file the scan takes, read by TagLib's FileRef (tags and length), zips
// listed; the same walk and the same extensions as the scan.
int taglib(const fs::path& carpeta) {
  Medida m;
  std::vector<fs::path> archivos;
  rk::catalogo::carpeta_recorrer(carpeta, archivos);
  std::size_t leidos = 0, bytes = 0;
  for (const auto& ruta : archivos) {
    const std::string ext = rk::catalogo::extension_minusculas(ruta);
    if (rk::catalogo::extension_es_zip(ext)) {
      bytes += zip_leer(ruta);
      ++leidos;
      continue;
    }
    if (!rk::catalogo::extension_es_audio(ext) && !rk::catalogo::extension_es_video(ext)) continue;
    ++leidos;
    TagLib::FileRef f(ruta.c_str());
    if (f.isNull()) continue;
    if (auto* t = f.tag()) bytes += t->title().size() + t->artist().size() + t->album().size() + t->genre().size();
    if (auto* p = f.audioProperties()) bytes += static_cast<std::size_t>(p->lengthInMilliseconds() > 0);
  }
  m.imprimir();
  std::printf("archivos=%zu\nlectura=%zu\n", leidos, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 5 && a[0] == "generar") {
    rk::bench::biblioteca_generar(a[1], a[2], std::stoul(a[3]), std::stoul(a[4]));
    return 0;
  }
  if (a.size() >= 4 && a[0] == "escanear")
    return escanear(a[1], std::stoul(a[2]), std::vector<std::string>(a.begin() + 3, a.end()));
  if (a.size() == 2 && a[0] == "taglib") return taglib(a[1]);
  std::fprintf(stderr, "uso: bench_escaneo generar|escanear|taglib ...\n");
  return 2;
}
