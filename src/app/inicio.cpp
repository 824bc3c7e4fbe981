#include "app/inicio.h"

#include "comun/utf8.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "equipo/carpeta_audio.h"
#include "stream/relevo.h"
#include "shell/shell.h"
#include "stream/carpetas_servidas.h"

namespace rk::app {
namespace {

std::optional<std::string> archivo_leer(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream o;
  o << f.rdbuf();
  if (f.bad()) return std::nullopt;
  return o.str();
}

bool tiene_extension_part(const std::string& nombre) {
  auto punto = nombre.rfind('.');
  return punto != std::string::npos && punto != 0 && nombre.compare(punto + 1, std::string::npos, "part") == 0;
}

}  // namespace

void partes_barrer(const std::filesystem::path& carpeta) {
  std::error_code ec;
  std::filesystem::directory_iterator it(carpeta, ec), fin;
  if (ec) return;
  for (; it != fin; it.increment(ec)) {
    if (ec) break;
    const auto& ruta = it->path();
    // unlink removes files and links but never a folder of that name.
    if (tiene_extension_part(ruta.filename().string())) ::unlink(ruta.c_str());
  }
}

comun::Ajustes ajustes_cargar(const std::filesystem::path& ruta) {
  auto texto = archivo_leer(ruta);
  if (!texto || !comun::utf8_valido(*texto)) return comun::ajustes_predeterminados();
  auto ajustes = comun::ajustes_analizar(*texto);
  if (!ajustes) return comun::ajustes_predeterminados();
  return std::move(ajustes).valor();
}

Preparacion inicio_ejecutar(const OpcionesInicio& o) {
  Preparacion p;

  p.actualizador = std::make_shared<EstadoActualizador>();
  if (o.destinos.actualizador) o.destinos.actualizador(p.actualizador);

  p.directorios = directorios_resolver(o.entorno);

  std::filesystem::path audio = p.directorios.cache / "audio";
  std::error_code ec;
  std::filesystem::create_directories(audio, ec);
  if (!ec) {
    partes_barrer(audio);
    p.carpeta_audio = audio;
    if (o.destinos.carpeta_audio) o.destinos.carpeta_audio(audio);
  }

  auto equipo = std::make_shared<equipo::EstadoEquipo>();
  if (o.shell) {
    shell::Shell* shell = o.shell;
    equipo->emitir = [shell](const std::string& evento, const nlohmann::json& datos) { shell->emitir(evento, datos); };
  }
  equipo->ruta = p.directorios.config / "equipo.json";
  auto texto = archivo_leer(equipo->ruta);
  std::optional<equipo::Disco> leido = texto ? equipo::disco_leer(*texto) : std::nullopt;
  equipo->disco = leido ? std::move(*leido) : equipo::Disco{};
  equipo::disco_completar(equipo->disco, o.identidad);
  equipo->inicio = std::chrono::steady_clock::now();
  (void)equipo::disco_guardar(*equipo);  // a failed write leaves the identity in memory
  p.equipo = equipo;
  if (o.destinos.equipo) o.destinos.equipo(equipo);

  auto app = std::make_shared<EstadoApp>();
  app->carpeta_cache = p.directorios.cache;
  app->ruta_ajustes = p.directorios.config / "ajustes.json";
  app->ajustes = ajustes_cargar(app->ruta_ajustes);
  p.app = app;
  if (o.destinos.app) o.destinos.app(app);
  return p;
}

comun::Resultado<void> aplicacion_preparar(shell::Shell& shell) {
  // Server tracks reach the media server's "/_ondal/" route through the relay; it reads the
  // audio folder and the identity for each request, so it may be in place before them.
  stream::relevo_fijar(stream::relevo_manejador());
  OpcionesInicio o;
  o.entorno = EntornoDirectorios::del_proceso();
  o.shell = &shell;
  o.destinos.actualizador = [&](std::shared_ptr<EstadoActualizador> e) { shell.registrar_estado(std::move(e)); };
  o.destinos.carpeta_audio = [](const std::filesystem::path& r) { equipo::carpeta_audio_fijar(r); };
  o.destinos.equipo = [](std::shared_ptr<equipo::EstadoEquipo> e) { equipo::estado_equipo_fijar(std::move(e)); };
  o.destinos.app = [&](std::shared_ptr<EstadoApp> e) {
    // What the media server may send: the music folders as saved (ajustes_guardar keeps
    // them current), the cache and the folders of imported images; never the settings or
    // the identity beside them.
    const auto config = e->ruta_ajustes.parent_path();
    stream::carpetas_programa_fijar(
        {e->carpeta_cache.string(), (config / "publicidad").string(), (config / "fondos").string()});
    stream::carpetas_musica_fijar(e->ajustes.carpetas);
    e->al_cambiar_carpetas = [](const std::vector<std::string>& c) { stream::carpetas_musica_fijar(c); };
    shell.registrar_estado(std::move(e));
  };
  inicio_ejecutar(o);
  return {};
}

}  // namespace rk::app
