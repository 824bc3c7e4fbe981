// Figures for the online covers' disk cache:
// 1. portada_guardada, the saved cover of an artist and album as one call from the page finds
//    it (its body runs on the blocking pool, but the page's calls of it wait for each other in
//    order): normalise both texts, the generic test, the key, cache_portada_leer, the image's
//    status, in a folder of 10,000 records with their images: p50 and p99 over 20,000 lookups,
//    hits and misses mixed; the goal is a p99 under 1 ms;
// 2. cache_portadas_recortar over 160 MiB in 4,000 files (down to 120 MiB), beside the shell
//    pipeline a user would write for the same job (find -printf | sort -n | awk | xargs rm),
//    median of 5 runs each, with the ratio.
// Usage: bench_portadas [folder for the data, default /var/tmp/rk-bench-portadas]
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "portadas/cache_leer.h"
#include "portadas/clave.h"
#include "portadas/guardadas.h"
#include "portadas/recortar.h"
#include "portadas/textos.h"

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;
using namespace rk::portadas;

constexpr int kRegistros = 10000;
constexpr int kBusquedas = 20000;
constexpr int kArchivosRecorte = 4000;
constexpr std::uint64_t kBytesRecorte = 160ull * 1024 * 1024;
constexpr int kVueltas = 5;

std::string artista(int i) { return "Artista número " + std::to_string(i) + " y Los Relámpagos"; }
std::string album(int i) { return i % 3 ? "Álbum de éxitos " + std::to_string(i) : ""; }

void escribir(const fs::path& ruta, const std::string& datos) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(datos.data(), static_cast<std::streamsize>(datos.size()));
}

// 10,000 records as the search writes them; every other one an image hit (with its file).
void carpeta_llenar(const fs::path& carpeta) {
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  const std::string imagen(30000, 'x');
  for (int i = 0; i < kRegistros; ++i) {
    const std::string a = texto_portada_normalizar(artista(i));
    const std::string b = texto_portada_normalizar(album(i));
    const std::string clave = portada_clave(a, b);
    Cache c;
    c.consultado = 1700000000 + static_cast<std::uint64_t>(i);
    if (i % 2 == 0) {
      const fs::path ruta = carpeta / (clave + ".jpg");
      escribir(ruta, imagen);
      c.resultado = Portada{ruta.string(), b.empty() ? a : b, a, b.empty() ? "artista" : "album", "Wikimedia Commons",
                            "https://commons.wikimedia.org/wiki/File%3AFoto%20" + std::to_string(i) + ".jpg",
                            "Fotógrafo de prueba número " + std::to_string(i), "CC BY-SA 4.0",
                            "https://creativecommons.org/licenses/by-sa/4.0"};
    }
    escribir(registro_ruta(carpeta, clave), cache_a_json(c));
  }
}

double percentil(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void busquedas(const fs::path& cache) {
  std::mt19937 azar(7);
  std::vector<double> us;
  us.reserve(kBusquedas);
  int halladas = 0;
  for (int n = 0; n < kBusquedas; ++n) {
    // One lookup in ten asks for a record that is not there.
    const int i = static_cast<int>(azar() % (kRegistros + kRegistros / 10));
    const auto t0 = Reloj::now();
    const bool hallada = portada_guardada(cache, artista(i), album(i)).has_value();
    us.push_back(std::chrono::duration<double, std::micro>(Reloj::now() - t0).count());
    halladas += hallada;
  }
  std::printf("portada guardada (10.000 registros, %d búsquedas, %d con imagen): p50 %.1f µs, p99 %.1f µs, "
              "máx %.1f µs (meta: p99 < 1000 µs)\n",
              kBusquedas, halladas, percentil(us, 0.5), percentil(us, 0.99), percentil(us, 1.0));
}

// 4,000 files of 160 MiB in all, each with its own modification time.
void recorte_preparar(const fs::path& carpeta) {
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  const std::uint64_t cada = kBytesRecorte / kArchivosRecorte;
  const std::string datos(cada, 'r');
  for (int i = 0; i < kArchivosRecorte; ++i) {
    const fs::path ruta = carpeta / (std::to_string(100000 + i) + (i % 5 ? ".jpg" : ".json"));
    escribir(ruta, datos);
    const timespec t[2] = {{1600000000 + (i * 7919) % kArchivosRecorte, 0}, {1600000000 + (i * 7919) % kArchivosRecorte, 0}};
    ::utimensat(AT_FDCWD, ruta.c_str(), t, 0);
  }
  ::sync();
}

std::uint64_t tamano(const fs::path& carpeta) {
  std::uint64_t t = 0;
  for (const auto& e : fs::directory_iterator(carpeta)) t += e.file_size();
  return t;
}

double mediana(std::vector<double> v) { return percentil(std::move(v), 0.5); }

// The same job as a user's shell pipeline: list with sizes and times, oldest first, and
// remove until the goal (only when the total is above the cap).
std::string tuberia_comando(const fs::path& carpeta) {
  const std::string guion =
      "cd \"$1\" && find . -maxdepth 1 -mindepth 1 -printf '%T@ %s %p\\n' | sort -n > ../lista && "
      "awk -v tope=157286400 -v meta=125829120 'NR==FNR { t += $2; next } FNR==1 && t <= tope { exit } "
      "t > meta { print $3; t -= $2 }' ../lista ../lista | xargs -r -d '\\n' rm -f";
  std::string citado;
  for (char c : guion) citado += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "sh -c '" + citado + "' _ '" + carpeta.string() + "'";
}

void recortes(const fs::path& carpeta) {
  const std::string comando = tuberia_comando(carpeta);
  std::vector<double> nuestro, tuberia;
  std::uint64_t queda_nuestro = 0, queda_tuberia = 0;
  for (int v = 0; v < kVueltas; ++v) {
    recorte_preparar(carpeta);
    auto t0 = Reloj::now();
    cache_portadas_recortar(carpeta);
    nuestro.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - t0).count());
    queda_nuestro = tamano(carpeta);

    recorte_preparar(carpeta);
    t0 = Reloj::now();
    if (std::system(comando.c_str()) != 0) std::fprintf(stderr, "la tubería falló\n");
    tuberia.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - t0).count());
    queda_tuberia = tamano(carpeta);
  }
  const double a = mediana(nuestro), b = mediana(tuberia);
  std::printf("recorte de 160 MiB en 4.000 archivos: nuestro %.1f ms (quedan %.1f MiB), "
              "find | sort | awk | rm %.1f ms (quedan %.1f MiB), razón nuestro/tubería %.2f\n",
              a, static_cast<double>(queda_nuestro) / 1048576.0, b, static_cast<double>(queda_tuberia) / 1048576.0,
              a / b);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path("/var/tmp/rk-bench-portadas");
  carpeta_llenar(carpeta_portadas(base / "cache"));
  busquedas(base / "cache");
  recortes(base / "recorte" / "portadas-online");
  fs::remove_all(base);
  return 0;
}
