// Times the library scan and a bare TagLib loop over the same folder.
//   bench_escaneo generar <plantillas> <destino>
//   bench_escaneo escanear <cache> <hilos: 0 = auto> <repeticiones> <carpeta>...
//   bench_escaneo taglib <repeticiones> <carpeta>
// Prints key=value lines for medir.sh.

#include <sys/resource.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "biblioteca_generar.h"
#include "catalogo/escaneo.h"
#include "catalogo/catalogo_compacto.h"
#include "catalogo/pista_json.h"

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

namespace {

double segundos(Reloj::time_point desde) { return std::chrono::duration<double>(Reloj::now() - desde).count(); }

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

long pico_kib() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

int escanear(const fs::path& cache, std::size_t hilos, int repeticiones, const std::vector<std::string>& carpetas) {
  std::vector<double> tiempos;
  std::uint64_t candidatos = 0;
  rk::catalogo::Catalogo c;
  for (int r = 0; r < repeticiones; ++r) {
    rk::catalogo::OpcionesEscaneo o;
    o.hilos = hilos;
    const auto t0 = Reloj::now();
    c = rk::catalogo::catalogo_escanear(carpetas, cache, [&](const nlohmann::json& v) {
      if (v["fase"] == "Biblioteca lista") candidatos = v["actual"].get<std::uint64_t>();
    }, o);
    tiempos.push_back(segundos(t0));
    std::printf("vuelta=%d segundos=%.3f\n", r, tiempos.back());
  }
  const auto t0 = Reloj::now();
  const std::string json = rk::catalogo::catalogo_a_json(c);
  const double t_json = segundos(t0);
  const auto t1 = Reloj::now();
  const std::string columnas = rk::catalogo::catalogo_a_json_compacto(c);
  const double t_columnas = segundos(t1);
  std::printf("candidatos=%llu\npistas=%zu\ncategorias=%zu\nmediana=%.4f\njson_segundos=%.4f\njson_mb=%.1f\n"
              "columnas_segundos=%.4f\ncolumnas_mb=%.1f\npico_mb=%.1f\n",
              static_cast<unsigned long long>(candidatos), c.pistas.size(), c.categorias.size(), mediana(tiempos), t_json,
              json.size() / 1048576.0, t_columnas, columnas.size() / 1048576.0, pico_kib() / 1024.0);
  return 0;
}

int taglib(int repeticiones, const fs::path& carpeta) {
  std::vector<double> tiempos;
  std::size_t leidos = 0;
  for (int r = 0; r < repeticiones; ++r) {
    const auto t0 = Reloj::now();
    leidos = 0;
    std::size_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(carpeta)) {
      if (!e.is_regular_file()) continue;
      const std::string ext = e.path().extension().string();
      if (ext != ".mp3" && ext != ".flac" && ext != ".m4a" && ext != ".ogg" && ext != ".mp4") continue;
      TagLib::FileRef f(e.path().c_str());
      if (f.isNull()) continue;
      ++leidos;
      if (auto* t = f.tag()) bytes += t->title().size() + t->artist().size() + t->album().size() + t->genre().size();
      if (auto* p = f.audioProperties()) bytes += static_cast<std::size_t>(p->lengthInMilliseconds() > 0);
    }
    tiempos.push_back(segundos(t0));
    std::printf("vuelta=%d segundos=%.3f (%zu)\n", r, tiempos.back(), bytes);
  }
  std::printf("archivos=%zu\nmediana=%.4f\n", leidos, mediana(tiempos));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 3 && a[0] == "generar") {
    rk::bench::biblioteca_generar(a[1], a[2]);
    return 0;
  }
  if (a.size() >= 5 && a[0] == "escanear")
    return escanear(a[1], std::stoul(a[2]), std::stoi(a[3]), std::vector<std::string>(a.begin() + 4, a.end()));
  if (a.size() == 3 && a[0] == "taglib") return taglib(std::stoi(a[1]), a[2]);
  std::fprintf(stderr, "uso: bench_escaneo generar|escanear|taglib ...\n");
  return 2;
}
