// One update download and one installer re-hash, timed, for medir.py beside it:
//   bench_actualizaciones --ca CA.pem --conectar HOST:443:127.0.0.1:PORT --clave BASE64 --cache FOLDER
// asks the (fake) update server for its offer, downloads it as version_descargar does and
// checks it again as version_instalar does (with an opener that starts nothing), then prints
// one JSON line: {"bytes": N, "descarga_s": S, "rehash_s": S}.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "actualizaciones/comprobacion.h"
#include "actualizaciones/descarga.h"
#include "actualizaciones/instalador.h"

namespace {

using Reloj = std::chrono::steady_clock;
using namespace rk::actualizaciones;

[[noreturn]] void salir(const std::string& motivo) {
  std::fprintf(stderr, "bench_actualizaciones: %s\n", motivo.c_str());
  std::exit(1);
}

double segundos(Reloj::time_point desde) { return std::chrono::duration<double>(Reloj::now() - desde).count(); }

}  // namespace

int main(int argc, char** argv) {
  OpcionesActualizador o;
  std::string cache;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--ca") o.desvios.ca_archivo = v;
    else if (a == "--conectar") o.desvios.conectar_a.push_back(v);
    else if (a == "--clave") o.clave_publicador = v;
    else if (a == "--cache") cache = v;
    else salir("opción desconocida: " + a);
  }
  if (cache.empty()) salir("falta --cache");
  o.carpeta_cache = [cache] { return std::optional<std::filesystem::path>(cache); };
  EstadoActualizador estado(o);

  auto c = version_comprobar(estado);
  if (!c || !c->disponible) salir("sin oferta: " + c.error());
  if (!descarga_reservar(estado)) salir("reservar");
  const auto inicio = Reloj::now();
  auto d = actualizacion_descargar(estado, {});
  const double descarga = segundos(inicio);
  if (!d) salir("descarga: " + d.error());

  auto lista = descarga_lista_copiar(estado);
  const auto inicio_rehash = Reloj::now();
  auto r = instalador_abrir(*lista, [](const std::string&) -> rk::comun::Resultado<void> { return {}; });
  const double rehash = segundos(inicio_rehash);
  if (!r) salir("instalador: " + r.error());

  std::printf("{\"bytes\": %llu, \"descarga_s\": %.6f, \"rehash_s\": %.6f}\n",
              static_cast<unsigned long long>(*lista->version.tamano), descarga, rehash);
  return 0;
}
