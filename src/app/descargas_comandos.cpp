/*
 * Answers the page's commands for downloaded tracks, the audio cache and exporting a track.
 * Downloads and exports first check on the worker whether they may run and take what they need
 * from the session, then hand a self-contained request to the blocking pool. The listing, deletion
 * and cache functions do their work directly in the caller's thread.
 */
#include "app/descargas_comandos.h"

#include "app/ajustes_comandos.h"
#include "equipo/estado_equipo.h"
#include "ondal/sesion_servidor.h"
#include "stream/cache_audio_estado.h"
#include "stream/descargas.h"
#include "stream/exportacion.h"

namespace rk::app {

CuerpoAsincrono descargar_pista_cuerpo() {
  return [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    // The role is checked before the session, so a refused role answers with its own error even
    // when there is no session either.
    if (auto rol = descarga_rol_comprobar(a.app()); !rol) return Contestacion::fallo(rol.error());
    auto sesion = ondal::sesion_servidor_obtener(a.app());
    if (!sesion) return Contestacion::fallo(sesion.error());
    stream::PedidoDescarga p{sesion->servidor, sesion->token, a.texto("ruta"),
                             a.texto("titulo"), a.texto("artista"), a.texto("genero")};
    // The request owns its server, token and texts, so the blocking part needs neither the
    // arguments nor the application state.
    return CuerpoBloqueante([p = std::move(p)] {
      auto r = stream::descarga_ejecutar(p);
      return r ? Contestacion::ok(*r) : Contestacion::fallo(r.error());
    });
  };
}

Contestacion descargas_lista() {
  // The null only marks success; the page receives the text set below.
  Contestacion c = Contestacion::ok(nullptr);
  // Written by our writer so each record keeps its declared member order.
  c.texto = comun::json_escribir(stream::descargas_listar());
  return c;
}

Contestacion descargas_borrar(EstadoApp& estado, const std::vector<std::string>& rutas) {
  if (auto rol = descarga_rol_comprobar(estado); !rol) return Contestacion::fallo(rol.error());
  return Contestacion::ok(stream::descargas_borrar(rutas));
}

Contestacion audio_cache_estado() { return Contestacion::registro(stream::cache_audio_estado()); }

Contestacion audio_cache_vaciar() {
  stream::cache_audio_vaciar();
  return Contestacion::ok(nullptr);
}

PasoAsincrono pista_exportar(EstadoApp& estado, const catalogo::Pista& pista, const std::string& destino,
                             comun::CanalProgreso progreso, const std::function<bool()>& bloqueado) {
  // Called once, before any session lookup, and never kept for the blocking part, so the caller's
  // function need only outlive this call.
  if (bloqueado()) return Contestacion::fallo(stream::kTextoExportarBloqueado);
  stream::PedidoExportacion p{destino, pista.origen, pista.ruta, {}, {}};
  // Only a track whose origin is "servidor" needs a session; any other origin leaves server and
  // token empty and can be exported without an account.
  if (pista.origen == "servidor") {
    auto sesion = ondal::sesion_servidor_obtener(estado);
    if (!sesion) return Contestacion::fallo(sesion.error());
    p.servidor = std::move(sesion->servidor);
    p.token = std::move(sesion->token);
  }
  return CuerpoBloqueante([p = std::move(p), progreso = std::move(progreso)] {
    auto r = stream::exportacion_ejecutar(p, progreso);
    return r ? Contestacion::ok(*r) : Contestacion::fallo(r.error());
  });
}

CuerpoAsincrono pista_exportar_cuerpo() {
  return [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    // The progress closure holds its own copy of the channel, since it is used later on the
    // blocking pool.
    shell::Canal canal = a.canal("onProgress");
    comun::CanalProgreso progreso = [canal](const nlohmann::json& m) { canal.enviar(m); };
    return pista_exportar(a.app(), a.registro<catalogo::Pista>("pista"), a.texto("destino"), std::move(progreso),
                          [] { return equipo::equipo_bloqueado_consultar(); });
  };
}

}  // namespace rk::app
