#include "comun/supervisor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <thread>
#include <vector>

#include "comun/instancia.h"
#include "support/medios_temporal.h"

namespace {

using rk::comun::Desenlace;
using rk::comun::FinHijo;

int por_senal(int s) { return s; }  // the wait status of a process killed by s, without a core
int con_codigo(int c) { return c << 8; }

// The parent brings the program back only from a fault after its start went through: never
// from an exit, a start that failed, a request to end, or an end the child said was final.
TEST(Supervisor, SoloVuelveTrasUnFalloConElProgramaEnMarcha) {
  struct Caso {
    const char* nombre;
    FinHijo fin;
    Desenlace desenlace;
  } casos[] = {
      {"la trampa del motor web en marcha", {por_senal(SIGTRAP), true, false, false}, Desenlace::Volver},
      {"un acceso inválido en marcha", {por_senal(SIGSEGV), true, false, false}, Desenlace::Volver},
      {"el kernel sin memoria (kill -9 al hijo)", {por_senal(SIGKILL), true, false, false}, Desenlace::Volver},
      {"un invariante roto en marcha", {por_senal(SIGABRT), true, false, false}, Desenlace::Volver},
      {"cierre normal o «cerrar»", {con_codigo(0), true, false, false}, Desenlace::Terminar},
      {"salida con un código", {con_codigo(1), true, false, false}, Desenlace::Terminar},
      {"fallo al arrancar", {por_senal(SIGABRT), false, false, false}, Desenlace::Terminar},
      {"la trampa antes de estar en marcha", {por_senal(SIGTRAP), false, false, false}, Desenlace::Terminar},
      {"fin definitivo (la prueba del hilo de la ventana)", {por_senal(SIGABRT), true, true, false},
       Desenlace::Terminar},
      {"SIGTERM pasado por el padre", {por_senal(SIGTERM), true, false, true}, Desenlace::Terminar},
      {"otra señal tras pedir el fin", {por_senal(SIGSEGV), true, false, true}, Desenlace::Terminar},
      {"SIGTERM directo al hijo (apagado)", {por_senal(SIGTERM), true, false, false}, Desenlace::Terminar},
      {"Ctrl+C en la terminal", {por_senal(SIGINT), true, false, false}, Desenlace::Terminar},
      {"SIGHUP", {por_senal(SIGHUP), true, false, false}, Desenlace::Terminar},
      {"SIGQUIT", {por_senal(SIGQUIT), true, false, false}, Desenlace::Terminar},
  };
  for (const auto& c : casos) EXPECT_EQ(rk::comun::supervisor_decidir(c.fin), c.desenlace) << c.nombre;
}

// After a fall, the next window's wait: a window that was up comes back at once, and waits the
// rest of a wait it fell during (a fall never lengthens the countdown the guest reads) or the new
// fall's wait; a child that fell before its window came up makes the parent wait the new fall's
// wait first (no loop of starts), and the next window then waits what is left of the old wait.
TEST(Supervisor, LaProximaEsperaSigueLaQueSeMostraba) {
  using namespace std::chrono_literals;
  const auto t = std::chrono::steady_clock::time_point(1h);
  struct Caso {
    const char* nombre;
    bool visible;
    std::chrono::steady_clock::time_point hasta;
    std::chrono::seconds espera;
    std::chrono::seconds pausa;
    std::chrono::steady_clock::time_point proxima;
  } casos[] = {
      {"primera caída, sin espera", true, {}, 0s, 0s, t},
      {"tras terminar su espera", true, t - 1s, 20s, 0s, t + 20s},
      {"durante su espera", true, t + 35s, 40s, 0s, t + 35s},
      {"justo al terminar su espera", true, t, 10s, 0s, t + 10s},
      {"antes de mostrar su ventana", false, {}, 5s, 5s, t + 5s},
      {"antes de mostrarse, durante una espera más larga", false, t + 70s, 10s, 10s, t + 70s},
      {"antes de mostrarse, durante una espera más corta", false, t + 3s, 10s, 10s, t + 10s},
  };
  for (const auto& c : casos) {
    const auto p = rk::comun::supervisor_proxima(c.visible, c.hasta, c.espera, t);
    EXPECT_EQ(p.pausa, c.pausa) << c.nombre;
    EXPECT_EQ(p.hasta, c.proxima) << c.nombre;
  }
}

// The tests' own program under the real supervisor (tests/comun/supervisado), in a fresh
// folder: each run it starts appends its pid to a file.
class SupervisorReal : public ::testing::Test {
 protected:
  rk::pruebas::CarpetaTemporal t_;
  std::filesystem::path corridas_ = t_ / "corridas";
  pid_t padre_ = -1;

  void arrancar(const std::string& caso) {
    std::filesystem::remove(corridas_);
    std::fflush(nullptr);
    inicio_ = std::chrono::steady_clock::now();
    padre_ = ::fork();
    ASSERT_NE(padre_, -1);
    if (padre_ == 0) {
      // The parent's log, and its children's, go to a file of the case's.
      const int fd = ::open(registro_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
      ::execl(RK_SUPERVISADO, RK_SUPERVISADO, caso.c_str(), corridas_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  std::string registro() {
    std::ifstream f(registro_);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Since the last arrancar().
  std::chrono::milliseconds transcurrido() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio_);
  }

  std::filesystem::path registro_ = t_ / "registro";
  std::chrono::steady_clock::time_point inicio_;

  // The pids of the runs so far.
  std::vector<pid_t> corridas() {
    std::vector<pid_t> r;
    std::ifstream f(corridas_);
    for (pid_t p; f >> p;) r.push_back(p);
    return r;
  }

  // The supervising parent's wait status once it ends.
  int esperar() {
    int estado = 0;
    const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::waitpid(padre_, &estado, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > hasta) {
        ::kill(padre_, SIGKILL);
        ::waitpid(padre_, &estado, 0);
        ADD_FAILURE() << "el padre no terminó";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return estado;
  }
};

// A child that dies of a fault once it runs comes back at once, with its command line and told
// why; its exit then ends the parent with the same code.
TEST_F(SupervisorReal, UnFalloEnMarchaVuelveYLaSalidaTerminaConSuCodigo) {
  arrancar("falla-en-marcha-y-sale");
  const int estado = esperar();
  EXPECT_EQ(corridas().size(), 2u);
  ASSERT_TRUE(WIFEXITED(estado)) << estado;
  EXPECT_EQ(WEXITSTATUS(estado), 7);
}

// After a second fall the window comes back at once, told the wait it is to show (a parent
// that waited itself tells it to wait none).
TEST_F(SupervisorReal, LaEsperaTrasOtraCaidaEsDeLaVentanaQueVuelve) {
  arrancar("falla-dos-veces-y-sale");
  const int estado = esperar();
  EXPECT_EQ(corridas().size(), 3u);
  ASSERT_TRUE(WIFEXITED(estado)) << estado;
  EXPECT_EQ(WEXITSTATUS(estado), 7);
}

// A window that falls while it counts down, once it was up, is followed at once by one that
// counts down to the same moment; a child that falls before its window came up is started
// again only after the parent waited the fall's wait.
TEST_F(SupervisorReal, LaVentanaQueCaeEnSuEsperaVuelveConElRestoYLaQueNoSeMuestraEspera) {
  struct Caso {
    const char* caso;
    std::size_t corridas;
  } casos[] = {
      {"cae-durante-la-espera", 4},
      {"cae-antes-de-mostrarse", 3},
  };
  for (const auto& c : casos) {
    arrancar(c.caso);
    const int estado = esperar();
    EXPECT_EQ(corridas().size(), c.corridas) << c.caso;
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 7) << c.caso << ": " << estado;
  }
}

// Ends that are not falls end the parent the same way, with no second run.
TEST_F(SupervisorReal, LoQueNoEsUnaCaidaTerminaAlPadreIgual) {
  struct Caso {
    const char* caso;
    int senal;  // the parent's: 0 for an exit with code 5
  } casos[] = {
      {"falla-al-arrancar", SIGSEGV},
      {"sale-en-marcha", 0},
      {"fin-definitivo", SIGABRT},
      {"sigterm-directo", SIGTERM},
  };
  for (const auto& c : casos) {
    arrancar(c.caso);
    const int estado = esperar();
    EXPECT_EQ(corridas().size(), 1u) << c.caso;
    if (c.senal) {
      EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == c.senal) << c.caso << ": " << estado;
    } else {
      EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 5) << c.caso << ": " << estado;
    }
  }
}

bool vivo(pid_t p) {
  // Gone, or left a zombie for whoever reaps it.
  std::ifstream f("/proc/" + std::to_string(p) + "/stat");
  std::string linea;
  if (!std::getline(f, linea)) return false;
  return linea.substr(linea.rfind(')') + 2, 1) != "Z";
}

// A window that stops answering, stopped (SIGSTOP) and then blocked for good, is ended once its
// silence passes the limit and comes back at once like one that crashed: the first time at
// once, the second on the second crash's wait (its run checks both, and exits 7). Nothing of
// the runs that hung is left, and the log says what happened in the bar's words.
TEST_F(SupervisorReal, UnaVentanaQueNoRespondeSeCierraYVuelveComoTrasUnaCaida) {
  arrancar("silencio-se-cuelga");
  const int estado = esperar();
  const auto r = corridas();
  ASSERT_EQ(r.size(), 3u) << registro();
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 7) << estado << "\n" << registro();
  EXPECT_FALSE(vivo(r[0]));
  EXPECT_FALSE(vivo(r[1]));
  const std::string log = registro();
  EXPECT_NE(log.find("la ventana de la rockola dejó de responder y se cerró tras 2 s sin respuesta (1 vez en 10 min); "
                     "se vuelve a abrir en 0 s"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(2 veces en 10 min); se vuelve a abrir en 5 s"), std::string::npos) << log;
}

// A window that answers is left alone, however slowly it starts: silent for longer than the
// loop's limit before it runs and before its loop's first beat (within the start's limit),
// then beating for longer than the loop's limit. One run, which ends by itself.
TEST_F(SupervisorReal, UnaVentanaQueRespondeSigueAunqueArranqueDespacio) {
  arrancar("silencio-arranca-despacio");
  const int estado = esperar();
  EXPECT_EQ(corridas().size(), 1u) << registro();
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 7) << estado << "\n" << registro();
}

// The start has a limit of its own, longer than the loop's: a child that never gets to run is
// ended once it passes, and its start counts as failed (the parent ends); one whose start went
// through but whose loop never turns is ended then too, and comes back.
TEST_F(SupervisorReal, ElArranqueTieneSuPropioLimite) {
  struct Caso {
    const char* caso;
    std::size_t corridas;
    const char* linea;
  } casos[] = {
      {"silencio-no-arranca", 1,
       "la ventana de la rockola dejó de responder antes de terminar de arrancar y se cerró tras 5 s sin respuesta; no "
       "se vuelve a abrir"},
      {"silencio-se-cuelga-al-arrancar", 2,
       "la ventana de la rockola dejó de responder y se cerró tras 5 s sin respuesta (1 vez en 10 min); se vuelve a "
       "abrir en 0 s"},
  };
  for (const auto& c : casos) {
    arrancar(c.caso);
    const int estado = esperar();
    EXPECT_GE(transcurrido(), std::chrono::seconds(5)) << c.caso;
    EXPECT_EQ(corridas().size(), c.corridas) << c.caso << "\n" << registro();
    if (c.corridas == 1) {
      EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << c.caso << ": " << estado;
    } else {
      EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 7) << c.caso << ": " << estado << "\n" << registro();
    }
    EXPECT_NE(registro().find(c.linea), std::string::npos) << c.caso << "\n" << registro();
  }
}

// Time in which the parent did not run is not its child's silence: parent and child stopped
// together for longer than the limit (the whole machine paused), the parent going on first,
// leave the child running.
TEST_F(SupervisorReal, ElTiempoQueElPadreNoCorreNoEsSilencioDeLaVentana) {
  arrancar("silencio-late");
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (corridas().empty() && std::chrono::steady_clock::now() < hasta)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(corridas().size(), 1u);
  const pid_t hijo = corridas()[0];
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(hijo, SIGSTOP);
  ::kill(padre_, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ::kill(padre_, SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(hijo, SIGCONT);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::ofstream(corridas_.string() + ".fin") << "";
  const int estado = esperar();
  EXPECT_EQ(corridas().size(), 1u) << registro();
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 7) << estado << "\n" << registro();
}

// A termination request to the parent reaches the child and ends both; a kill -9 of the parent
// takes the child with it, and nothing comes back.
TEST_F(SupervisorReal, ElHijoTerminaConElPadre) {
  for (int senal : {SIGTERM, SIGKILL}) {
    arrancar("espera");
    const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (corridas().empty() && std::chrono::steady_clock::now() < hasta)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(corridas().size(), 1u) << senal;
    const pid_t hijo = corridas()[0];
    ::kill(padre_, senal);
    const int estado = esperar();
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == senal) << senal << ": " << estado;
    while (vivo(hijo) && std::chrono::steady_clock::now() < hasta)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(vivo(hijo)) << senal;
    EXPECT_EQ(corridas().size(), 1u) << senal;
  }
}

// A termination request reaches a stopped child too, which ends at once, and the parent with it.
TEST_F(SupervisorReal, ElFinPedidoTerminaTambienALaVentanaDetenida) {
  arrancar("espera");
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (corridas().empty() && std::chrono::steady_clock::now() < hasta)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(corridas().size(), 1u);
  const pid_t hijo = corridas()[0];
  ::kill(hijo, SIGSTOP);
  const auto pedido = std::chrono::steady_clock::now();
  ::kill(padre_, SIGTERM);
  const int estado = esperar();
  EXPECT_LT(std::chrono::steady_clock::now() - pedido, std::chrono::seconds(10));
  EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGTERM) << estado;
  EXPECT_FALSE(vivo(hijo));
  EXPECT_EQ(corridas().size(), 1u);
}

// The parent holds the settings folder for its child: the child it starts again after a fall
// holds it too (a refused one would end the parent), nothing else takes it meanwhile, and a
// kill -9 of the parent lets it go.
TEST_F(SupervisorReal, ElPadreGuardaLaCarpetaParaLaVentanaQueVuelve) {
  const auto tomadas = [&] {
    std::vector<pid_t> r;
    std::ifstream f(corridas_.string() + ".cerrojo");
    for (pid_t p; f >> p;) r.push_back(p);
    return r;
  };
  arrancar("cerrojo");
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (tomadas().size() < 2 && std::chrono::steady_clock::now() < hasta)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(tomadas().size(), 2u);
  EXPECT_EQ(tomadas(), corridas());
  auto otro = rk::comun::Cerrojo::abrir(t_ / "ajustes");
  auto tomado = otro.tomar();
  ASSERT_TRUE(tomado) << tomado.error();
  EXPECT_FALSE(*tomado);

  ::kill(padre_, SIGKILL);
  esperar();
  const pid_t hijo = tomadas()[1];
  while (vivo(hijo) && std::chrono::steady_clock::now() < hasta + std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  tomado = otro.tomar();
  EXPECT_TRUE(tomado && *tomado);
}

}  // namespace
