// A writer killed at any moment must leave ajustes.json either whole-old or whole-new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "comun/ajustes.h"
#include "comun/archivo_atomico.h"
#include "comun/hashes.h"
#include "support/archivos_prueba.h"

namespace rk::comun {
namespace {

namespace fs = std::filesystem;

using pruebas::archivo_leer;

TEST(AjustesChoque, ProcesoMatadoAlEscribirNoDejaArchivoRoto) {
  // The random suffix keeps simultaneous runs out of each other's folder.
  const fs::path carpeta = fs::temp_directory_path() / ("rk-choque-" + id_aleatorio_hex(16));
  const fs::path ruta = carpeta / "ajustes.json";

  Ajustes chico = ajustes_predeterminados();
  chico.token = "chico";
  Ajustes grande = ajustes_predeterminados();
  grande.token = "grande";
  // The large record makes each write long enough for a kill to land in the middle of it.
  for (int i = 0; i < 4000; ++i) grande.carpetas.push_back("/srv/música/carpeta número " + std::to_string(i));
  ASSERT_GT(ajustes_a_texto_archivo(grande).size(), 150000u);
  // A complete file has to exist beforehand, since the first child may die before finishing any
  // write.
  ASSERT_TRUE(ajustes_escribir(ruta, chico).ok());

  const unsigned semilla = std::random_device{}();
  // The seed is shown on failure so that the same delays can be drawn again.
  SCOPED_TRACE("semilla " + std::to_string(semilla));
  std::mt19937 azar(semilla);
  std::uniform_int_distribution<int> espera_us(0, 3000);

  int vistos_chico = 0;
  int vistos_grande = 0;
  for (int ronda = 0; ronda < 300; ++ronda) {
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      // The child writes until it is killed, starting with grande, and so never returns into the
      // test code it inherited from fork.
      for (unsigned i = 0;; ++i) ajustes_escribir(ruta, (i % 2) ? chico : grande);
      ::_exit(0);
    }
    // A delay of 0 to 3000 microseconds spreads the kills over different stages of a write.
    std::this_thread::sleep_for(std::chrono::microseconds(espera_us(azar)));
    ::kill(hijo, SIGKILL);
    int estado = 0;
    // Waiting for the child to end guarantees that nobody is writing while the file is read.
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);

    const std::string texto = archivo_leer(ruta);
    auto leido = ajustes_analizar(texto);
    ASSERT_TRUE(leido.ok()) << "ronda " << ronda << ": " << leido.error();
    if (*leido == chico) {
      ++vistos_chico;
    } else if (*leido == grande) {
      ++vistos_grande;
    } else {
      FAIL() << "ronda " << ronda << ": ni el registro viejo ni el nuevo";
    }
  }
  // Only the sum is fixed; how the rounds divide between the two records depends on timing.
  EXPECT_EQ(vistos_chico + vistos_grande, 300);
  // Killed writers leave their temporaries; the sweep removes only those.
  archivo_atomico_limpiar_restos(ruta);
  std::vector<std::string> quedan;
  for (const auto& e : fs::directory_iterator(carpeta)) quedan.push_back(e.path().filename().string());
  EXPECT_EQ(quedan, std::vector<std::string>{"ajustes.json"});
  std::error_code ec;
  fs::remove_all(carpeta, ec);
}

}  // namespace
}  // namespace rk::comun
