// The window's thread never waits: the HTTP client, the process runner and the durable
// writers (whole files and partial ones) refuse to run there, loudly in tests, with one line
// per call site in the shipped program.
#include "comun/hilo_ventana.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comun/archivo_atomico.h"
#include "comun/archivo_parcial.h"
#include "comun/http_cliente.h"
#include "comun/proceso.h"
#include "support/medios_temporal.h"
#include "support/servidor_http_prueba.h"

namespace rk::comun {
namespace {

struct Espera {
  const char* que;  // as the message names it
  std::function<void()> hacer;
};

std::vector<Espera> esperas(const std::filesystem::path& carpeta) {
  return {
      {"HTTP",
       [] {
         PeticionHttp p;
         p.url = "http://127.0.0.1:" + std::to_string(pruebas::puerto_cerrado()) + "/";
         (void)http_enviar(p);
       }},
      {"programa true", [] { (void)proceso_ejecutar("true", {}); }},
      {"programa xdg-open-inexistente", [] { (void)proceso_desprender("xdg-open-inexistente", {}); }},
      {"escritura duradera", [carpeta] { (void)archivo_escribir_atomico(carpeta / "a.json", "{}"); }},
      {"escritura duradera",
       [carpeta] {
         auto p = ArchivoParcial::crear(carpeta / "p.bin");
         if (p && p->escribir("x")) (void)p->terminar();
       }},
      {"escritura de archivo",
       [carpeta] {
         auto p = ArchivoParcial::crear(carpeta / "r.bin", 0644, ArchivoParcial::Durabilidad::reconstruible);
         if (p && p->escribir("x")) (void)p->terminar();
       }},
      // Made elsewhere, flushed here: the flush is the wait.
      {"escritura duradera",
       [carpeta] {
         std::optional<ArchivoParcial> p;
         std::thread([&] {
           if (auto creado = ArchivoParcial::crear(carpeta / "h.bin"); creado && creado->escribir("x"))
             p.emplace(std::move(*creado));
         }).join();
         if (p) (void)p->terminar();
       }},
  };
}

class HiloVentana : public ::testing::Test {
 protected:
  ~HiloVentana() override {
    hilo_ventana_marcar(false);
    hilo_ventana_estricto(true);
  }
  pruebas::CarpetaTemporal t_{"rk-hilo-ventana"};
};

TEST_F(HiloVentana, EnModoEstrictoUnaEsperaDetieneElProgramaYNombraDondeFue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& e : esperas(t_.ruta())) {
    SCOPED_TRACE(e.que);
    EXPECT_DEATH(
        {
          hilo_ventana_estricto(true);
          hilo_ventana_marcar();
          e.hacer();
        },
        std::string("espera en el hilo de la ventana \\(") + e.que + "\\) desde .*hilo_ventana_test\\.cpp");
  }
}

TEST_F(HiloVentana, FueraDelModoEstrictoSeAnotaUnaVezPorSitioYSigue) {
  hilo_ventana_estricto(false);
  hilo_ventana_marcar();
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) (void)archivo_escribir_atomico(t_ / "a.json", "{}");
  (void)archivo_escribir_atomico(t_ / "b.json", "{}");
  const std::string anotado = ::testing::internal::GetCapturedStderr();
  // The writes went on, and the loop's site was noted once, the other site once.
  EXPECT_TRUE(std::filesystem::exists(t_ / "a.json"));
  EXPECT_TRUE(std::filesystem::exists(t_ / "b.json"));
  std::size_t lineas = 0;
  for (std::size_t i = anotado.find("espera en el hilo de la ventana"); i != std::string::npos;
       i = anotado.find("espera en el hilo de la ventana", i + 1))
    ++lineas;
  EXPECT_EQ(lineas, 2u) << anotado;
}

// Strict as the tests run, yet nothing fires: off the window's thread, and in the start-up
// step, which the rule allows.
TEST_F(HiloVentana, OtroHiloYElArranqueNoCuentan) {
  hilo_ventana_estricto(true);
  hilo_ventana_marcar();
  std::thread([&] {
    for (const auto& e : esperas(t_.ruta())) e.hacer();
  }).join();
  {
    EsperaPermitida arranque;
    for (const auto& e : esperas(t_.ruta())) e.hacer();
  }
  EXPECT_TRUE(en_hilo_ventana());
}

}  // namespace
}  // namespace rk::comun
