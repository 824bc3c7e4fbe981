/*
 * Checks that a folder's cover look-up is run once for concurrent and later requests, and that a
 * look-up that throws is not remembered. Each test hands PortadasCarpeta a counting callback and
 * then asks for covers through de(), comparing both the answers and the number of callback runs.
 */
#include "catalogo/portadas_carpeta.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace rk::catalogo {
namespace {

TEST(PortadasCarpeta, CadaCarpetaSeBuscaUnaVezAunqueLaPidanVariosALaVez) {
  // Readers ask for the same new folder together; the look-up (which copies the image into
  // the cache) must run once per folder and every reader get its answer.
  std::mutex m;
  std::map<std::string, int> buscadas;
  PortadasCarpeta portadas([&](const std::string& archivo) -> std::optional<std::string> {
    const std::string carpeta = archivo.substr(0, archivo.rfind('/'));
    {
      // Look-ups for different folders can run at once, so the shared map needs the lock; it is
      // released before the sleep so that they still overlap.
      std::lock_guard<std::mutex> l(m);
      ++buscadas[carpeta];
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // others arrive meanwhile
    if (carpeta == "/m/sin") return std::nullopt;
    return "portada de " + carpeta;
  });
  std::vector<std::thread> hilos;
  std::vector<std::optional<std::string>> respuestas(24);
  for (std::size_t h = 0; h < respuestas.size(); ++h) {
    // h is captured by value because the loop changes it. Each thread writes its own, already
    // allocated element, so the answers need no lock.
    hilos.emplace_back([&, h] {
      const char* carpetas[] = {"/m/A", "/m/B", "/m/sin"};
      respuestas[h] = portadas.de(std::string(carpetas[h % 3]) + "/" + std::to_string(h) + ".mp3");
    });
  }
  for (auto& h : hilos) h.join();
  EXPECT_EQ(buscadas, (std::map<std::string, int>{{"/m/A", 1}, {"/m/B", 1}, {"/m/sin", 1}}));
  for (std::size_t h = 0; h < respuestas.size(); ++h) {
    SCOPED_TRACE(h);
    const std::optional<std::string> esperada[] = {"portada de /m/A", "portada de /m/B", std::nullopt};
    EXPECT_EQ(respuestas[h], esperada[h % 3]);
  }
  // Later calls answer from memory.
  EXPECT_EQ(portadas.de("/m/A/otra.mp3"), "portada de /m/A");
  EXPECT_EQ(buscadas["/m/A"], 1);
}

TEST(PortadasCarpeta, UnFalloLlegaAQuienEsperabaYLaSiguienteVezSeIntentaDeNuevo) {
  std::atomic<int> llamadas{0};
  PortadasCarpeta portadas([&](const std::string&) -> std::optional<std::string> {
    // The post-increment lets only the first call see 0 and throw.
    if (llamadas++ == 0) throw std::runtime_error("sin memoria");
    return "portada";
  });
  EXPECT_THROW(portadas.de("/m/A/1.mp3"), std::runtime_error);
  EXPECT_EQ(portadas.de("/m/A/2.mp3"), "portada");
  EXPECT_EQ(llamadas.load(), 2);
}

}  // namespace
}  // namespace rk::catalogo
