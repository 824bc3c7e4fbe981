#include "app/actualizaciones_comandos.h"

#include "actualizaciones/comprobacion.h"
#include "actualizaciones/descarga.h"
#include "actualizaciones/estado_actualizador.h"
#include "actualizaciones/instalador.h"
#include "shell/shell.h"

namespace rk::app {
namespace {

// The command's own sentence when a shutdown drops its body before it ran.
Comando con_texto_cancelado(Comando c, const char* texto) {
  c.texto_cancelado = texto;
  return c;
}

// Refused at once while a download runs; the request and the checks wait on the pool.
PasoAsincrono version_comprobar(const Argumentos& a, const shell::Llamada&) {
  auto estado = a.actualizador();
  if (auto permitida = actualizaciones::comprobacion_permitida(*estado); !permitida)
    return Contestacion::fallo(permitida.error());
  return CuerpoBloqueante([estado] {
    return Contestacion::de_registro(actualizaciones::version_comprobar(*estado));
  });
}

// The try-lock before the pool; the transfer and its progress on it; the flag released
// whatever the body's outcome (a body dropped before it ran: al_cancelar).
PasoAsincrono version_descargar(const Argumentos& a, const shell::Llamada&) {
  auto estado = a.actualizador();
  if (auto reservada = actualizaciones::descarga_reservar(*estado); !reservada)
    return Contestacion::fallo(reservada.error());
  shell::Canal canal = a.canal("onProgress");
  return CuerpoBloqueante([estado, canal] {
    struct Liberar {
      actualizaciones::EstadoActualizador& e;
      ~Liberar() { e.descargando.exchange(false); }
    } liberar{*estado};
    comun::CanalProgreso progreso = [canal](const nlohmann::json& m) { canal.enviar(m); };
    return Contestacion::de(actualizaciones::actualizacion_descargar(*estado, progreso));
  });
}

// `silenciosa` is read by the row and changes nothing: the steps are the same.
PasoAsincrono version_instalar(const Argumentos& a, const shell::Llamada&) {
  auto descarga = actualizaciones::descarga_lista_copiar(*a.actualizador());
  if (!descarga) return Contestacion::fallo(descarga.error());
  shell::Shell* shell = a.manejador();
  return CuerpoBloqueante([descarga = std::move(*descarga), shell] {
    auto r = actualizaciones::instalador_abrir(
        descarga, [shell](const std::string& ruta) { return shell->abrir_con_sistema(ruta); });
    return r ? Contestacion::ok(nlohmann::json{{"instaladorAbierto", true}}) : Contestacion::fallo(r.error());
  });
}

}  // namespace

std::vector<Comando> actualizaciones_comandos(const Proveedores&) {
  Comando descargar = con_texto_cancelado(
      fila_tarea("version_descargar", {arg::manejador(), arg::upd(), arg::canal("onProgress")}, version_descargar),
      "La descarga no pudo completarse");
  descargar.al_cancelar = [](const Argumentos& a) { a.actualizador()->descargando.store(false); };
  return {
      con_texto_cancelado(fila_tarea("version_comprobar", {arg::upd()}, version_comprobar),
                          "No se pudo completar la comprobación"),
      std::move(descargar),
      con_texto_cancelado(fila_tarea("version_instalar", {arg::manejador(), arg::upd(), arg::booleano_op("silenciosa")},
                                     version_instalar),
                          "No se pudo abrir la actualización"),
      fila_ventana("version_cancelar", {arg::upd()},
                   [](const Argumentos& a, const shell::Llamada&) {
                     actualizaciones::version_cancelar(*a.actualizador());
                     return Contestacion::ok(nullptr);
                   }),
  };
}

}  // namespace rk::app
