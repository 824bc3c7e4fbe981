#include "app/inicio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "comun/archivo_apartar.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/descriptor.h"
#include "comun/error_sistema.h"
#include "comun/supervisor.h"
#include "comun/hilo_ventana.h"
#include "comun/utf8.h"

#include "equipo/carpeta_audio.h"
#include "portadas/cache_leer.h"
#include "portadas/servicio_portadas.h"
#include "stream/descargas.h"
#include "stream/relevo.h"
#include "shell/shell.h"
#include "stream/carpetas_servidas.h"

namespace rk::app {
namespace {

// ajustes.json and equipo.json are a few kilobytes; anything far bigger is not ours.
constexpr std::uint64_t kMaximoRegistro = 16 * 1024 * 1024;

enum class Hallazgo { ausente, leido, inutilizable, vedado };

struct Lectura {
  Hallazgo hallazgo;
  std::string texto;
};

// A folder or pipe at the path is not a file of ours: it counts as absent and is not kept
// aside (the record's next write replaces a pipe; a folder stays and that write fails). A file
// that exists but cannot be read counts as unusable, unless this user may not read it: then it
// is someone else's, whole as far as anyone knows, and is left as it is.
Lectura registro_leer(const std::filesystem::path& ruta) {
  auto r = comun::archivo_leer(ruta, kMaximoRegistro);
  if (r) return {Hallazgo::leido, std::move(r).valor()};
  if (r.numero() == ENOENT || r.numero() == ENOTDIR || r.numero() == comun::kArchivoNoRegular)
    return {Hallazgo::ausente, {}};
  if (comun::sin_permiso(r.numero())) return {Hallazgo::vedado, {}};
  return {Hallazgo::inutilizable, {}};
}

// Moved aside when it is there and of no use; one that may not be read is not.
bool apartable(Hallazgo h) { return h == Hallazgo::leido || h == Hallazgo::inutilizable; }

// Keeps an unusable record file beside the fresh one the program will write. When even the
// rename fails the file stays in place; nothing is reported, as for every failure here.
void apartar(const std::filesystem::path& ruta, std::vector<ArchivoApartado>& apartados) {
  auto copia = comun::archivo_apartar(ruta, std::chrono::system_clock::now());
  if (copia) apartados.push_back({ruta.filename().string(), std::move(copia).valor(), {}});
}

bool tiene_extension_part(const std::string& nombre) {
  auto punto = nombre.rfind('.');
  return punto != std::string::npos && punto != 0 && nombre.compare(punto + 1, std::string::npos, "part") == 0;
}

}  // namespace

std::vector<std::filesystem::path> inicio_archivos_vedados(const std::filesystem::path& config) {
  std::vector<std::filesystem::path> r;
  for (const char* nombre :
       {"ajustes.json", "equipo.json", kArchivoMonedas, kArchivoSesion, kArchivoCola, ondal::kArchivoPedidos}) {
    const auto ruta = config / nombre;
    const comun::Descriptor d(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!d && comun::sin_permiso(errno)) r.push_back(ruta);
  }
  return r;
}

void restos_barrer(const Directorios& d) {
  // The folders the program writes whole files into: a kill mid-write leaves a temporary
  // file that nothing else would ever remove (the audio folder's are the download list's).
  for (const auto& carpeta : {d.config, d.config / "publicidad", d.config / "fondos", d.cache, d.cache / "caratulas",
                              portadas::carpeta_portadas(d.cache)})
    (void)comun::archivo_atomico_limpiar_carpeta(carpeta);
}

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

comun::Ajustes ajustes_cargar(const std::filesystem::path& ruta, std::vector<ArchivoApartado>& apartados) {
  Lectura l = registro_leer(ruta);
  if (l.hallazgo == Hallazgo::leido && comun::utf8_valido(l.texto)) {
    if (auto ajustes = comun::ajustes_analizar(l.texto)) return std::move(ajustes).valor();
  }
  if (apartable(l.hallazgo)) apartar(ruta, apartados);
  return comun::ajustes_predeterminados();
}

Preparacion inicio_ejecutar(const OpcionesInicio& o) {
  Preparacion p;

  p.actualizador = std::make_shared<actualizaciones::EstadoActualizador>(o.actualizador);
  if (o.destinos.actualizador) o.destinos.actualizador(p.actualizador);

  p.directorios = directorios_resolver(o.entorno);
  restos_barrer(p.directorios);

  // Files found damaged are kept aside and listed for the page.
  std::vector<ArchivoApartado> apartados;
  std::filesystem::path audio = p.directorios.cache / "audio";
  std::error_code ec;
  std::filesystem::create_directories(audio, ec);
  if (!ec) {
    partes_barrer(audio);
    // The download list names pinned files that nothing else names: a damaged one is kept.
    if (auto copia = stream::descargas_revisar(audio))
      apartados.push_back({stream::kArchivoDescargas, std::move(*copia), {}});
    p.carpeta_audio = audio;
    if (o.destinos.carpeta_audio) o.destinos.carpeta_audio(audio);
  }

  auto equipo = std::make_shared<equipo::EstadoEquipo>();
  if (o.shell) {
    shell::Shell* shell = o.shell;
    equipo->emitir = [shell](const std::string& evento, const nlohmann::json& datos) { shell->emitir(evento, datos); };
  }
  equipo->ruta = p.directorios.config / "equipo.json";
  // A damaged identity is kept aside: it may hold the session the server gave this device.
  Lectura l = registro_leer(equipo->ruta);
  std::optional<equipo::Disco> leido;
  if (l.hallazgo == Hallazgo::leido) leido = equipo::disco_leer(l.texto);
  if (!leido && apartable(l.hallazgo)) apartar(equipo->ruta, apartados);
  equipo->disco = leido ? std::move(*leido) : equipo::Disco{};
  equipo::disco_completar(equipo->disco, o.identidad);
  equipo->inicio = std::chrono::steady_clock::now();
  // A failed write leaves the identity in memory; so does an identity this user may not read,
  // which may hold the session the server gave the device and is not written over.
  if (l.hallazgo != Hallazgo::vedado) (void)equipo::disco_guardar(*equipo);
  p.equipo = equipo;
  if (o.destinos.equipo) o.destinos.equipo(equipo);

  auto app = std::make_shared<EstadoApp>();
  app->carpeta_cache = p.directorios.cache;
  app->ruta_ajustes = p.directorios.config / "ajustes.json";
  app->ajustes = ajustes_cargar(app->ruta_ajustes, apartados);
  // Read here, before the list of damaged files is fixed for the page's first screen.
  app->pedidos.fijar(p.directorios.config / ondal::kArchivoPedidos);
  if (auto copia = app->pedidos.revisar()) apartados.push_back({ondal::kArchivoPedidos, std::move(*copia), {}});
  // A list that cannot be saved (a folder in its place) is told there too, and only there.
  if (auto fallo = app->pedidos.sin_guardar_tomar())
    apartados.push_back({ondal::kArchivoPedidos, {}, std::move(*fallo)});
  // Read here, so a damaged list is told on the first screen; coins an earlier run kept (killed,
  // switched off) are counted by this one.
  app->monedas.fijar(p.directorios.config / kArchivoMonedas);
  app->monedas.reintentos_fijar(o.reintentos_monedas);
  if (o.shell) {
    shell::Shell* shell = o.shell;
    // Told from the writer's thread once coins are on disk: the page, and the window's own
    // waiting screen while the page is lost.
    app->monedas.al_guardar([shell] {
      shell->emitir_a("main", "monedero:guardada", nullptr);
      shell->espera_refrescar("main");
    });
  }
  if (auto copia = app->monedas.revisar()) apartados.push_back({kArchivoMonedas, std::move(*copia), {}});
  if (auto fallo = app->monedas.sin_guardar_tomar()) apartados.push_back({kArchivoMonedas, {}, std::move(*fallo)});
  app->apartados = std::move(apartados);
  app->vuelta = o.vuelta;
  if (o.sesion) {
    app->sesion = o.sesion;
  } else {
    app->sesion->abrir(p.directorios.config / kArchivoSesion, o.vuelta.has_value());
  }
  p.app = app;
  if (o.destinos.app) o.destinos.app(app);
  return p;
}

comun::Resultado<void> aplicacion_preparar(shell::Shell& shell, const comun::DesviosRed& servicios,
                                           const std::string& clave_firma,
                                           const MonedasGuardadas::Reintentos& reintentos_monedas,
                                           std::shared_ptr<SesionGuardada> sesion) {
  // Runs on the window's thread before the page can load: equipo.json is written and
  // "hostname" may run here, as the start-up step requires.
  comun::EsperaPermitida arranque;
  portadas::OpcionesPortadas portadas;
  portadas.desvios = servicios;
  shell.registrar_estado(std::make_shared<portadas::ServicioPortadas>(std::move(portadas)));
  // Server tracks reach the media server's "/_ondal/" route through the relay; it reads the
  // audio folder and the identity for each request, so it may be in place before them.
  stream::relevo_fijar(stream::relevo_manejador());
  OpcionesInicio o;
  o.entorno = EntornoDirectorios::del_proceso();
  o.actualizador.desvios = servicios;
  o.actualizador.carpeta_cache = [entorno = o.entorno] { return carpeta_cache_resolver(entorno); };
  if (!clave_firma.empty()) o.actualizador.clave_publicador = clave_firma;
  o.shell = &shell;
  o.vuelta = comun::supervisor_vuelta();
  o.reintentos_monedas = reintentos_monedas;
  o.sesion = std::move(sesion);
  o.destinos.actualizador = [&](std::shared_ptr<actualizaciones::EstadoActualizador> e) {
    shell.registrar_estado(std::move(e));
  };
  o.destinos.carpeta_audio = [](const std::filesystem::path& r) { equipo::carpeta_audio_fijar(r); };
  o.destinos.equipo = [](std::shared_ptr<equipo::EstadoEquipo> e) { equipo::estado_equipo_fijar(std::move(e)); };
  o.destinos.app = [&](std::shared_ptr<EstadoApp> e) {
    // What the media server may send: the music folders as saved (ajustes_guardar keeps
    // them current), the cache and the folders of imported images; never the settings or
    // the identity beside them, even inside a music folder.
    stream::carpetas_programa_fijar(e->carpeta_cache, e->ruta_ajustes.parent_path());
    stream::carpetas_musica_fijar(e->ajustes.carpetas);
    e->al_cambiar_carpetas = [](const std::vector<std::string>& c) { stream::carpetas_musica_fijar(c); };
    shell.registrar_estado(std::move(e));
  };
  inicio_ejecutar(o);
  return {};
}

}  // namespace rk::app
