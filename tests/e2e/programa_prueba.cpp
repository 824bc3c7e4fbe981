// The real shell and page with a command handler made for exercising the bridge.
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/contexto_generado.h"
#include "app/ventana_regla.h"
#include "catalogo/pista_json.h"
#include "shell/shell.h"

namespace {

using nlohmann::json;

// A catalogue of about `bytes` bytes written by the catalogue's own writer, as the catalogue
// commands answer: records with accents and numbers. Made once per size.
const std::string& catalogo_prueba(std::size_t bytes) {
  static std::mutex m;
  static std::map<std::size_t, std::string> hechos;
  std::lock_guard<std::mutex> l(m);
  auto [it, nuevo] = hechos.try_emplace(bytes);
  if (!nuevo) return it->second;
  static const char* const kGeneros[] = {"Cumbia", "Norteño", "Bolero", "Electrónica", "Clásica", "Salsa"};
  rk::catalogo::Catalogo c;
  std::size_t total = 0;
  for (std::size_t i = 0; total < bytes; ++i) {
    rk::catalogo::Pista p;
    const std::string genero = kGeneros[i % 6];
    const std::string artista = "Artista Peña " + std::to_string(i % 997) + " y Los Güeros";
    p.titulo = "Canción número " + std::to_string(i) + " (versión año " + std::to_string(1960 + i % 60) + ")";
    p.artista = artista;
    p.album = "Álbum " + std::to_string(i / 12);
    p.genero = genero;
    p.duracion = 120.5 + static_cast<double>(i % 300) * 0.731;
    p.tipo = i % 20 ? "audio" : "video";
    p.origen = "local";
    p.ruta = "/música/" + genero + "/" + artista + "/" + std::to_string(i) + " - Canción.mp3";
    p.id = "l:" + p.ruta;
    if (i % 3 == 0) p.portada = "/caché/carátulas/" + std::to_string(1000000007ull * i % 0xffffffffull) + ".jpg";
    p.tamano = 3000000 + i * 7919 % 5000000;
    p.categoria = genero;
    total += rk::catalogo::pista_a_json(p).size() + 1;
    c.pistas.push_back(std::move(p));
  }
  for (const char* g : kGeneros) c.categorias.push_back({g, std::nullopt, c.pistas.size() / 6});
  it->second = rk::catalogo::catalogo_a_json(c);
  return it->second;
}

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
    l.respuesta.resolver_texto(catalogo_prueba(a.value("bytes", std::size_t{1000})));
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
