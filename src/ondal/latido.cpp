#include "ondal/latido.h"

#include <mutex>
#include <utility>

#include "comun/ajustes.h"
#include "comun/hashes.h"
#include "comun/json_lector.h"
#include "comun/utf8.h"
#include "comun/version.h"
#include "equipo/telemetria.h"
#include "ondal/cliente_servidor.h"
#include "ondal/direccion_servidor.h"

namespace rk::ondal {
namespace {

using comun::Fallo;
using equipo::Disco;
using equipo::EstadoEquipo;

// An accepted reply becomes the stored state and lifts a block. Its `clave`, if any, is
// left out: the stored state reaches the page and the events, the device key never does.
void respuesta_guardar(Disco& d, nlohmann::json respuesta) {
  if (respuesta.is_object()) respuesta.erase("clave");
  d.baneado = false;
  d.motivo.clear();
  d.estado = std::move(respuesta);
}

const std::string* texto_miembro(const nlohmann::json& valor, const char* nombre) {
  if (!valor.is_object()) return nullptr;
  auto it = valor.find(nombre);
  if (it == valor.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// Both values are checked before anything is stored: a reply that lacks one must leave the
// previous server's session and key where they were, not beside the new address, or the
// next heartbeat would hand the old key to the new server.
comun::Resultado<void> registro_guardar(EstadoEquipo& e, const std::string& servidor, const std::string& cuenta,
                                        nlohmann::json respuesta) {
  const std::string* sesion = texto_miembro(respuesta, "sesion");
  if (!sesion) return Fallo{"Falta la sesión del equipo"};
  const std::string* clave = texto_miembro(respuesta, "clave");
  if (!clave) return Fallo{"Falta la clave del equipo"};
  {
    std::lock_guard<std::mutex> l(e.cerrojo);
    Disco& d = e.disco;
    d.servidor = servidor;
    d.cuenta = cuenta;
    d.sesion = *sesion;
    d.clave = *clave;
    respuesta_guardar(d, std::move(respuesta));
  }
  return equipo::disco_guardar(e);
}

// The registration body from the identity, or null when the identity already holds a session
// for this server and account.
nlohmann::json registro_cuerpo(EstadoEquipo& e, const std::string& servidor, const std::string& cuenta,
                               const std::string& token) {
  std::lock_guard<std::mutex> l(e.cerrojo);
  const Disco& d = e.disco;
  if (!d.sesion.empty() && d.servidor == servidor && d.cuenta == cuenta) return nullptr;
  return {{"arquitectura", equipo::kArquitectura},
          {"equipo_id", d.id},
          {"instalacion", d.instalacion},
          {"nombre", d.nombre},
          {"so", d.so},
          {"tipo_id", d.tipo_id},
          {"token", token},
          {"version_app", comun::kVersion},
          {"version_so", d.version_so}};
}

}  // namespace

std::string cuenta_huella(std::string_view token) { return comun::sha256_hex(token); }

comun::PeticionHttp agente_telemetria_crear(std::string url, const nlohmann::json& cuerpo,
                                            const OpcionesLatido& opciones) {
  comun::PeticionHttp p;
  p.metodo = "POST";
  p.url = std::move(url);
  p.agente = std::string(kAgenteTelemetria);
  p.tiempo_conexion = opciones.tiempo_conexion;
  p.tiempo_total = opciones.tiempo_total;
  opciones.desvios.aplicar(p);
  p.cabeceras = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  p.cuerpo = cuerpo_json(cuerpo);
  p.direccion_permitida = direccion_servidor_permitida;
  return p;
}

comun::Resultado<nlohmann::json> latido_respuesta_atender(const comun::ResultadoHttp& resultado, EstadoEquipo& equipo) {
  const auto* respuesta = std::get_if<comun::RespuestaHttp>(&resultado);
  if (!respuesta) return Fallo{kTextoLatidoSinRespuesta};
  if (respuesta->estado < 400) {
    if (!respuesta->cuerpo_leido) return Fallo{kTextoLatidoIlegible};
    auto valor = comun::json_analizar(respuesta->cuerpo);
    if (!valor) return Fallo{kTextoLatidoIlegible};
    return std::move(*valor);
  }

  // A body that is not a JSON object (HTML, cut, too long) counts as an empty one.
  nlohmann::json cuerpo = nlohmann::json::object();
  if (respuesta->cuerpo_leido && !respuesta->cuerpo_excedido)
    if (auto valor = comun::json_analizar(comun::utf8_reparado(respuesta->cuerpo)); valor && valor->is_object())
      cuerpo = std::move(*valor);
  const std::string* error = texto_miembro(cuerpo, "error");
  std::string texto = error ? *error : std::string(kTextoLatidoRechazado);
  Fallo fallo{std::move(texto)};
  const std::string* codigo = texto_miembro(cuerpo, "codigo");
  if (codigo && *codigo == "EQUIPO_BANEADO") {
    equipo::equipo_bloquear(equipo, fallo.texto);
    fallo.codigo = kCodigoEquipoBloqueado;
  } else if (codigo && *codigo == "EQUIPO_NO_REGISTRADO") {
    {
      std::lock_guard<std::mutex> l(equipo.cerrojo);
      equipo.disco.sesion.clear();
      equipo.disco.clave.clear();
    }
    (void)equipo::disco_guardar(equipo);
  }
  return fallo;
}

comun::Resultado<nlohmann::json> latido_enviar(const std::shared_ptr<EstadoEquipo>& equipo,
                                               const comun::Ajustes& ajustes, const nlohmann::json& metricas,
                                               const nlohmann::json& ubicacion, const OpcionesLatido& opciones) {
  if (!equipo) return Fallo{kTextoSinEquipo};
  if (ajustes.token.empty()) return equipo::informe_equipo_construir(*equipo);
  // Taken before the turn: the snapshot runs nmcli, and no lock waits on an outside program.
  nlohmann::json sistema = opciones.telemetria ? opciones.telemetria() : equipo::telemetria_sistema_tomar();
  std::lock_guard<std::mutex> conexion(equipo->conexion);

  // The address the identity stores and the identity headers compare with: the account
  // client's rule (so its requests, which go to the same base, carry the headers too), but
  // without a default server, since a device registers only with a server the settings name.
  const std::string servidor = servidor_base(ajustes.servidor);
  const std::string cuenta = cuenta_huella(ajustes.token);

  if (nlohmann::json registro = registro_cuerpo(*equipo, servidor, cuenta, ajustes.token); !registro.is_null()) {
    auto r = latido_respuesta_atender(
        comun::http_enviar(agente_telemetria_crear(comun::url_api_en(servidor, "equipos/registrar"), registro, opciones)),
        *equipo);
    if (!r) return r.fallo();
    if (auto hecho = registro_guardar(*equipo, servidor, cuenta, std::move(*r)); !hecho) return hecho.fallo();
  }

  nlohmann::json cuerpo = {{"token", ajustes.token},
                           {"version_app", comun::kVersion},
                           {"uptime", equipo::equipo_uptime(*equipo)},
                           {"metricas", metricas},
                           {"ubicacion", ajustes.compartirUbicacion ? ubicacion : nlohmann::json(nullptr)},
                           {"ubicacion_activa", ajustes.compartirUbicacion}};
  if (sistema.is_object() && !sistema.empty()) cuerpo["sistema"] = std::move(sistema);

  comun::PeticionHttp p = agente_telemetria_crear(comun::url_api_en(servidor, "equipos/latido"), cuerpo, opciones);
  equipo::cabeceras_equipo_agregar(p, equipo);
  auto r = latido_respuesta_atender(comun::http_enviar(p), *equipo);
  if (!r) return r.fallo();
  {
    std::lock_guard<std::mutex> l(equipo->cerrojo);
    respuesta_guardar(equipo->disco, std::move(*r));
  }
  if (auto hecho = equipo::disco_guardar(*equipo); !hecho) return hecho.fallo();

  nlohmann::json informe = equipo::informe_equipo_construir(*equipo);
  if (equipo->emitir) equipo->emitir("equipo:estado", informe);
  return informe;
}

}  // namespace rk::ondal
