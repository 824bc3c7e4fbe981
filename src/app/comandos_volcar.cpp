// Writes the command table as JSON, for the page's check that each of its command wrappers
// names a real command with its real argument keys (web/src/puente/contrato.test.ts):
//   [{"nombre": "ondal_folio", "hilo": "bloqueante",
//     "argumentos": [{"clave": "estado", "tipo": "estado", "opcional": false}, ...],
//     "codigos": ["sin_conexion", ...]}, ...]
// Kinds "estado", "estado_actualizador", "ventana" and "manejador" are filled in by the
// program, never sent by the page. "codigos": the codes of the failures the page acts on that
// the command answers (Comando::codigos), the only ones the page can get from it; every row
// lists those of the account-server client (codigos_comunes) first.
//
// Usage: rukcantarel_comandos ARCHIVO.json
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/despachador.h"
#include "comun/archivo_atomico.h"

namespace {

const char* tipo_nombre(rk::app::Tipo t) {
  using rk::app::Tipo;
  switch (t) {
    case Tipo::app: return "estado";
    case Tipo::upd: return "estado_actualizador";
    case Tipo::ventana: return "ventana";
    case Tipo::manejador: return "manejador";
    case Tipo::texto: return "texto";
    case Tipo::booleano: return "booleano";
    case Tipo::entero: return "entero";
    case Tipo::byte: return "byte";
    case Tipo::textos: return "textos";
    case Tipo::json: return "json";
    case Tipo::registro: return "registro";
    case Tipo::canal: return "canal";
  }
  return "";
}

const char* hilo_nombre(rk::app::Hilo h) {
  switch (h) {
    case rk::app::Hilo::ventana: return "ventana";
    case rk::app::Hilo::bloqueante: return "bloqueante";
    case rk::app::Hilo::tarea: return "tarea";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: %s ARCHIVO.json\n", argv[0]);
    return 2;
  }
  nlohmann::json tabla = nlohmann::json::array();
  for (const auto& c : rk::app::comandos_tabla(rk::app::proveedores_programa())) {
    nlohmann::json argumentos = nlohmann::json::array();
    for (const auto& p : c.parametros)
      argumentos.push_back({{"clave", p.clave}, {"tipo", tipo_nombre(p.tipo)}, {"opcional", p.opcional}});
    tabla.push_back({{"nombre", c.nombre},
                     {"hilo", hilo_nombre(c.hilo)},
                     {"argumentos", std::move(argumentos)},
                     {"codigos", c.codigos}});
  }
  if (auto escrito = rk::comun::archivo_escribir_atomico(argv[1], tabla.dump(2) + "\n"); !escrito) {
    std::fprintf(stderr, "no se pudo escribir %s: %s\n", argv[1], escrito.error().c_str());
    return 1;
  }
  return 0;
}
