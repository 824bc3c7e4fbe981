#include "app/aplicacion.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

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

// The settings folder, this program's alone (comun/instancia.h): its hold, and the channel on
// which another start asks for the window.
struct CarpetaPropia {
  std::optional<comun::Cerrojo> cerrojo;
  comun::Descriptor canal;
};

// Ends a start that opened no jukebox: why, in a box that the accept key closes (or that goes by
// itself), and the status of a start that found the program open.
[[noreturn]] void terminar_sin_rockola(const std::string& titulo, const std::string& texto,
                                      const std::string& detalle) {
  std::fflush(stderr);
  shell::aviso_sin_shell(titulo, texto, detalle, std::chrono::seconds(60));
  std::fflush(nullptr);
  std::_Exit(comun::kSalidaYaAbierto);
}

// Taken before any file of the folder is touched: through the parent's hold when it has one,
// so a window it starts again is never refused. A start that finds another program on the
// folder brings that one's window forward, or says that it is open; one that cannot tell
// (a folder it may not open or lock) says so; either ends here, having written nothing.
CarpetaPropia carpeta_tomar() {
  const auto carpeta = carpeta_config_resolver(EntornoDirectorios::del_proceso());
  auto toma = comun::instancia_tomar(carpeta, comun::supervisor_cerrojo(), kEsperaOtra);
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
    if (*otra == comun::Otra::presentada) {
      std::fprintf(stderr, "rukcantarel: RukCantarel ya está abierto; se trajo su ventana al frente\n");
      std::fflush(nullptr);
      std::_Exit(comun::kSalidaYaAbierto);
    }
    std::fprintf(stderr,
                 "rukcantarel: RukCantarel ya está abierto con la carpeta de ajustes %s y su ventana no respondió; "
                 "no se abre otro\n",
                 carpeta.c_str());
    terminar_sin_rockola("RukCantarel ya está abierto", "RukCantarel ya está abierto.",
                         "Su ventana no respondió. Si no aparece en un momento, vuelve a abrirlo.");
  }
  CarpetaPropia propia;
  propia.cerrojo = std::move(std::get<comun::Cerrojo>(*toma));
  // The shell's own copy of the channel, which it closes when its loop ends.
  propia.canal = comun::Descriptor(::fcntl(propia.cerrojo->canal_fd(), F_DUPFD_CLOEXEC, 3));
  if (!propia.canal)
    std::fprintf(stderr,
                 "rukcantarel: no se pudo abrir el canal de la ventana (%s); otra apertura no podrá traerla al frente\n",
                 std::strerror(errno));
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
  constructor.canal_presentar(std::move(carpeta.canal));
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
