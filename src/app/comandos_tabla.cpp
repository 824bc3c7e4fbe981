#include <mutex>

#include "actualizaciones/estado_actualizador.h"
#include "app/ajustes_comandos.h"
#include "app/archivos_apartados.h"
#include "app/carpetas_revisar_comando.h"
#include "app/catalogo_local_comando.h"
#include "app/comandos_internos.h"
#include "app/descargas_comandos.h"
#include "app/despachador.h"
#include "app/estados.h"
#include "app/importar_imagenes.h"
#include "app/ondal_catalogo_comando.h"
#include "catalogo/pista_json.h"
#include "ondal/bloqueadas.h"
#include "ondal/estado_cuenta.h"
#include "ondal/sesion_cuenta.h"
#include "ondal/sesion_servidor.h"
#include "ondal/videollamada.h"
#include "portadas/portadas_estado.h"
#include "stream/relevo.h"
#include "stream/ruta_url.h"

namespace rk::app {
namespace {

Parametro app() { return {"estado", Tipo::app}; }
Parametro upd() { return {"estado", Tipo::upd}; }
Parametro ventana() { return {"ventana", Tipo::ventana}; }
Parametro manejador() { return {"app", Tipo::manejador}; }
Parametro texto(const char* k) { return {k, Tipo::texto}; }
Parametro texto_op(const char* k) { return {k, Tipo::texto, true}; }
Parametro booleano(const char* k) { return {k, Tipo::booleano}; }
Parametro booleano_op(const char* k) { return {k, Tipo::booleano, true}; }
Parametro entero(const char* k) { return {k, Tipo::entero}; }
Parametro byte(const char* k) { return {k, Tipo::byte}; }
Parametro textos(const char* k) { return {k, Tipo::textos}; }
Parametro json(const char* k) { return {k, Tipo::json}; }
Parametro json_op(const char* k) { return {k, Tipo::json, true}; }
Parametro canal(const char* k) { return {k, Tipo::canal}; }

// Records whose readers come with their features (Tarifas); until then any JSON value is
// taken, and the command answers that it is not available yet.
Parametro registro(const char* k) {
  return {k, Tipo::registro, false, [](const nlohmann::json& v) -> comun::Resultado<std::any> {
            return std::any(v);
          }};
}

Parametro registro_ajustes() {
  return {"ajustes", Tipo::registro, false, [](const nlohmann::json& v) -> comun::Resultado<std::any> {
            auto r = comun::ajustes_analizar_valor(v);
            if (!r) return r.fallo();
            return std::any(std::move(r).valor());
          }};
}

Parametro registro_pista() {
  return {"pista", Tipo::registro, false, [](const nlohmann::json& v) -> comun::Resultado<std::any> {
            auto r = catalogo::pista_leer_valor(v);
            if (!r) return r.fallo();
            return std::any(std::move(r).valor());
          }};
}

Comando sinc(const char* n, std::vector<Parametro> p) { return {n, Modo::sincrono, std::move(p), {}, {}, {}, {}}; }
Comando asinc(const char* n, std::vector<Parametro> p) { return {n, Modo::asincrono, std::move(p), {}, {}, {}, {}}; }

}  // namespace

std::vector<Comando> comandos_tabla(const Proveedores& prov) {
  std::vector<Comando> t = {
      // Answered inside the dispatcher, but for vc_api and ondal_desbloquear, which wait on the
      // account server off the UI thread.
      sinc("vc_api", {app(), texto("metodo"), texto("ruta"), json_op("cuerpo")}),
      sinc("url_local", {texto("ruta")}),
      sinc("stream_base", {}),
      sinc("portadas_estado", {app()}),
      sinc("version_cancelar", {upd()}),
      sinc("ondal_desbloquear", {app(), entero("id")}),
      sinc("wifi_ajustes_sistema", {}),
      // Settings.
      asinc("ajustes_leer", {app()}),
      // Beyond the page's original set: where a damaged settings or identity file was kept.
      asinc("archivos_apartados", {app()}),
      sinc("ajustes_guardar", {app(), registro_ajustes()}),
      asinc("publicidad_importar", {app(), textos("rutas")}),
      asinc("fondo_importar", {app(), texto("ruta")}),
      // Local catalogue, playback and media.
      asinc("catalogo_local", {app(), booleano("recargar"), canal("onProgress"), booleano_op("compacto")}),
      // Beyond the page's original set: the folders a scan could not walk.
      asinc("carpetas_revisar", {app()}),
      asinc("stream_remoto", {app(), texto("ruta")}),
      asinc("descargar_pista", {app(), texto("ruta"), texto("titulo"), texto("artista"), texto("genero")}),
      sinc("descargas_lista", {}),
      sinc("descargas_borrar", {app(), textos("rutas")}),
      sinc("audio_cache_estado", {}),
      sinc("audio_cache_vaciar", {}),
      asinc("pista_exportar", {app(), registro_pista(), texto("destino"), canal("onProgress")}),
      // Account server and session.
      asinc("ondal_entrar", {app(), texto("usuario"), texto("clave")}),
      asinc("ondal_probar", {app(), texto("servidor"), texto("token")}),
      asinc("ondal_estado", {app()}),
      asinc("ondal_catalogo", {app(), canal("onProgress")}),
      sinc("ondal_salir", {app()}),
      // Paid play and server queue.
      asinc("ondal_credito", {app(), texto("t"), texto("solicitud")}),
      asinc("ondal_reiniciar_creditos", {app(), texto("solicitud")}),
      sinc("ondal_monedas", {app()}),
      sinc("ondal_folio", {app(), texto("code")}),
      asinc("ondal_moneda_teclado", {app(), byte("canal"), texto("solicitud")}),
      asinc("ondal_tarifas", {app()}),
      asinc("ondal_guardar_tarifas", {app(), registro("tarifas")}),
      asinc("ondal_cola", {app()}),
      asinc("ondal_cola_estado", {app(), entero("id"), texto("nuevo")}),
      asinc("ondal_anuncios", {app()}),
      // Device registration and telemetry.
      sinc("equipo_estado", {}),
      asinc("equipo_latido", {app(), json("metricas"), json_op("ubicacion")}),
      asinc("equipo_ubicacion", {app()}),
      // Operator panel.
      sinc("ondal_control", {app()}),
      sinc("ondal_guardar_control",
           {app(), texto("anuncio"), booleano("anuncioActivo"), booleano("mantenimiento"), entero("umbralBajo")}),
      sinc("ondal_historial", {app(), texto("periodo"), texto("orden")}),
      sinc("ondal_bloquear", {app(), texto("title")}),
      sinc("ondal_comando", {app(), texto("command"), entero("value"), texto_op("sesion")}),
      sinc("ondal_favorito", {app(), texto("path")}),
      asinc("ondal_equipos", {app()}),
      // Online covers.
      asinc("portada_buscar", {app(), texto("artista"), texto("album")}),
      sinc("portada_guardada", {app(), texto("artista"), texto("album")}),
      asinc("portadas_limpiar", {app()}),
      // Self-update.
      asinc("version_comprobar", {upd()}),
      asinc("version_descargar", {manejador(), upd(), canal("onProgress")}),
      asinc("version_instalar", {manejador(), upd(), booleano_op("silenciosa")}),
      // System integration.
      asinc("wifi_operacion", {app(), texto("accion"), texto_op("ssid"), texto_op("bssid"), texto_op("clave")}),
      asinc("sistema_accion", {manejador(), texto("accion")}),
      asinc("ventana_pantalla_completa", {ventana()}),
      asinc("permisos_operacion", {texto("accion"), texto_op("permiso")}),
      asinc("pantallas_inalambricas", {texto("accion"), texto_op("url")}),
      asinc("dispositivo_kiosco", {booleano("activar")}),
  };

  auto poner = [&](const char* nombre, CuerpoSincrono c) {
    for (auto& e : t)
      if (e.nombre == nombre) e.sincrono = std::move(c);
  };
  auto poner_asincrono = [&](const char* nombre, CuerpoAsincrono c) {
    for (auto& e : t)
      if (e.nombre == nombre) e.asincrono = std::move(c);
  };
  auto cancelado = [&](const char* nombre, const char* texto_propio) {
    for (auto& e : t)
      if (e.nombre == nombre) e.texto_cancelado = texto_propio;
  };

  // Without a media server the two address commands stay unavailable.
  if (prov.medios_base) {
  poner("url_local", [medios = prov.medios_base](const Argumentos& a, const shell::Llamada&) {
    return Contestacion::ok(stream::url_local_texto(medios(), a.texto("ruta")));
  });
  poner("stream_base", [medios = prov.medios_base](const Argumentos&, const shell::Llamada&) {
    return Contestacion::ok(medios());
  });
  }
  poner("portadas_estado", [espera = prov.portadas_espera](const Argumentos& a, const shell::Llamada&) {
    portadas::EstadoPortadas e = portadas::portadas_contar(a.app().carpeta_cache);
    // The folder is read first; the pause table's lock is taken only for its own walk.
    e.espera_segundos = espera ? espera() : 0;
    return Contestacion::ok(portadas::portadas_estado_json(e));
  });
  poner("version_cancelar", [](const Argumentos& a, const shell::Llamada&) {
    actualizaciones::version_cancelar(*a.actualizador());
    return Contestacion::ok(nullptr);
  });
  // Both wait on the account server: their bodies run off the UI thread.
  poner("vc_api", [](const Argumentos& a, const shell::Llamada&) {
    auto r = ondal::vc_api(a.app(), a.texto("metodo"), a.texto("ruta"), a.json_opcional("cuerpo"));
    if (!r) return Contestacion::fallo(r.error());
    return Contestacion::ok(std::move(*r));
  });
  poner("ondal_desbloquear", [](const Argumentos& a, const shell::Llamada&) {
    auto r = ondal::ondal_desbloquear(a.app(), a.entero("id"));
    if (!r) return Contestacion::fallo(r.error());
    return Contestacion::registro(*r);
  });
  for (auto& e : t)
    if (e.nombre == "vc_api" || e.nombre == "ondal_desbloquear") e.fuera_de_ui = true;
  poner("wifi_ajustes_sistema", [](const Argumentos&, const shell::Llamada&) { return wifi_ajustes_sistema(); });

  poner("ajustes_guardar", [](const Argumentos& a, const shell::Llamada&) {
    return ajustes_guardar(a.app(), a.registro<comun::Ajustes>("ajustes"));
  });
  poner_asincrono("catalogo_local", catalogo_local_cuerpo());
  // Music kept on this PC: the two transfers run on the blocking pool; the list, the
  // deletion and the cache commands only touch the audio folder.
  poner_asincrono("descargar_pista", descargar_pista_cuerpo());
  poner_asincrono("pista_exportar", pista_exportar_cuerpo());
  poner("descargas_lista", [](const Argumentos&, const shell::Llamada&) { return descargas_lista(); });
  poner("descargas_borrar", [](const Argumentos& a, const shell::Llamada&) {
    return descargas_borrar(a.app(), a.textos("rutas"));
  });
  poner("audio_cache_estado", [](const Argumentos&, const shell::Llamada&) { return audio_cache_estado(); });
  poner("audio_cache_vaciar", [](const Argumentos&, const shell::Llamada&) { return audio_cache_vaciar(); });
  poner_asincrono("ondal_catalogo", ondal_catalogo_cuerpo());
  poner_asincrono("carpetas_revisar", carpetas_revisar_cuerpo());
  poner_asincrono("ajustes_leer", [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    return ajustes_leer(a.app());
  });
  poner_asincrono("archivos_apartados", [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    return archivos_apartados(a.app());
  });
  poner_asincrono("publicidad_importar", [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    return publicidad_importar(a.app(), a.textos("rutas"));
  });
  poner_asincrono("fondo_importar", [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    return fondo_importar(a.app(), a.texto("ruta"));
  });
  // The session is read at once; the check request waits on the blocking pool.
  poner_asincrono("stream_remoto", [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    auto sesion = ondal::sesion_servidor_obtener(a.app());
    if (!sesion) return Contestacion::fallo(sesion.error());
    return CuerpoBloqueante([s = std::move(*sesion), ruta = a.texto("ruta")] {
      auto r = stream::remoto_preparar(s.servidor, s.token, ruta);
      return r ? Contestacion::ok(std::move(*r)) : Contestacion::fallo(r.error());
    });
  });

  // The account: the three that reach the server wait on the blocking pool; logging out
  // only writes the settings and stays on the UI thread.
  auto en_bloqueo = [&](const char* nombre, std::function<Contestacion(const Argumentos&)> cuerpo) {
    poner_asincrono(nombre, [cuerpo](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
      return CuerpoBloqueante([cuerpo, a] { return cuerpo(a); });
    });
  };
  en_bloqueo("ondal_entrar", [](const Argumentos& a) {
    auto r = ondal::ondal_entrar(a.app(), a.texto("usuario"), a.texto("clave"));
    return r ? Contestacion::registro(*r) : Contestacion::fallo(r.error());
  });
  en_bloqueo("ondal_probar", [](const Argumentos& a) {
    auto r = ondal::ondal_probar(a.app(), a.texto("servidor"), a.texto("token"));
    return r ? Contestacion::registro(*r) : Contestacion::fallo(r.error());
  });
  en_bloqueo("ondal_estado", [](const Argumentos& a) {
    auto r = ondal::ondal_estado(a.app());
    return r ? Contestacion::registro(*r) : Contestacion::fallo(r.error());
  });
  poner("ondal_salir", [](const Argumentos& a, const shell::Llamada&) {
    return ajustes_responder(ondal::ondal_salir(a.app()));
  });

  cancelado("version_comprobar", "No se pudo completar la comprobación");
  cancelado("version_descargar", "La descarga no pudo completarse");
  cancelado("version_instalar", "No se pudo abrir la actualización");
  for (auto& e : t)
    if (e.nombre == "version_descargar")
      e.al_cancelar = [](const Argumentos& a) { a.actualizador()->descargando.store(false); };
  return t;
}

}  // namespace rk::app
