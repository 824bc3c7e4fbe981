#include "comun/archivo_vigente.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comun/archivo_atomico.h"
#include "support/archivos_prueba.h"
#include "support/compuerta.h"
#include "support/medios_temporal.h"

namespace rk::comun {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The file's own identity: a write puts a new file in its place.
ino_t nodo(const fs::path& ruta) {
  struct stat st {};
  return ::stat(ruta.c_str(), &st) == 0 ? st.st_ino : 0;
}

class ArchivoVigenteTest : public ::testing::Test {
 protected:
  ~ArchivoVigenteTest() override {
    puerta_.abrir();
    for (auto& h : hilos_) h.join();
  }

  // Each write on a thread of its own, as the program's blocking pool runs it; the first one
  // waits for the gate (a busy pool) when `retenida`.
  ArchivoVigente::Ejecutor ejecutor(bool retenida = false) {
    return [this, retenida](std::function<void()> fn) {
      std::lock_guard<std::mutex> l(m_);
      const bool esperar = retenida && lanzadas_ == 0;
      ++lanzadas_;
      hilos_.emplace_back([this, esperar, fn = std::move(fn)] {
        if (esperar) puerta_.esperar();
        fn();
      });
    };
  }

  pruebas::CarpetaTemporal t_{"rk-vigente"};
  pruebas::Compuerta puerta_;
  std::mutex m_;
  int lanzadas_ = 0;
  std::vector<std::thread> hilos_;
};

TEST_F(ArchivoVigenteTest, LoPuestoMientrasNoSeEscribeSeJuntaEnUnaSolaEscrituraYGanaLoUltimo) {
  const fs::path ruta = t_ / "nueva" / "sesion.json";  // its folder is made
  ArchivoVigente f(ruta, 0600, ejecutor(true));
  for (const char* t : {"1", "2", "3", "4"}) f.poner(t);
  EXPECT_FALSE(f.asentar(50ms));
  EXPECT_FALSE(fs::exists(ruta));
  puerta_.abrir();
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_EQ(pruebas::archivo_leer(ruta), "4");
  // one writer for all of them
  EXPECT_EQ(lanzadas_, 1);
  EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Once settled, the next text takes a writer of its own and a file of its own.
  const ino_t antes = nodo(ruta);
  f.poner("5");
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_EQ(pruebas::archivo_leer(ruta), "5");
  EXPECT_EQ(lanzadas_, 2);
  EXPECT_NE(nodo(ruta), antes);
}

TEST_F(ArchivoVigenteTest, ElMismoTextoNoSeVuelveAEscribir) {
  const fs::path ruta = t_ / "sesion.json";
  ArchivoVigente f(ruta, 0600, ejecutor());
  auto grande = std::make_shared<const std::string>(std::string(1 << 20, 'x'));
  f.poner(grande);
  ASSERT_TRUE(f.asentar(10s));
  const ino_t escrito = nodo(ruta);
  // the same object, and an equal copy of it
  f.poner(grande);
  f.poner(std::string(1 << 20, 'x'));
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_EQ(nodo(ruta), escrito);
  f.poner("otro");
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_NE(nodo(ruta), escrito);
  EXPECT_EQ(pruebas::archivo_leer(ruta), "otro");
}

TEST_F(ArchivoVigenteTest, UnaEscrituraFallidaNoDetieneLaSiguienteNiLaDelMismoTexto) {
  const fs::path ruta = t_ / "sesion.json";
  fs::create_directories(ruta);  // a folder in the file's place
  ArchivoVigente f(ruta, 0600, ejecutor());
  f.poner("1");
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_TRUE(fs::is_directory(ruta));
  fs::remove(ruta);
  f.poner("1");
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_EQ(pruebas::archivo_leer(ruta), "1");
  // nothing of the failed write is left beside it
  EXPECT_EQ(archivo_atomico_limpiar_restos(ruta), 0u);
}

}  // namespace
}  // namespace rk::comun
