/*
 * Builds the table of media commands and holds the bodies that connect a call to the stream
 * functions. A row ties a command name and its declared arguments to a body. The two address
 * commands answer from the provider, the list, deletion and cache commands are blocking rows, and
 * stream_remoto, descargar_pista and pista_exportar are task rows that check first and leave the
 * slow part to a later step. A failed check becomes the answer itself, so no transfer starts after
 * a refusal.
 */
#include "app/stream_comandos.h"

#include <cstdlib>

#include "app/ajustes_comandos.h"
#include "catalogo/pista_json.h"
#include "equipo/estado_equipo.h"
#include "ondal/medio_servidor.h"
#include "ondal/sesion_servidor.h"
#include "stream/cache_audio_estado.h"
#include "stream/descargas.h"
#include "stream/exportacion.h"
#include "stream/relevo.h"
#include "stream/ruta_url.h"

namespace rk::app {
namespace {

// The session is read at once; the check request waits on the blocking pool.
PasoAsincrono stream_remoto(const Argumentos& a, const shell::Llamada&) {
  // The body may run after this function has returned, so it owns a copy of ruta instead of a
  // reference into the arguments.
  return con_sesion(a, [ruta = a.texto("ruta")](const ondal::SesionServidor& s) {
    return Contestacion::de(stream::remoto_preparar(s.servidor, s.token, ruta));
  });
}

}  // namespace

std::vector<Comando> stream_comandos(const Proveedores& prov) {
  // The program always has a media server; a dispatcher made without one is a broken test.
  if (!prov.medios_base) std::abort();
  // The provider is copied into the closure, so the row doesn't depend on prov staying alive, and
  // it is called on each request, so the base address is not frozen when the table is built.
  auto url_local = [medios = prov.medios_base](const Argumentos& a, const shell::Llamada&) {
    return Contestacion::ok(stream::url_local_texto(medios(), a.texto("ruta")));
  };
  auto stream_base = [medios = prov.medios_base](const Argumentos&, const shell::Llamada&) {
    return Contestacion::ok(medios());
  };
  return {
      fila_ventana("url_local", {arg::texto("ruta")}, url_local),
      fila_ventana("stream_base", {}, stream_base),
      con_codigos(fila_tarea("stream_remoto", {arg::app(), arg::texto("ruta")}, stream_remoto),
                  {ondal::kCodigoMedioRetirado}),
      // Music kept on this PC: the two transfers run on the blocking pool; the list, the
      // deletion (gigabytes, then the list flushed to disk) and the cache commands touch only
      // the audio folder, off the UI thread all the same.
      con_codigos(fila_tarea("descargar_pista",
                             {arg::app(), arg::texto("ruta"), arg::texto("titulo"), arg::texto("artista"),
                              arg::texto("genero")},
                             descargar_pista_cuerpo()),
                  {kCodigoRolDescarga, stream::kCodigoLimiteLleno, stream::kCodigoNoCabe}),
      fila_bloqueante("descargas_lista", {},
                      [](const Argumentos&, const shell::Llamada&) { return descargas_lista(); }),
      fila_bloqueante("descargas_borrar", {arg::app(), arg::textos("rutas")},
                      [](const Argumentos& a, const shell::Llamada&) {
                        return descargas_borrar(a.app(), a.textos("rutas"));
                      }),
      fila_bloqueante("audio_cache_estado", {},
                      [](const Argumentos&, const shell::Llamada&) { return audio_cache_estado(); }),
      fila_bloqueante("audio_cache_vaciar", {},
                      [](const Argumentos&, const shell::Llamada&) { return audio_cache_vaciar(); }),
      fila_tarea("pista_exportar",
                 {arg::app(), arg::registro("pista", catalogo::pista_leer_valor), arg::texto("destino"), arg::canal("onProgress")},
                 pista_exportar_cuerpo()),
  };
}

// The role comes first, so a device without it is refused before a session is looked up. The four
// texts are copied because the transfer runs after the arguments may be gone.
CuerpoAsincrono descargar_pista_cuerpo() {
  return [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    if (auto rol = descarga_rol_comprobar(a.app()); !rol) return Contestacion::fallo(rol.fallo());
    return con_sesion(a, [ruta = a.texto("ruta"), titulo = a.texto("titulo"), artista = a.texto("artista"),
                          genero = a.texto("genero")](const ondal::SesionServidor& s) {
      return Contestacion::de(stream::descarga_ejecutar({s.servidor, s.token, ruta, titulo, artista, genero}));
    });
  };
}

Contestacion descargas_lista() {
  // The null value only makes a successful answer; the list itself travels in texto as JSON that
  // is already written.
  Contestacion c = Contestacion::ok(nullptr);
  // Written by our writer so each record keeps its declared member order.
  c.texto = comun::json_escribir(stream::descargas_listar());
  return c;
}

Contestacion descargas_borrar(EstadoApp& estado, const std::vector<std::string>& rutas) {
  // Checked before the stream call, so a refused request deletes nothing, not even part of rutas.
  if (auto rol = descarga_rol_comprobar(estado); !rol) return Contestacion::fallo(rol.fallo());
  return Contestacion::ok(stream::descargas_borrar(rutas));
}

Contestacion audio_cache_estado() { return Contestacion::registro(stream::cache_audio_estado()); }

Contestacion audio_cache_vaciar() {
  stream::cache_audio_vaciar();
  return Contestacion::ok(nullptr);
}

// Answers in one of two ways: a finished failure, or a blocking body that does the copy. The flag
// is read once, here; a device blocked after this point does not stop an export already handed
// over.
PasoAsincrono pista_exportar(EstadoApp& estado, const catalogo::Pista& pista, const std::string& destino,
                             comun::CanalProgreso progreso, const std::function<bool()>& bloqueado) {
  if (bloqueado()) return Contestacion::fallo(stream::kTextoExportarBloqueado);
  // The last two fields, servidor and token, start empty and stay so unless the track comes from
  // the server, so exporting other tracks needs no session.
  stream::PedidoExportacion p{destino, pista.origen, pista.ruta, {}, {}};
  if (pista.origen == "servidor") {
    auto sesion = ondal::sesion_servidor_obtener(estado);
    if (!sesion) return Contestacion::fallo(sesion.error());
    p.servidor = std::move(sesion->servidor);
    p.token = std::move(sesion->token);
  }
  // The request and the progress channel move into the body, which then owns everything it uses;
  // capturing pista or destino by reference could leave it reading dead objects.
  return CuerpoBloqueante([p = std::move(p), progreso = std::move(progreso)] {
    return Contestacion::de(stream::exportacion_ejecutar(p, progreso));
  });
}

CuerpoAsincrono pista_exportar_cuerpo() {
  return [](const Argumentos& a, const shell::Llamada&) -> PasoAsincrono {
    shell::Canal canal = a.canal("onProgress");
    // The channel is captured by value so that progress can still be sent from the blocking body,
    // after this lambda has returned.
    comun::CanalProgreso progreso = [canal](const nlohmann::json& m) { canal.enviar(m); };
    return pista_exportar(a.app(), a.registro<catalogo::Pista>("pista"), a.texto("destino"), std::move(progreso),
                          [] { return equipo::equipo_bloqueado_consultar(); });
  };
}

}  // namespace rk::app
