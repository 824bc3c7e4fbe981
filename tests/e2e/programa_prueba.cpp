// The real shell and page with a command handler made for exercising the bridge.
#include <thread>
#include <vector>

#include "app/contexto_generado.h"
#include "app/ventana_regla.h"
#include "shell/shell.h"

namespace {

using nlohmann::json;

bool atender(rk::shell::Llamada l) {
  const json& a = l.args;
  if (l.comando == "prueba_eco") {
    l.respuesta.resolver(a.value("valor", json(nullptr)));
    return true;
  }
  if (l.comando == "prueba_error") {
    l.respuesta.rechazar("No se pudo: prueba");
    return true;
  }
  if (l.comando == "prueba_grande") {
    std::size_t n = a.value("bytes", 1000);
    l.respuesta.resolver(json{{"datos", std::string(n, 'x')}});
    return true;
  }
  if (l.comando == "prueba_canal") {
    auto canal = l.shell->canal(l.ventana, a.value("onProgress", json(nullptr)), "onProgress", l.comando);
    if (!canal) {
      l.respuesta.rechazar(canal.error());
      return true;
    }
    int hilos = a.value("hilos", 4), mensajes = a.value("mensajes", 100);
    std::thread([c = *canal, hilos, mensajes, r = l.respuesta] {
      std::vector<std::thread> ts;
      for (int h = 0; h < hilos; ++h) {
        ts.emplace_back([&c, h, mensajes] {
          for (int n = 0; n < mensajes; ++n) c.enviar(json{{"hilo", h}, {"n", n}});
        });
      }
      for (auto& t : ts) t.join();
      r.resolver(hilos * mensajes);
    }).detach();
    return true;
  }
  if (l.comando == "prueba_evento") {
    std::thread([s = l.shell, ev = a.value("evento", "prueba"), r = l.respuesta] {
      s->emitir(ev, json{{"desde", "hilo"}});
      r.resolver(nullptr);
    }).detach();
    return true;
  }
  if (l.comando == "prueba_salir") {
    l.respuesta.resolver(nullptr);
    l.shell->salir(a.value("codigo", 0));
    return true;
  }
  return false;
}

}  // namespace

int main() {
  rk::shell::Constructor c;
  c.manejador_comandos(atender);
  c.oyente_ventana(rk::app::ventana_evento_atender);
  auto shell = c.construir(rk::app::contexto_generado(tabla_recursos_web()));
  if (!shell) return 1;
  return (*shell)->ejecutar();
}
