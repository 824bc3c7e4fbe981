#include "app/ajustes_comandos.h"

#include <mutex>

#include "app/importar_imagenes.h"
#include "comun/archivo_apartar.h"
#include "comun/json_escritor.h"

namespace rk::app {
std::vector<Comando> ajustes_comandos(const Proveedores&) {
  return {
      fila_tarea("ajustes_leer", {arg::app()},
                 [](const Argumentos& a, const shell::Llamada&) { return ajustes_leer(a.app()); }),
      // Where a damaged settings or identity file was kept at start.
      fila_tarea("archivos_apartados", {arg::app()},
                 [](const Argumentos& a, const shell::Llamada&) { return archivos_apartados(a.app()); }),
      // Flushes ajustes.json to disk and resolves the music folders (a network mount may
      // stall): off the UI thread, saves still one at a time and in order.
      fila_bloqueante("ajustes_guardar", {arg::app(), arg::registro("ajustes", comun::ajustes_analizar_valor)},
                      [](const Argumentos& a, const shell::Llamada&) {
                        return ajustes_guardar(a.app(), a.registro<comun::Ajustes>("ajustes"));
                      }),
      fila_tarea("publicidad_importar", {arg::app(), arg::textos("rutas")},
                 [](const Argumentos& a, const shell::Llamada&) {
                   return publicidad_importar(a.app(), a.textos("rutas"));
                 }),
      fila_tarea("fondo_importar", {arg::app(), arg::texto("ruta")},
                 [](const Argumentos& a, const shell::Llamada&) { return fondo_importar(a.app(), a.texto("ruta")); }),
  };
}

Contestacion ajustes_responder(const comun::Resultado<comun::Ajustes>& resultado) {
  if (!resultado) return Contestacion::fallo(resultado.error());
  return Contestacion::registro(*resultado);
}

Contestacion ajustes_leer(EstadoApp& estado) { return ajustes_responder(comun::ajustes_clonar(estado)); }

Contestacion ajustes_guardar(EstadoApp& estado, const comun::Ajustes& nuevo) {
  bool carpetas_cambiaron = false;
  auto guardado = comun::ajustes_cambiar(
      estado,
      [&](comun::Ajustes& a) {
        carpetas_cambiaron = a.carpetas != nuevo.carpetas;
        comun::ajustes_de_la_pagina(estado, a, nuevo);
        return true;
      },
      comun::SiNoSeEscribe::descartar,
      [&](const comun::Ajustes& a) {
        // Still inside the save's turn, so two saves cannot leave the older folders served;
        // resolving them may wait on a stalled mount, which no reader of the settings does.
        if (carpetas_cambiaron && estado.al_cambiar_carpetas) estado.al_cambiar_carpetas(a.carpetas);
      });
  if (!guardado) return ajustes_responder(guardado.fallo());
  if (carpetas_cambiaron) {
    catalogo::CatalogoGuardado soltado;
    {
      std::lock_guard<std::mutex> l(estado.cerrojo_catalogo);
      soltado.swap(estado.catalogo);
      ++estado.generacion_carpetas;
    }
    // Released outside the lock: a big catalogue takes a while to free.
  }
  return ajustes_responder(std::move(**guardado));
}

comun::Resultado<void> descarga_rol_comprobar(EstadoApp& estado) {
  std::string rol;
  {
    std::lock_guard<std::mutex> l(estado.cerrojo_ajustes);
    rol = estado.ajustes.rol;
  }
  if (rol == "bar" || rol == "admin") return {};
  return comun::Fallo{.texto = kTextoRolDescarga, .codigo = kCodigoRolDescarga};
}

Contestacion archivos_apartados(const EstadoApp& estado) {
  comun::EscritorJson e;
  e.arreglo_abrir();
  for (const auto& a : estado.apartados) {
    e.objeto_abrir();
    e.clave("archivo");
    e.texto(a.archivo);
    e.clave("copia");
    e.texto(a.copia.string());
    if (!a.copia.empty()) {
      e.clave("copias");
      e.entero(static_cast<std::int64_t>(comun::kCopiasApartadas));
    }
    if (!a.error.empty()) {
      e.clave("error");
      e.texto(a.error);
    }
    e.objeto_cerrar();
  }
  e.arreglo_cerrar();
  Contestacion r = Contestacion::ok(nullptr);
  r.texto = e.tomar();
  return r;
}

}  // namespace rk::app
