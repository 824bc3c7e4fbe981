#pragma once
// Playback and media: the local media server's addresses (url_local, stream_base), server
// tracks through the relay (stream_remoto), offline downloads (descargar_pista,
// descargas_lista, descargas_borrar), the automatic audio cache (audio_cache_estado,
// audio_cache_vaciar) and the copy of a track to a chosen file (pista_exportar).
#include <functional>
#include <vector>

#include "app/comando.h"
#include "app/estados.h"
#include "catalogo/pista.h"
#include "comun/progreso.h"

namespace rk::app {

std::vector<Comando> stream_comandos(const Proveedores& proveedores);

// descargar_pista {ruta, titulo, artista, genero}: the role and the session are checked on
// the worker, the transfer runs on the blocking pool; answers the stored size.
CuerpoAsincrono descargar_pista_cuerpo();
// descargas_lista {}: the valid downloads, in stored order.
Contestacion descargas_lista();
// descargas_borrar {rutas}: after the role check, how many downloads went.
Contestacion descargas_borrar(EstadoApp& estado, const std::vector<std::string>& rutas);
// audio_cache_estado {}: {bytes, canciones} of the unpinned cache.
Contestacion audio_cache_estado();
// audio_cache_vaciar {}: null.
Contestacion audio_cache_vaciar();

// pista_exportar {pista, destino, onProgress}, before the blocking body: a blocked device
// and a server track without an account are refused before the destination is looked at.
// `bloqueado` is the device's flag (equipo_bloqueado_consultar in the program).
PasoAsincrono pista_exportar(EstadoApp& estado, const catalogo::Pista& pista, const std::string& destino,
                             comun::CanalProgreso progreso, const std::function<bool()>& bloqueado);
CuerpoAsincrono pista_exportar_cuerpo();

}  // namespace rk::app
