/*
 * Turns one reply from the update server into an answer for the caller and a stored offer for the
 * later download. The reply's size and shape are checked first, then its version is compared with
 * the running one, and the offer and signature checks run just for a newer version. `comprobada`
 * is written under its lock after the last check that can fail, so actualizacion_descargar finds
 * either the earlier result or a fully checked one.
 */
#include "actualizaciones/comprobacion.h"

#include "actualizaciones/oferta.h"
#include "actualizaciones/orden_version.h"
#include "actualizaciones/peticion_actualizaciones.h"
#include "comun/ajustes.h"
#include "comun/fatal.h"
#include "comun/version.h"

namespace rk::actualizaciones {

comun::Resultado<void> comprobacion_permitida(const EstadoActualizador& estado) {
  if (estado.descargando.load()) return comun::Fallo{kTextoDescargaEnCurso};
  return {};
}

std::string url_version() {
  return comun::url_api_en(base_actualizaciones(), "version?plataforma=" + std::string(kPlataforma) +
                                                       "&arquitectura=" + std::string(kArquitectura));
}

comun::Resultado<ConsultaVersion> version_comprobar(EstadoActualizador& estado) {
  comun::PeticionHttp p = peticion_actualizaciones(estado.opciones, url_version());
  p.cabeceras = {{"Accept", "application/json"}};  // no Accept-Encoding: the client asks for gzip
  p.tiempo_total = kTotalComprobacion;
  // One byte past the limit tells a reply that is too long from one of exactly 65,536 bytes, which
  // still passes the size test below.
  p.leer_hasta = kRespuestaMaxima + 1;
  comun::ResultadoHttp r = comun::http_enviar(p);
  auto* respuesta = std::get_if<comun::RespuestaHttp>(&r);
  if (!respuesta || respuesta->estado >= 400) return comun::Fallo{kTextoSinConexion};
  auto cuerpo = comun::cuerpo_leer_limitado(std::move(*respuesta));
  if (!cuerpo) return comun::Fallo{kTextoInterrumpida};
  if (cuerpo->size() > kRespuestaMaxima) return comun::Fallo{kTextoDemasiadoGrande};

  auto oferta = version_leer(*cuerpo);
  if (!oferta) return comun::Fallo{kTextoRespuestaInvalida};
  if (oferta->version.size() > kVersionMaxima) return comun::Fallo{kTextoVersionLarga};
  auto ofrecida = version_semantica_analizar(oferta->version);
  if (!ofrecida) return comun::Fallo{kTextoVersionInvalida};
  static const auto actual = version_semantica_analizar(comun::kVersion);
  if (!actual) comun::fatal(std::string("versión del programa inválida: ") + comun::kVersion);
  const bool nueva = version_comparar(*ofrecida, *actual) > 0;

  if (nueva) {
    if (auto v = oferta_validar(*oferta, kPlataforma); !v) return v.fallo();
    if (auto f = firma_verificar(*oferta, estado.opciones.clave_publicador); !f) return f.fallo();
  }
  {
    std::lock_guard<std::mutex> l(estado.cerrojo_comprobada);
    // A reply that is not newer also drops an offer kept by an earlier check, so a download asked
    // for afterwards ends with kTextoSinOferta.
    estado.comprobada = nueva ? std::optional<Version>(*oferta) : std::nullopt;
  }
  ConsultaVersion c{comun::kVersion, std::string(kPlataforma), std::string(kArquitectura), std::nullopt};
  // Moved only now, because the store into `comprobada` above copied from the same object.
  if (nueva) c.disponible = std::move(*oferta);
  return c;
}

}  // namespace rk::actualizaciones
