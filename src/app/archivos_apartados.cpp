/*
 * Writes estado.apartados as JSON text, one object per entry in stored order, and returns it in
 * the reply's texto; no entries give an empty array.
 */
#include "app/archivos_apartados.h"

#include "comun/json_escritor.h"

namespace rk::app {

Contestacion archivos_apartados(const EstadoApp& estado) {
  comun::EscritorJson e;
  e.arreglo_abrir();
  for (const auto& a : estado.apartados) {
    e.objeto_abrir();
    e.clave("archivo");
    e.texto(a.archivo);
    e.clave("copia");
    e.texto(a.copia.string());
    e.objeto_cerrar();
  }
  e.arreglo_cerrar();
  Contestacion r = Contestacion::ok(nullptr);
  r.texto = e.tomar();
  return r;
}

}  // namespace rk::app
