// Throughput of the record reader and writer on 100,000 tracks (catalogo::Pista, the size
// of a large catalogue), beside nlohmann's own parse and dump of the same text.
// Figures: MB/s = 10^6 bytes of JSON text per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogo/pista_json.h"
#include "comun/json_registro.h"

namespace {

using rk::catalogo::Pista;
using rk::comun::json;

// One list of this many records feeds the benchmarks, directly or as JSON text. It and both texts
// are built once per process and never changed afterwards, so the readers and writers work on the
// same data.
constexpr std::size_t kPistas = 100000;

const std::vector<Pista>& pistas() {
  static const std::vector<Pista> lista = [] {
    std::vector<Pista> v;
    v.reserve(kPistas);
    // Fixed nonzero start of a xorshift generator, so each run builds identical records and its
    // figures can be compared. Zero must not be used: the shifts and xors would then give zero
    // forever.
    std::uint64_t x = 88172645463325252ull;
    for (std::size_t i = 0; i < kPistas; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      // 5000 divides 20000, so an album number belongs to a single artist: x % 20000 = 12345
      // always goes with x % 5000 = 2345.
      const std::string artista = "Artista número " + std::to_string(x % 5000);
      // The quotes inside the name make the writer escape and the reader unescape in every record.
      const std::string album = "Álbum \"" + std::to_string(x % 20000) + "\"";
      Pista p;
      // The index keeps paths, and the ids made from them, unique even when artist and album
      // repeat.
      p.ruta = "/home/bar/Música/" + artista + "/" + album + "/" + std::to_string(i) + " - Canción de prueba.mp3";
      p.id = "l:" + p.ruta;
      p.titulo = "Canción de prueba " + std::to_string(i);
      p.artista = artista;
      p.album = album;
      p.genero = (x & 1) ? "Cumbia" : "Rock en español";
      // From 0 to 599.999 seconds in steps of a millisecond, so most durations have a fractional
      // part to write and parse.
      p.duracion = static_cast<double>(x % 600000) / 1000.0;
      p.tipo = (x % 10 == 0) ? "video" : "audio";
      p.origen = "local";
      // About a third of the records leave the cover unset, so the absent case is exercised too.
      if (x % 3) p.portada = "/home/bar/.cache/rukcantarel/caratulas/" + std::to_string(x % 99991) + ".jpg";
      p.tamano = x % 20000000;
      p.karaoke = x % 17 == 0;
      // Drops the four bytes of ".mp3", so the graphics file sits beside the audio under the same
      // name.
      if (p.karaoke) p.cdg = p.ruta.substr(0, p.ruta.size() - 4) + ".cdg";
      p.categoria = artista;
      v.push_back(std::move(p));
    }
    return v;
  }();
  return lista;
}

const std::string& texto_compacto() {
  static const std::string t = rk::comun::json_escribir(pistas());
  return t;
}

const std::string& texto_bonito() {
  static const std::string t = rk::comun::json_escribir(pistas(), rk::comun::FormaJson::bonita);
  return t;
}

void fijar_mb(benchmark::State& estado, std::size_t bytes) {
  // The library multiplies this per-iteration figure by the iterations and divides by the measured
  // time: 40 MB over 50 iterations in 2 s gives 1000 MB/s.
  estado.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
  estado.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Lector_Texto(benchmark::State& estado) {
  const std::string& texto = texto_compacto();
  for (auto _ : estado) {
    auto r = rk::comun::json_leer<std::vector<Pista>>(texto);
    // An error marks the benchmark as failed and ends its loop, so a failed read cannot pass for a
    // fast one.
    if (!r) estado.SkipWithError(r.error().c_str());
    // Keeps the compiler from discarding the unused result. The records are also freed inside the
    // loop, so their destruction counts in the time.
    benchmark::DoNotOptimize(r);
  }
  fijar_mb(estado, texto.size());
}

// The indentation counts as bytes read, so compare its time per iteration, not only its MB/s, with
// the compact case.
void BM_Lector_TextoBonito(benchmark::State& estado) {
  const std::string& texto = texto_bonito();
  for (auto _ : estado) {
    auto r = rk::comun::json_leer<std::vector<Pista>>(texto);
    if (!r) estado.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  fijar_mb(estado, texto.size());
}

void BM_Lector_Valor(benchmark::State& estado) {
  // Parsed before the loop, so only the step from value to records is timed.
  const json valor = json::parse(texto_compacto());
  for (auto _ : estado) {
    auto r = rk::comun::json_leer_valor<std::vector<Pista>>(valor);
    if (!r) estado.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  // The loop reads no text; the compact size is used so the rate compares with BM_Lector_Texto.
  fijar_mb(estado, texto_compacto().size());
}

void BM_Analizar_AValor(benchmark::State& estado) {
  const std::string& texto = texto_compacto();
  for (auto _ : estado) {
    auto r = rk::comun::json_analizar(texto);
    benchmark::DoNotOptimize(r);
  }
  fijar_mb(estado, texto.size());
}

void BM_Nlohmann_Parse(benchmark::State& estado) {
  const std::string& texto = texto_compacto();
  for (auto _ : estado) {
    json v = json::parse(texto);
    benchmark::DoNotOptimize(v);
  }
  fijar_mb(estado, texto.size());
}

void BM_Escritor_Compacto(benchmark::State& estado) {
  const auto& lista = pistas();
  std::size_t bytes = 0;
  for (auto _ : estado) {
    std::string t = rk::comun::json_escribir(lista);
    // Each iteration writes the same list, so the last size holds for all of them.
    bytes = t.size();
    benchmark::DoNotOptimize(t);
  }
  fijar_mb(estado, bytes);
}

void BM_Escritor_Bonito(benchmark::State& estado) {
  const auto& lista = pistas();
  std::size_t bytes = 0;
  for (auto _ : estado) {
    std::string t = rk::comun::json_escribir(lista, rk::comun::FormaJson::bonita);
    bytes = t.size();
    benchmark::DoNotOptimize(t);
  }
  fijar_mb(estado, bytes);
}

void BM_Nlohmann_Dump(benchmark::State& estado) {
  const json valor = json::parse(texto_compacto());
  std::size_t bytes = 0;
  for (auto _ : estado) {
    std::string t = valor.dump();
    // Taken from dump's own output, so the rate rests on what it really wrote.
    bytes = t.size();
    benchmark::DoNotOptimize(t);
  }
  fijar_mb(estado, bytes);
}

BENCHMARK(BM_Lector_Texto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lector_TextoBonito)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lector_Valor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Analizar_AValor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Escritor_Compacto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Escritor_Bonito)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_Dump)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Build the records and texts before any timing starts.
  std::printf("%zu registros: %.1f MB compacto, %.1f MB con sangría\n", pistas().size(),
              static_cast<double>(texto_compacto().size()) / 1e6, static_cast<double>(texto_bonito().size()) / 1e6);
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows; whatever remains besides the program name is
  // reported and stops the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
