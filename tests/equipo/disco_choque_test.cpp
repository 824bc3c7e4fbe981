// A program killed at any moment of a save must leave equipo.json whole (old or new) and
// private: it holds the device key.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "equipo/estado_equipo.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::equipo {
namespace {

TEST(DiscoChoque, ProcesoMatadoAlGuardarDejaElArchivoLegibleYPrivado) {
  pruebas::CarpetaTemporal carpeta("rk-disco-choque");
  EstadoEquipo estado;
  estado.ruta = carpeta.ruta() / "config" / "equipo.json";

  Disco chico;
  chico.id = "equipo-1";
  chico.sesion = "ses-1";
  chico.clave = "clave-1";
  Disco grande = chico;
  grande.clave = "clave-2";
  // A reply big enough that a write takes many system calls.
  for (int i = 0; i < 3000; ++i) grande.estado["miembro_" + std::to_string(i)] = std::string(40, 'x');
  ASSERT_GT(disco_texto(grande).size(), 150000u);
  estado.disco = chico;
  ASSERT_TRUE(disco_guardar(estado));

  const unsigned semilla = std::random_device{}();
  SCOPED_TRACE("semilla " + std::to_string(semilla));
  std::mt19937 azar(semilla);
  std::uniform_int_distribution<int> espera_us(0, 3000);

  for (int ronda = 0; ronda < 200; ++ronda) {
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      for (unsigned i = 0;; ++i) {
        estado.disco = (i % 2) ? chico : grande;
        (void)disco_guardar(estado);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(espera_us(azar)));
    ::kill(hijo, SIGKILL);
    int fin = 0;
    ASSERT_EQ(::waitpid(hijo, &fin, 0), hijo);

    auto leido = disco_leer(pruebas::archivo_leer(estado.ruta));
    ASSERT_TRUE(leido) << "ronda " << ronda;
    ASSERT_TRUE(*leido == chico || *leido == grande) << "ronda " << ronda << ": ni el viejo ni el nuevo";
    struct stat st{};
    ASSERT_EQ(::stat(estado.ruta.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 0777, 0600u) << "ronda " << ronda;
  }
  // What killed writers leave beside it is as private as the file.
  for (const auto& e : std::filesystem::directory_iterator(estado.ruta.parent_path())) {
    struct stat st{};
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << e.path();
  }
}

}  // namespace
}  // namespace rk::equipo
