#include "ondal/cliente_servidor.h"

#include <thread>

#include "comun/decimal.h"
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

namespace {
constexpr std::string_view kTextoIlegible = "Respuesta del servidor ilegible";
}  // namespace

std::string texto_ilegible(std::string_view descripcion) {
  return std::string(kTextoIlegible) + ": " + std::string(descripcion);
}

std::string texto_para_encargado(std::string_view texto) {
  if (texto.starts_with(kTextoIlegible)) return std::string(kTextoIlegible) + ".";
  return std::string(texto);
}

comun::Resultado<void> direccion_servidor_permitida(const comun::DireccionHttp& d) {
  if (d.esquema == "https" || host_local(d.host)) return {};
  return comun::Fallo{"dirección rechazada: " + d.host + " sólo se admite con https"};
}

comun::Fallo fallo_ilegible(std::string texto, bool escritura) {
  comun::Fallo f{std::move(texto)};
  f.codigo = kCodigoRespuestaInesperada;
  f.sin_veredicto = escritura;
  f.contestada = escritura;
  return f;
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

comun::Fallo error_servidor_traducir(const comun::FalloHttp& fallo) {
  // The server was reached: it sends the jukebox elsewhere.
  if (fallo.destino_rechazado) return comun::Fallo{texto_otra_direccion(fallo.destino)};
  comun::Fallo f{kTextoSinConexion + fallo.texto};
  f.codigo = kCodigoSinConexion;
  return f;
}

std::string texto_otra_direccion(std::string_view destino) {
  if (destino.empty()) return std::string(kTextoOtraDireccion) + ": " + kTextoCorregirDireccion;
  return std::string(kTextoOtraDireccion) + " (" + std::string(destino) + "): " + kTextoCorregirDireccionAhi;
}

bool cuerpo_error_guardar(comun::RespuestaHttp& fallida, std::string_view pieza, std::size_t limite) {
  if (fallida.cuerpo.size() + pieza.size() > limite) {
    fallida.cuerpo.clear();
    fallida.cuerpo_excedido = true;
    return false;
  }
  fallida.cuerpo.append(pieza);
  return true;
}

comun::Fallo error_servidor_traducir(const comun::RespuestaHttp& respuesta,
                                     const std::shared_ptr<equipo::EstadoEquipo>& equipo) {
  const long e = respuesta.estado;
  comun::Fallo f;
  f.rechazo = e >= 400 && e < 500 && e != 408 && e != 429;
  // A body that was too long or broke off counts as empty: only the server's text is lost.
  std::string texto;
  if (!respuesta.cuerpo_excedido && respuesta.cuerpo_leido) texto = comun::utf8_reparado(respuesta.cuerpo);
  auto valor = comun::json_analizar(texto);
  bool baneado = false;
  if (valor && valor->is_object()) {
    const nlohmann::json& o = *valor;
    auto error = o.find("error");
    const bool hay_error = error != o.end() && error->is_string();
    auto codigo = o.find("codigo");
    baneado = codigo != o.end() && codigo->is_string() && codigo->get_ref<const std::string&>() == "EQUIPO_BANEADO";
    if (baneado && equipo)
      equipo::equipo_bloquear(*equipo, hay_error ? error->get<std::string>() : std::string(kMotivoBloqueo));
    if (hay_error) {
      f.texto = error->get<std::string>();
      if (baneado) f.codigo = kCodigoEquipoBloqueado;
      return f;
    }
  }
  f.texto = e == 404 ? std::string(kTextoSinApi) : "El servidor respondió " + std::to_string(e) + ".";
  f.codigo = baneado ? kCodigoEquipoBloqueado : kCodigoRespuestaInesperada;
  return f;
}

namespace {

// Whether a request of that method changes something on the server (anything but GET and
// HEAD): only such a request has an outcome to be unknown.
bool escritura(std::string_view metodo) { return metodo != "GET" && metodo != "HEAD"; }

// The wait a reply asks for before the next try, in delta-seconds, bounded.
std::optional<std::chrono::seconds> reintentar_tras_leer(const comun::RespuestaHttp& r) {
  auto valor = r.cabecera("Retry-After");
  if (!valor) return std::nullopt;
  auto segundos = comun::decimal_leer(*valor);
  if (!segundos) return std::nullopt;
  return std::chrono::seconds(std::min<std::uint64_t>(*segundos, kMayorReintentarTras.count()));
}

// A reply with this status is no verdict on a write: the server did not process it (408,
// 429), could not say (500 and above) or sent it elsewhere (a redirect not followed).
bool sin_veredicto(long estado) { return estado == 408 || estado == 429 || estado >= 500 || estado < 400; }

// A reply with this status asks the client to leave the server alone for a while.
bool pide_esperar(long estado) { return estado == 408 || estado == 429 || estado == 503; }

}  // namespace

comun::Resultado<comun::RespuestaHttp> servidor_enviar(const comun::PeticionHttp& peticion,
                                                       const OpcionesCliente& opciones, Reenvio reenvio) {
  const bool es_escritura = escritura(peticion.metodo);
  // Whether some attempt may have reached the server: then a write's outcome is not known,
  // even when a later attempt never left.
  bool pudo_llegar = false;
  for (int intento = 1;; ++intento) {
    comun::ResultadoHttp r = comun::http_enviar(peticion);
    if (auto* resp = std::get_if<comun::RespuestaHttp>(&r)) {
      // A write's redirect answered as the reply (not followed) is no reply of the service's own.
      if (resp->estado >= 400 || (resp->estado >= 300 && es_escritura)) {
        comun::Fallo f = error_servidor_traducir(*resp, equipo_de(opciones));
        f.sin_veredicto = es_escritura && sin_veredicto(resp->estado);
        f.contestada = f.sin_veredicto && !pide_esperar(resp->estado);
        if (pide_esperar(resp->estado)) f.reintentar_tras = reintentar_tras_leer(*resp);
        return f;
      }
      if (!resp->cuerpo_leido) return fallo_ilegible(texto_ilegible(resp->cuerpo_leido.error()), es_escritura);
      return std::move(*resp);
    }
    const auto& fallo = std::get<comun::FalloHttp>(r);
    // A redirect whose target was refused was answered, not applied.
    pudo_llegar = pudo_llegar || (!fallo.nunca_salio && !fallo.destino_rechazado);
    if (!servidor_reintentar(fallo, intento, opciones, reenvio)) {
      comun::Fallo f = error_servidor_traducir(fallo);
      if (pudo_llegar && es_escritura) f.texto += kTextoSinConfirmar;
      // A refused rule fails the same way every time and never reached a server, unless an
      // earlier attempt may have. A redirect whose target was refused is the server sending the
      // write elsewhere: no verdict on it, and it may go again once the address is right.
      f.sin_veredicto = es_escritura && (fallo.reintentable || pudo_llegar || fallo.destino_rechazado);
      f.contestada = es_escritura && fallo.destino_rechazado;
      return f;
    }
  }
}

namespace {

comun::Resultado<nlohmann::json> json_de(comun::Resultado<comun::RespuestaHttp> r, bool es_escritura) {
  if (!r) return r.fallo();
  auto valor = comun::json_analizar(r->cuerpo);
  if (!valor) return fallo_ilegible(texto_ilegible(valor.error()), es_escritura);
  return std::move(*valor);
}

}  // namespace

comun::Resultado<nlohmann::json> servidor_get_json(std::string url, const OpcionesCliente& opciones) {
  return json_de(servidor_enviar(peticion_servidor("GET", std::move(url), opciones), opciones), false);
}

comun::PeticionHttp peticion_post_json(std::string url, const nlohmann::json& cuerpo,
                                       const OpcionesCliente& opciones) {
  comun::PeticionHttp p = peticion_servidor("POST", std::move(url), opciones);
  p.cabeceras.emplace_back("Content-Type", "application/json");
  p.cuerpo = cuerpo_json(cuerpo);
  p.redireccion_cambia_metodo = false;
  return p;
}

comun::Resultado<nlohmann::json> servidor_post_json(std::string url, const nlohmann::json& cuerpo,
                                                    const OpcionesCliente& opciones, Reenvio reenvio) {
  return json_de(servidor_enviar(peticion_post_json(std::move(url), cuerpo, opciones), opciones, reenvio), true);
}

}  // namespace rk::ondal
