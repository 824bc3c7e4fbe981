// A disk that takes its time to flush equipo.json: the identity lock, which every request's
// identity headers and equipo_estado take, is not held while it does, and a change made
// meanwhile reaches the file with the next save, never overwritten by the older one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "comun/archivo_atomico.h"
#include "equipo/estado_equipo.h"
#include "support/archivos_prueba.h"
#include "support/compuerta.h"
#include "support/medios_temporal.h"

namespace rk::equipo {
namespace {

using namespace std::chrono_literals;

pruebas::Compuerta* g_disco = nullptr;
std::atomic<int> g_sincronizando{0};
void disco_lento(const std::filesystem::path&) {
  if (++g_sincronizando == 1) g_disco->esperar();  // only the first flush is slow
}

TEST(DiscoLento, LaIdentidadSeLeeMientrasSeGuardaYElArchivoQuedaConLoUltimo) {
  pruebas::CarpetaTemporal t("rk-disco-lento");
  auto estado = std::make_shared<EstadoEquipo>();
  estado->ruta = t / "equipo.json";
  estado->disco.id = "equipo-1";
  estado->disco.nombre = "Barra";
  pruebas::Compuerta disco;
  g_disco = &disco;
  comun::archivo_atomico_gancho_sincronizar(disco_lento);

  auto primero = std::async(std::launch::async, [&] { return disco_guardar(*estado); });
  while (g_sincronizando == 0) std::this_thread::sleep_for(5ms);
  auto leido = std::async(std::launch::async, [&] { return equipo_estado_consultar(estado); });
  const bool a_tiempo = leido.wait_for(20s) == std::future_status::ready;
  {
    std::lock_guard<std::mutex> l(estado->cerrojo);
    estado->disco.nombre = "Barra nueva";
  }
  auto segundo = std::async(std::launch::async, [&] { return disco_guardar(*estado); });
  disco.abrir();
  ASSERT_TRUE(a_tiempo) << "equipo_estado waited for the disk";
  EXPECT_EQ(leido.get()["nombre"], "Barra");
  EXPECT_TRUE(primero.get());
  EXPECT_TRUE(segundo.get());
  comun::archivo_atomico_gancho_sincronizar(nullptr);
  EXPECT_EQ(disco_leer(pruebas::archivo_leer(estado->ruta))->nombre, "Barra nueva");
}

}  // namespace
}  // namespace rk::equipo
