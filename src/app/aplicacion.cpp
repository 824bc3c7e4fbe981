#include "app/aplicacion.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/contexto_generado.h"
#include "app/despachador.h"
#include "app/directorios.h"
#include "app/inicio.h"
#include "app/estados.h"
#include "app/monedas_guardadas.h"
#include "app/sesion_guardada.h"
#include "app/ventana_regla.h"
#include "comun/descriptor.h"
#include "comun/fatal.h"
#include "comun/hilo_ventana.h"
#include "comun/instancia.h"
#include "comun/supervisor.h"
#include "shell/dialogos.h"
#include "shell/shell.h"

namespace rk::app {
namespace {

using comun::fatal;

struct TrabajoContexto {
  const shell::TablaRecursos* recursos;
  std::optional<shell::ContextoGenerado> resultado;
};

// The context is large, so it is built on a thread whose stack does not depend on the caller's.
shell::ContextoGenerado construir_contexto(const shell::TablaRecursos& recursos) {
  TrabajoContexto trabajo{&recursos, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t hilo;
  int r = pthread_create(
      &hilo, &attr,
      [](void* p) -> void* {
        pthread_setname_np(pthread_self(), "contexto-gen");
        auto* t = static_cast<TrabajoContexto*>(p);
        t->resultado = contexto_generado(*t->recursos);
        return nullptr;
      },
      &trabajo);
  pthread_attr_destroy(&attr);
  if (r != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(r));
  if (int j = pthread_join(hilo, nullptr); j != 0) fatal(std::strerror(j));
  if (!trabajo.resultado) fatal("no se pudo construir el contexto de la aplicación");
  return std::move(*trabajo.resultado);
}

// How long a start waits for a program that holds the folder and does not answer (it is
// starting, ending, or its parent is starting its window again) before it gives up.
constexpr std::chrono::seconds kEsperaOtra{15};
// How long the notice of a start that opened no jukebox stays, unless closed before.
constexpr std::chrono::seconds kAvisoDura{60};

// The settings folder, this program's alone (comun/instancia.h): its hold, and the channels on
// which another start asks for the window.
struct CarpetaPropia {
  std::optional<comun::Cerrojo> cerrojo;
  std::vector<comun::Descriptor> canales;
};

// Ends a start that opened no jukebox, having written nothing: why, in a notice that never
// takes the keyboard from a jukebox that runs and goes by itself, and the status of a start that
// opened no jukebox.
[[noreturn]] void terminar_sin_rockola(const std::string& titulo, const std::string& texto,
                                      const std::string& detalle) {
  std::fflush(stderr);
  shell::aviso_sin_shell(titulo, texto, detalle, kAvisoDura);
  std::fflush(nullptr);
  std::_Exit(comun::kSalidaYaAbierto);
}

// The folder's files that this user may not read, as the notice names them: "monedas.json (del
// usuario «ana»)", joined with commas and "y".
std::string archivos_nombrar(const std::vector<std::filesystem::path>& archivos) {
  std::string r;
  for (std::size_t i = 0; i < archivos.size(); ++i) {
    if (i > 0) r += i + 1 == archivos.size() ? " y " : ", ";
    r += archivos[i].filename().string();
    struct stat st {};
    if (::stat(archivos[i].c_str(), &st) == 0 && st.st_uid != ::geteuid())
      r += " (del usuario «" + usuario_nombre(st.st_uid) + "»)";
  }
  return r;
}

// Taken before any file of the folder is touched: through the parent's hold when it has one,
// so a window it starts again is never refused. A start that finds another program on the
// folder brings that one's window forward, or says what it knows of it; one that cannot take
// the folder (another user's, one it may not open or lock, or files in it it may not read)
// says why; either ends here, having written nothing.
CarpetaPropia carpeta_tomar() {
  const auto carpeta = carpeta_config_resolver(EntornoDirectorios::del_proceso());
  const std::string yo = usuario_nombre(::geteuid());
  auto toma = comun::instancia_tomar(carpeta, comun::supervisor_cerrojo(), kEsperaOtra);
  if (!toma && toma.numero() == comun::kCarpetaDeOtroUsuario) {
    struct stat st {};
    const std::string dueno = ::stat(carpeta.c_str(), &st) == 0 ? usuario_nombre(st.st_uid) : "otro usuario";
    std::fprintf(stderr,
                 "rukcantarel: la carpeta de ajustes %s es del usuario %s y este programa corre como %s; no se toma, "
                 "así que no se abre ninguna rockola\n",
                 carpeta.c_str(), dueno.c_str(), yo.c_str());
    terminar_sin_rockola("RukCantarel no se abrió", "RukCantarel no se puede abrir.",
                         "Su carpeta de ajustes (" + carpeta.string() + ") es del usuario «" + dueno +
                             "», y RukCantarel se abrió con el usuario «" + yo + "». Ábrelo con el usuario «" +
                             dueno + "». No se tocó nada.");
  }
  if (!toma) {
    std::fprintf(stderr,
                 "rukcantarel: no se pudo abrir ni tomar la carpeta de ajustes %s (%s); sin ella no se puede saber si "
                 "ya hay otra rockola abierta, así que no se abre\n",
                 carpeta.c_str(), toma.error().c_str());
    terminar_sin_rockola("RukCantarel no se abrió", "RukCantarel no se puede abrir.",
                         "No se pudo abrir su carpeta de ajustes (" + carpeta.string() +
                             "), así que no se puede saber si ya hay otra rockola abierta con ella. Revisa que la "
                             "carpeta sea de este usuario y que se pueda leer.");
  }
  if (const auto* otra = std::get_if<comun::Otra>(&*toma)) {
    switch (*otra) {
      case comun::Otra::presentada:
        std::fprintf(stderr, "rukcantarel: RukCantarel ya está abierto; se trajo su ventana al frente\n");
        std::fflush(nullptr);
        std::_Exit(comun::kSalidaYaAbierto);
      case comun::Otra::sin_respuesta:
        std::fprintf(stderr,
                     "rukcantarel: RukCantarel ya está abierto con la carpeta de ajustes %s y su ventana no respondió; "
                     "no se abre otro\n",
                     carpeta.c_str());
        terminar_sin_rockola("RukCantarel ya está abierto", "RukCantarel ya está abierto.",
                             "Su ventana no respondió para venir al frente. Si no aparece en un momento, búscala "
                             "entre las ventanas abiertas.");
      case comun::Otra::sin_canal:
        std::fprintf(stderr,
                     "rukcantarel: RukCantarel ya está abierto con la carpeta de ajustes %s y no se encontró cómo "
                     "pedirle su ventana; no se abre otro\n",
                     carpeta.c_str());
        terminar_sin_rockola("RukCantarel ya está abierto", "RukCantarel ya está abierto.",
                             "No se pudo traer su ventana al frente: búscala entre las ventanas abiertas.");
      case comun::Otra::ajena: {
        const auto ocupante = comun::carpeta_ocupante(carpeta);
        const std::string quien = ocupante ? " del usuario «" + usuario_nombre(*ocupante) + "»" : "";
        std::fprintf(stderr,
                     "rukcantarel: otro programa%s tiene tomada la carpeta de ajustes %s; no se abre ninguna rockola\n",
                     quien.c_str(), carpeta.c_str());
        terminar_sin_rockola("RukCantarel no se abrió", "RukCantarel no se puede abrir.",
                             "Otro programa" + quien + " tiene tomada su carpeta de ajustes (" + carpeta.string() +
                                 "). Mientras la tenga, RukCantarel no se abre con ella. No se tocó nada.");
      }
    }
  }
  CarpetaPropia propia;
  propia.cerrojo = std::move(std::get<comun::Cerrojo>(*toma));
  // Files of another user's in the folder would be taken for damaged ones or written over.
  if (const auto vedados = inicio_archivos_vedados(carpeta); !vedados.empty()) {
    const std::string nombres = archivos_nombrar(vedados);
    std::fprintf(stderr,
                 "rukcantarel: este programa corre como %s y no puede leer %s en la carpeta de ajustes %s; no se "
                 "abre ninguna rockola\n",
                 yo.c_str(), nombres.c_str(), carpeta.c_str());
    propia.cerrojo.reset();
    terminar_sin_rockola("RukCantarel no se abrió", "RukCantarel no se puede abrir.",
                         "Con el usuario «" + yo + "», RukCantarel no puede leer " + nombres +
                             " de su carpeta de ajustes (" + carpeta.string() +
                             "). Ábrelo con el usuario dueño de esos archivos. No se tocó nada.");
  }
  // The shell's own copies of the channels, which it closes when its loop ends.
  for (const int canal : {propia.cerrojo->canal_fd(), propia.cerrojo->canal_carpeta_fd()}) {
    if (canal < 0) continue;
    comun::Descriptor copia(::fcntl(canal, F_DUPFD_CLOEXEC, 3));
    if (copia)
      propia.canales.push_back(std::move(copia));
    else
      std::fprintf(stderr,
                   "rukcantarel: no se pudo abrir el canal de la ventana (%s); otra apertura puede no traerla al "
                   "frente\n",
                   std::strerror(errno));
  }
  if (propia.cerrojo->canal_fd() < 0 && propia.cerrojo->canal_carpeta_fd() < 0)
    std::fprintf(stderr,
                 "rukcantarel: otros usuarios tienen los nombres del canal de esta carpeta; otra apertura no podrá "
                 "traer esta ventana al frente\n");
  return propia;
}

}  // namespace

void aplicacion_ejecutar(const shell::TablaRecursos& recursos, OpcionesPrograma opciones) {
  comun::descriptores_estandar_abrir();
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) std::abort();
  // Started by the program's small parent (app/vigilante.cpp), which starts it again if it dies
  // of a fault: a web process that dies as it starts takes the web engine's whole process
  // with it.
  comun::supervisado_reconocer();
  // Held to the end of the process, which never returns from here.
  CarpetaPropia carpeta = carpeta_tomar();
  // This thread becomes the window's: nothing on it may wait on the network, a program or a
  // flush to disk from here on.
  comun::hilo_ventana_marcar();
  // Texts of a whole catalogue (tens of MB) come and go: a fixed threshold keeps every
  // block this large in a mapping of its own, given back to the system when freed, instead
  // of raising the threshold and leaving the next ones as holes in the heap.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  // A run that comes back after a fall takes up the windows and the player as they were; it
  // reads them before its window is made, so that window opens as the last one was.
  auto sesion = std::make_shared<SesionGuardada>();
  {
    comun::EsperaPermitida antes_de_la_ventana;
    sesion->abrir(directorios_resolver(EntornoDirectorios::del_proceso()).config / kArchivoSesion,
                  comun::supervisor_vuelta().has_value());
  }
  shell::Constructor constructor;
  // Occupies its name only: no commands, no page script.
  constructor.plugin({"dispositivo", [](shell::Shell&) { return comun::Resultado<void>(); }});
  constructor.oyente_ventana(ventana_evento_atender);
  // The parent starts a window that falls from now on again at once (comun/supervisor.h).
  constructor.oyente_ventana([](shell::VentanasAbiertas&, const std::string& etiqueta, shell::EventoVentana evento) {
    if (etiqueta == "main" && evento == shell::EventoVentana::Mostrada) comun::supervisor_ventana_visible();
  });
  constructor.oyente_ventana([sesion](shell::VentanasAbiertas&, const std::string& etiqueta,
                                      shell::EventoVentana evento) { sesion_ventana_atender(*sesion, etiqueta, evento); });
  constructor.manejador_comandos(comando_despachar);
  constructor.teclas_ventana(teclas_ventana_monedero());
  constructor.lineas_espera(lineas_espera_monedas);
  for (auto& canal : carpeta.canales) constructor.canal_presentar(std::move(canal));
  // The parent ends a window whose loop stops turning (comun/supervisor.h): the loop says it turns.
  constructor.pulso({comun::supervisor_pulso, comun::kPulsoVentana});
  constructor.gancho_inicio([servicios = std::move(opciones.servicios), clave = std::move(opciones.clave_firma),
                             reintentos = opciones.reintentos_monedas, sesion](shell::Shell& s) {
    return aplicacion_preparar(s, servicios, clave, reintentos, sesion);
  });

  shell::ContextoGenerado ctx = construir_contexto(recursos);
  const auto vuelta = comun::supervisor_vuelta();
  for (auto& v : ctx.ventanas) {
    if (v.etiqueta != "main") continue;
    if (sesion->ventanas_previas().pantalla_completa) v.pantalla_completa = true;
    // The wait after a fall is spent in view, on the window's own screen from its first frame.
    if (vuelta) v.espera_hasta = vuelta->hasta;
  }
  auto app = constructor.construir(std::move(ctx));
  if (!app) fatal("error al arrancar RukCantarel: " + app.error());
  // A death from now on is a fall the parent brings the program back from.
  comun::supervisor_en_marcha();
  int codigo = (*app)->ejecutar();
  // The loop no longer beats: the end that follows is the program's own, whatever it dies of.
  comun::supervisor_fin_definitivo();
  // A coin that arrived just before the close is on disk before the process goes: the window is
  // gone, so the wait holds up nothing.
  if (auto estado = (*app)->estado<EstadoApp>()) {
    comun::EsperaPermitida salida;
    if (!estado->monedas.asentar(std::chrono::seconds(5)))
      std::fprintf(stderr, "rukcantarel: las monedas guardadas no terminaron de escribirse al salir\n");
  }
  std::fflush(nullptr);
  std::_Exit(codigo);
}

}  // namespace rk::app
