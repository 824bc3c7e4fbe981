#include "ondal/cliente_servidor.h"

#include <thread>

#include "comun/json_escritor.h"
#include "comun/json_lector.h"
#include "comun/utf8.h"
#include "ondal/direccion_servidor.h"

namespace rk::ondal {

std::shared_ptr<equipo::EstadoEquipo> equipo_de(const OpcionesCliente& opciones) {
  return opciones.equipo ? opciones.equipo() : equipo::estado_equipo();
}

bool servidor_reintentar(const comun::FalloHttp& fallo, int intento, const OpcionesCliente& opciones,
                         Reenvio reenvio) {
  if (!fallo.reintentable || reenvio == Reenvio::nunca) return false;
  if (reenvio == Reenvio::si_nunca_salio && !fallo.nunca_salio) return false;
  const auto espera = kEsperaServidor * intento;
  if (opciones.dormir)
    opciones.dormir(espera);
  else
    std::this_thread::sleep_for(espera);
  return intento < kIntentosServidor;
}

std::string cuerpo_json(const nlohmann::json& valor) {
  comun::EscritorJson e(comun::FormaJson::compacta);
  e.valor(valor);
  return e.tomar();
}

std::string texto_ilegible(std::string_view descripcion) {
  return "Respuesta del servidor ilegible: " + std::string(descripcion);
}

comun::Resultado<void> direccion_servidor_permitida(const comun::DireccionHttp& d) {
  if (d.esquema == "https" || host_local(d.host)) return {};
  return comun::Fallo{"dirección rechazada: " + d.host + " sólo se admite con https"};
}

std::string texto_registro_ilegible(std::string_view descripcion) {
  return texto_ilegible("Failed to read JSON: " + std::string(descripcion));
}

comun::PeticionHttp peticion_servidor(std::string metodo, std::string url, const OpcionesCliente& opciones) {
  comun::PeticionHttp p;
  p.metodo = std::move(metodo);
  p.url = std::move(url);
  p.agente = std::string(kAgenteServidor);
  p.tiempo_conexion = opciones.tiempo_conexion;
  p.tiempo_total = opciones.tiempo_total;
  p.redirecciones_max = 5;
  p.ca_archivo = opciones.ca_archivo;
  p.cabeceras = {{"Accept", "application/json"}};
  p.direccion_permitida = direccion_servidor_permitida;
  equipo::cabeceras_equipo_agregar(p, equipo_de(opciones));
  return p;
}

std::string error_servidor_traducir(const comun::FalloHttp& fallo) { return kTextoSinConexion + fallo.texto; }

bool cuerpo_error_guardar(comun::RespuestaHttp& fallida, std::string_view pieza, std::size_t limite) {
  if (fallida.cuerpo.size() + pieza.size() > limite) {
    fallida.cuerpo.clear();
    fallida.cuerpo_excedido = true;
    return false;
  }
  fallida.cuerpo.append(pieza);
  return true;
}

std::string error_servidor_traducir(const comun::RespuestaHttp& respuesta,
                                    const std::shared_ptr<equipo::EstadoEquipo>& equipo) {
  // A body that was too long or broke off counts as empty: only the server's text is lost.
  std::string texto;
  if (!respuesta.cuerpo_excedido && respuesta.cuerpo_leido) texto = comun::utf8_reparado(respuesta.cuerpo);
  auto valor = comun::json_analizar(texto);
  if (valor && valor->is_object()) {
    const nlohmann::json& o = *valor;
    auto error = o.find("error");
    const bool hay_error = error != o.end() && error->is_string();
    auto codigo = o.find("codigo");
    if (codigo != o.end() && codigo->is_string() && codigo->get_ref<const std::string&>() == "EQUIPO_BANEADO" && equipo)
      equipo::equipo_bloquear(*equipo, hay_error ? error->get<std::string>() : std::string(kMotivoBloqueo));
    if (hay_error) return error->get<std::string>();
  }
  if (respuesta.estado == 404) return kTextoSinApi;
  return "El servidor respondió " + std::to_string(respuesta.estado) + ".";
}

comun::Resultado<comun::RespuestaHttp> servidor_enviar(const comun::PeticionHttp& peticion,
                                                       const OpcionesCliente& opciones, Reenvio reenvio,
                                                       bool* sin_respuesta) {
  bool ignorado = false;
  bool& desconocido = sin_respuesta ? *sin_respuesta : ignorado;
  desconocido = false;
  // Whether some attempt may have reached the server: then a write's outcome is not known,
  // even when a later attempt never left.
  bool pudo_llegar = false;
  for (int intento = 1;; ++intento) {
    comun::ResultadoHttp r = comun::http_enviar(peticion);
    if (auto* resp = std::get_if<comun::RespuestaHttp>(&r)) {
      if (resp->estado >= 400) {
        desconocido = resp->estado >= 500;
        return comun::Fallo{error_servidor_traducir(*resp, equipo_de(opciones))};
      }
      if (!resp->cuerpo_leido) {
        desconocido = true;
        return comun::Fallo{texto_ilegible(resp->cuerpo_leido.error())};
      }
      return std::move(*resp);
    }
    const auto& fallo = std::get<comun::FalloHttp>(r);
    // A redirect whose target was refused was answered, not applied.
    pudo_llegar = pudo_llegar || (!fallo.nunca_salio && !fallo.destino_rechazado);
    if (!servidor_reintentar(fallo, intento, opciones, reenvio)) {
      // A refused rule fails the same way every time and never reached a server, unless an
      // earlier attempt may have.
      desconocido = fallo.reintentable || pudo_llegar;
      std::string texto = error_servidor_traducir(fallo);
      if (pudo_llegar && peticion.metodo != "GET" && peticion.metodo != "HEAD") texto += kTextoSinConfirmar;
      return comun::Fallo{std::move(texto)};
    }
  }
}

namespace {

comun::Resultado<nlohmann::json> json_de(comun::Resultado<comun::RespuestaHttp> r) {
  if (!r) return comun::Fallo{r.error()};
  auto valor = comun::json_analizar(r->cuerpo);
  if (!valor) return comun::Fallo{texto_ilegible(valor.error())};
  return std::move(*valor);
}

}  // namespace

comun::Resultado<nlohmann::json> servidor_get_json(std::string url, const OpcionesCliente& opciones) {
  return json_de(servidor_enviar(peticion_servidor("GET", std::move(url), opciones), opciones));
}

comun::PeticionHttp peticion_post_json(std::string url, const nlohmann::json& cuerpo,
                                       const OpcionesCliente& opciones) {
  comun::PeticionHttp p = peticion_servidor("POST", std::move(url), opciones);
  p.cabeceras.emplace_back("Content-Type", "application/json");
  p.cuerpo = cuerpo_json(cuerpo);
  return p;
}

comun::Resultado<nlohmann::json> servidor_post_json(std::string url, const nlohmann::json& cuerpo,
                                                    const OpcionesCliente& opciones, Reenvio reenvio) {
  return json_de(servidor_enviar(peticion_post_json(std::move(url), cuerpo, opciones), opciones, reenvio));
}

}  // namespace rk::ondal
