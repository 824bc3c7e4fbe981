/*
 * Joins the rows of every listed subsystem into one table, in list order, without checking for
 * repeated names.
 */
#include "app/actualizaciones_comandos.h"
#include "app/ajustes_comandos.h"
#include "app/catalogo_comandos.h"
#include "app/cobro_comandos.h"
#include "app/cuenta_comandos.h"
#include "app/despachador.h"
#include "app/equipo_comandos.h"
#include "app/panel_comandos.h"
#include "app/portadas_comandos.h"
#include "app/sistema_comandos.h"
#include "app/stream_comandos.h"

namespace rk::app {

// Each subsystem's rows, with their handlers, are in app/<subsistema>_comandos.cpp.
std::vector<Comando> comandos_tabla(const Proveedores& prov) {
  std::vector<Comando> t;
  // Each function returns a fresh vector that lives until its inner loop ends, so its rows can be
  // moved out instead of copied.
  for (auto filas : {ajustes_comandos, catalogo_comandos, stream_comandos, cuenta_comandos, cobro_comandos,
                     equipo_comandos, panel_comandos, portadas_comandos, actualizaciones_comandos, sistema_comandos})
    for (auto& c : filas(prov)) t.push_back(std::move(c));
  return t;
}

}  // namespace rk::app
