#include "comun/proceso.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "comun/descriptor.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"
#include "support/path_falso.h"

namespace rk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// PATH holds only a folder of fake programs (plus /bin for the shell they are written in).
class ConPathFalso : public ::testing::Test {
 protected:
  // Waits for a process to be gone; false when it is still there after 5 s.
  static bool muere(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
      if (::kill(pid, 0) != 0) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  pruebas::CarpetaTemporal t_{"rk-proceso"};
  pruebas::PathFalso path_{t_.ruta()};
};

TEST_F(ConPathFalso, EjecutarCapturaAmbasSalidasYElCodigo) {
  pruebas::guion_poner(t_.ruta(), "eco", "printf 'a:%s' \"$1\"; printf 'err' >&2; exit 3");
  auto r = comun::proceso_ejecutar("eco", {"uno dos"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->codigo, 3);
  EXPECT_EQ(r->salida, "a:uno dos");
  EXPECT_EQ(r->errores, "err");
  EXPECT_FALSE(comun::proceso_ejecutar("no-existe-en-path", {}));
}

TEST_F(ConPathFalso, SalidaGrandeEnLasDosCorrientesNoSeAtasca) {
  pruebas::guion_poner(t_.ruta(), "mucho", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2");
  auto r = comun::proceso_ejecutar("mucho", {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->salida.size(), 300000u);
  EXPECT_EQ(r->errores.size(), 300000u);
}

TEST_F(ConPathFalso, EntornoExtraYSinDescriptoresHeredados) {
  comun::Descriptor suelto(::open("/dev/null", O_RDONLY));  // deliberately without close-on-exec
  ASSERT_TRUE(suelto);
  pruebas::guion_poner(t_.ruta(), "mirar", "printf '%s|' \"$LC_ALL\"; ls /proc/self/fd | sort -n | tr '\\n' ' '");
  auto r = comun::proceso_ejecutar("mirar", {}, {.entorno_extra = {"LC_ALL=C"}});
  suelto.cerrar();
  ASSERT_TRUE(r);
  // 0-2 plus the one ls opens to list the folder.
  EXPECT_EQ(r->salida, "C|0 1 2 3 ");
}

// Every run has a limit. A program that hangs is stopped there, with what it started; one
// that exits leaving something behind on its output is done once it exits.
TEST_F(ConPathFalso, UnProgramaColgadoSeDetieneAlLimiteConLoQueLanzo) {
  const fs::path nieto = t_ / "nieto.pid";
  pruebas::guion_poner(t_.ruta(), "colgado", "sleep 60 & echo $! > '" + nieto.string() + "'; wait");
  auto r = comun::proceso_ejecutar("colgado", {}, {.limite = 500ms});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.numero(), ETIMEDOUT);
  EXPECT_EQ(r.error(), "El programa colgado no terminó en 1 segundo y se detuvo.");
  ASSERT_TRUE(pruebas::archivo_aparece(nieto));
  EXPECT_TRUE(muere(std::stoi(pruebas::archivo_leer(nieto)))) << "the sleep it started was killed with it";
}

TEST_F(ConPathFalso, UnProgramaQueDejaAlgoEnSuSalidaTerminaAlSalir) {
  const fs::path nieto = t_ / "nieto.pid";
  pruebas::guion_poner(t_.ruta(), "deja", "sleep 60 & echo $! > '" + nieto.string() + "'; echo listo");
  const auto inicio = std::chrono::steady_clock::now();
  auto r = comun::proceso_ejecutar("deja", {}, {.limite = 60s});
  const auto duro = std::chrono::steady_clock::now() - inicio;
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->codigo, 0);
  EXPECT_EQ(r->salida, "listo\n");
  EXPECT_LT(duro, 30s) << "not held until the limit by the sleep left on the pipe";
  if (pruebas::archivo_aparece(nieto)) ::kill(std::stoi(pruebas::archivo_leer(nieto)), SIGKILL);
}

// What a program writes is kept up to a cap, both streams together: past it the program
// and what it started are stopped, and the run says why.
TEST_F(ConPathFalso, UnaSalidaDesmedidaSeCortaYDetieneAlPrograma) {
  const fs::path nieto = t_ / "nieto.pid";
  const std::string mb20 = "head -c 20000000 /dev/zero";
  struct Caso {
    const char* nombre;
    std::string guion;
  } casos[] = {
      {"por la salida", mb20},
      {"por los errores, con algo lanzado que sigue",
       "sleep 60 & echo $! > '" + nieto.string() + "'; " + mb20 + " >&2; wait"},
      {"entre las dos", "head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::guion_poner(t_.ruta(), "inunda", c.guion);
    auto r = comun::proceso_ejecutar("inunda", {}, {.limite = 30s});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.numero(), EFBIG);
    EXPECT_EQ(r.error(), "El programa inunda escribió más de 4 MB y se detuvo.");
  }
  ASSERT_TRUE(pruebas::archivo_aparece(nieto));
  EXPECT_TRUE(muere(std::stoi(pruebas::archivo_leer(nieto)))) << "the sleep it started was killed with it";

  // Up to the cap, all of it.
  pruebas::guion_poner(t_.ruta(), "justo", "head -c " + std::to_string(comun::kSalidaProcesoMaxima) + " /dev/zero");
  auto r = comun::proceso_ejecutar("justo", {});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->salida.size(), comun::kSalidaProcesoMaxima);
}

TEST_F(ConPathFalso, DesprendidoSinZombiNiDescriptores) {
  comun::Descriptor suelto(::open("/dev/null", O_RDONLY));
  ASSERT_TRUE(suelto);
  fs::path marca = t_ / "marca";
  pruebas::guion_poner(t_.ruta(), "fondo",
                       "sleep 0.2; { printf '%s ' \"$@\"; ls /proc/self/fd | sort -n | tr '\\n' ' '; } > '" +
                           marca.string() + ".tmp'; mv '" + marca.string() + ".tmp' '" + marca.string() + "'");
  EXPECT_TRUE(comun::proceso_desprender("fondo", {"x", "y"}));
  suelto.cerrar();
  // The intermediate child was reaped and the program is not our child.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ASSERT_TRUE(pruebas::archivo_aparece(marca));
  // Its streams point at /dev/null and nothing of ours leaked in (3 is ls's own listing).
  EXPECT_EQ(pruebas::archivo_leer(marca), "x y 0 1 2 3 ");
  EXPECT_FALSE(comun::proceso_desprender("no-existe-en-path", {}));
}

}  // namespace
}  // namespace rk
