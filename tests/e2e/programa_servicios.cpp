// The real program (shell, page, command table) whose outside services go to the fakes named
// on its command line, handed to the application through its constructor:
//
//   rukcantarel_servicios_prueba --ca FAKE_CA.pem --conectar www.wikidata.org:443:127.0.0.1:PORT ...
//                                [--clave-firma BASE64] [--espera-monedas MS]
//
// --ca may come more than once (the CAs of several fakes, joined into one file); --conectar
// once per CONNECT_TO route; --clave-firma is the public key the fake update server signs its
// offers with; --espera-monedas is an account's first wait after the server gave no verdict on
// one of its coins (the longest is four times it). The shipped program reads no arguments and
// injects nothing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/aplicacion.h"

namespace {

[[noreturn]] void uso(const std::string& motivo) {
  std::fprintf(stderr, "%s\nuso: rukcantarel_servicios_prueba [--ca ARCHIVO]... [--conectar HOST:PUERTO:HOST:PUERTO]... "
               "[--clave-firma BASE64] [--espera-monedas MS]\n",
               motivo.c_str());
  std::exit(2);
}

// One CA file for libcurl: the only one given, or all of them joined in a private file.
std::string cas_unir(const std::vector<std::string>& cas) {
  if (cas.size() <= 1) return cas.empty() ? "" : cas[0];
  char plantilla[] = "/tmp/rk-cas-XXXXXX";
  if (!mkdtemp(plantilla)) uso("no se pudo crear la carpeta de las CA");
  const std::string unidas = std::string(plantilla) + "/cas.pem";
  std::ofstream salida(unidas);
  for (const auto& ca : cas) salida << std::ifstream(ca).rdbuf() << '\n';
  return unidas;
}

}  // namespace

int main(int argc, char** argv) {
  rk::app::OpcionesPrograma opciones;
  std::vector<std::string> cas;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) uso("falta el valor de " + a);
    if (a == "--ca") cas.push_back(argv[++i]);
    else if (a == "--conectar") opciones.servicios.conectar_a.push_back(argv[++i]);
    else if (a == "--clave-firma") opciones.clave_firma = argv[++i];
    else if (a == "--espera-monedas") {
      const std::chrono::milliseconds ms(std::stoll(argv[++i]));
      opciones.reintentos_monedas = {ms, ms * 4};
    }
    else uso("opción desconocida: " + a);
  }
  opciones.servicios.ca_archivo = cas_unir(cas);
  rk::app::aplicacion_ejecutar(tabla_recursos_web(), std::move(opciones));
}
