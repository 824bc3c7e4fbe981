/*
 * Turns catalogue JSON into records and back, and reshapes the server's reply into the record that
 * is answered and stored.
 */
#include "ondal/catalogo_servidor.h"

#include <utility>

namespace rk::ondal {

comun::Resultado<RespuestaCatalogo> respuesta_catalogo_leer(std::string_view cuerpo) {
  return comun::json_leer<RespuestaCatalogo>(cuerpo);
}

// No member is required here, whereas a reply without perfil or media fails.
comun::Resultado<CatalogoServidor> catalogo_copia_leer(std::string_view contenido) {
  return comun::json_leer<CatalogoServidor>(contenido);
}

std::string catalogo_servidor_a_json(const CatalogoServidor& catalogo) { return comun::json_escribir(catalogo); }

// Taken by value so a caller can move the reply in and the track list is not copied.
CatalogoServidor catalogo_de_respuesta(RespuestaCatalogo respuesta) {
  CatalogoServidor c;
  c.perfil = std::move(respuesta.perfil);
  c.media = std::move(respuesta.media);
  c.favoritos = std::move(respuesta.favoritos);
  c.costoCredito = respuesta.costo_credito;
  c.valorMoneda = respuesta.valor_moneda;
  c.sinConexion = false;
  return c;
}

}  // namespace rk::ondal
