#include "comun/archivo_vigente.h"

#include <gtest/gtest.h>

#include <atomic>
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

// A slow disk: every flush waits for the gate, and the texts that reach the disk are noted in
// the order they land.
pruebas::Compuerta* g_disco = nullptr;
std::atomic<int> g_sincronizadas{0};

void disco_lento(const fs::path&) {
  ++g_sincronizadas;
  if (g_disco) g_disco->esperar();
}

class ArchivoVigenteTest : public ::testing::Test {
 protected:
  ArchivoVigenteTest() {
    g_sincronizadas = 0;
    archivo_atomico_gancho_sincronizar(disco_lento);
  }
  ~ArchivoVigenteTest() override {
    archivo_atomico_gancho_sincronizar(nullptr);
    g_disco = nullptr;
    for (auto& h : hilos_) h.join();
  }

  // Each write on a thread of its own, as the program's blocking pool runs it.
  ArchivoVigente::Ejecutor ejecutor() {
    return [this](std::function<void()> fn) {
      std::lock_guard<std::mutex> l(m_);
      ++lanzadas_;
      hilos_.emplace_back(std::move(fn));
    };
  }

  pruebas::CarpetaTemporal t_{"rk-vigente"};
  std::mutex m_;
  int lanzadas_ = 0;
  std::vector<std::thread> hilos_;
};

TEST_F(ArchivoVigenteTest, LoPuestoDuranteUnaEscrituraSeJuntaEnUnaSolaYGanaLoUltimo) {
  pruebas::Compuerta disco;
  g_disco = &disco;
  const fs::path ruta = t_ / "nueva" / "sesion.json";  // its folder is made
  ArchivoVigente f(ruta, 0600, ejecutor());
  f.poner("1");
  // The first write waits on the disk while newer texts come.
  while (g_sincronizadas == 0) std::this_thread::sleep_for(1ms);
  for (const char* t : {"2", "3", "4"}) f.poner(t);
  EXPECT_FALSE(f.asentar(50ms));
  disco.abrir();
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_EQ(pruebas::archivo_leer(ruta), "4");
  // "1", then only the newest of those that waited; one writer for all of them.
  EXPECT_EQ(g_sincronizadas, 2);
  EXPECT_EQ(lanzadas_, 1);
  EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Once settled, the next text takes a writer of its own.
  f.poner("5");
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_EQ(pruebas::archivo_leer(ruta), "5");
  EXPECT_EQ(lanzadas_, 2);
}

TEST_F(ArchivoVigenteTest, UnaEscrituraFallidaNoDetieneLaSiguiente) {
  const fs::path ruta = t_ / "sesion.json";
  fs::create_directories(ruta);  // a folder in the file's place
  ArchivoVigente f(ruta, 0600, ejecutor());
  f.poner("1");
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_TRUE(fs::is_directory(ruta));
  fs::remove(ruta);
  f.poner("2");
  ASSERT_TRUE(f.asentar(10s));
  EXPECT_EQ(pruebas::archivo_leer(ruta), "2");
}

}  // namespace
}  // namespace rk::comun
