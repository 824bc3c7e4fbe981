// A media server with the relay over a cache folder of its own, for bench/relevo/medir.py.
// Prints its base address, then answers each line "<servidor> <token> <ruta>" on standard
// input with the relay address of that track (or "ERROR <text>").
#include <iostream>
#include <string>

#include "stream/relevo.h"
#include "stream/servidor_medios.h"
#include "stream/token_hex.h"

int main(int argc, char** argv) {
  using namespace rk::stream;
  if (argc != 2) {
    std::cerr << "uso: bench_relevo <carpeta de la caché de audio>\n";
    return 2;
  }
  RegistroMediosRemotos registro;
  std::string base;
  EntornoRelevo entorno;
  entorno.carpeta_audio = argv[1];
  entorno.registro = &registro;
  entorno.base = [&base] { return base; };

  OpcionesServidorMedios opciones;
  opciones.carpetas = std::vector<std::string>{argv[1]};  // the cached files, as local files too
  opciones.relevo = relevo_manejador(entorno);
  auto servidor = ServidorHttpMedios::abrir(std::move(opciones), token_hex_generar());
  if (!servidor) {
    std::cerr << servidor.error() << "\n";
    return 1;
  }
  base = url_base_texto((*servidor)->estado());
  std::cout << base << std::endl;

  std::string servidor_cuenta, token, ruta;
  while (std::cin >> servidor_cuenta >> token >> ruta) {
    auto r = remoto_preparar(servidor_cuenta, token, ruta, entorno);
    std::cout << (r ? *r : "ERROR " + r.error()) << std::endl;
  }
  return 0;
}
