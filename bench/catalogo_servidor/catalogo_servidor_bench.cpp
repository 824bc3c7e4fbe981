// One process per size: runs ondal_catalogo against a server address REPS times and prints
// one JSON line with the times (the whole command, and its phases measured apart on the
// same body) and the process's peak resident set.
//
//   bench_catalogo_servidor <base> <token> <reps>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "comun/archivo_atomico.h"
#include "comun/http_cliente.h"
#include "ondal/catalogo_descarga.h"
#include "ondal/catalogo_servidor.h"
#include "ondal/cliente_servidor.h"

namespace {

using Reloj = std::chrono::steady_clock;
double ms(Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// On Linux ru_maxrss is in KiB and holds the highest value so far, so it never drops: the
// difference between two readings shows only how far the work in between raised the peak.
long pico_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "uso: %s <base> <token> <repeticiones>\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  using namespace rk;
  const std::string base = argv[1];
  const std::string token = argv[2];
  const int reps = std::atoi(argv[3]);
  // The process id keeps two simultaneous runs from sharing a cache folder.
  const fs::path carpeta = fs::temp_directory_path() / ("rk-bench-catalogo-" + std::to_string(::getpid()));
  fs::create_directories(carpeta / "cache");
  // The baseline must be read before the first request, or it would already include the command's
  // memory.
  const long pico_inicio = pico_kib();

  std::vector<double> total, red, lectura, escritura, copia;
  std::size_t bytes = 0, pistas = 0, mensajes = 0;
  for (int i = 0; i < reps; ++i) {
    comun::AjustesVivos estado;
    estado.ruta_ajustes = carpeta / "ajustes.json";
    estado.ajustes.servidor = base;
    estado.ajustes.token = token;
    // Reset on each lap, so the count printed at the end belongs to the last lap, as bytes does,
    // and is not a sum.
    mensajes = 0;
    comun::CanalProgreso canal = [&](const nlohmann::json&) { ++mensajes; };
    auto t0 = Reloj::now();
    auto r = ondal::ondal_catalogo(estado, carpeta / "cache", canal);
    total.push_back(ms(Reloj::now() - t0));
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error().c_str());
      return 1;
    }
    bytes = r->size();
  }
  // Read before the phases below, whose own copies of the body and the catalogue would otherwise
  // count towards the command's peak.
  const long pico_comando = pico_kib();

  // The phases apart, on the same server: the transfer alone, the strict read, the writer,
  // the atomic copy.
  for (int i = 0; i < reps; ++i) {
    comun::PeticionHttp p = ondal::peticion_servidor("GET", base + "/api/cantarel/catalogo?token=" + token);
    // Asks for an uncompressed body, so that the transfer time is not mixed with decompression.
    p.cabeceras.emplace_back("Accept-Encoding", "identity");
    p.pieza_maxima = ondal::kLecturaCatalogo;
    auto t0 = Reloj::now();
    auto resp = comun::http_enviar(p);
    red.push_back(ms(Reloj::now() - t0));
    // A reference into resp, which has to stay alive until the body has been read.
    const std::string& cuerpo = std::get<comun::RespuestaHttp>(resp).cuerpo;
    t0 = Reloj::now();
    auto leida = ondal::respuesta_catalogo_leer(cuerpo);
    lectura.push_back(ms(Reloj::now() - t0));
    if (!leida) return 1;
    // Counted here because the next line moves the response away. That conversion runs between two
    // timers, so its cost appears in none of the phases.
    pistas = leida->media.size();
    auto c = ondal::catalogo_de_respuesta(std::move(*leida));
    t0 = Reloj::now();
    std::string texto = ondal::catalogo_servidor_a_json(c);
    escritura.push_back(ms(Reloj::now() - t0));
    t0 = Reloj::now();
    (void)comun::archivo_escribir_atomico(carpeta / "cache" / "copia.json", texto);
    copia.push_back(ms(Reloj::now() - t0));
  }
  fs::remove_all(carpeta);

  // Writes a JSON array with six decimals per value: 1.5 and 2 give [1.500000,2.000000], and no
  // laps give [].
  auto lista = [](const std::vector<double>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s + "]";
  };
  std::printf(
      "{\"pistas\":%zu,\"bytes\":%zu,\"mensajes\":%zu,\"total_ms\":%s,\"red_ms\":%s,\"lectura_ms\":%s,"
      "\"escritura_ms\":%s,\"copia_ms\":%s,\"pico_inicio_kib\":%ld,\"pico_comando_kib\":%ld}\n",
      pistas, bytes, mensajes, lista(total).c_str(), lista(red).c_str(), lista(lectura).c_str(),
      lista(escritura).c_str(), lista(copia).c_str(), pico_inicio, pico_comando);
  return 0;
}
