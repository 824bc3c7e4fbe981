/*
 * Scans a folder of empty mp3 files and compares the complete list of progress messages, in order,
 * with the expected one. The fixture writes the files, runs the scan with an injected clock and
 * the thread count from the test parameter, and returns the messages a recording channel
 * collected. The track count goes to pistas_, so it must be read after the scan it belongs to.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "catalogo/escaneo.h"
#include "escaneo_apoyo.h"
#include "support/medios_archivos.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

namespace fs = std::filesystem;
using comun::Progreso;
using Reloj = std::chrono::steady_clock;

Progreso buscando(std::uint64_t n) { return {"Buscando archivos", n, std::nullopt, "archivos"}; }
Progreso leyendo(std::uint64_t i, std::uint64_t n) { return {"Leyendo música y portadas", i, n, "archivos"}; }
Progreso lista(std::uint64_t n) { return {"Biblioteca lista", n, n, "archivos"}; }

class EscaneoProgreso : public ::testing::TestWithParam<std::size_t> {
 protected:
  // 100 candidates without readable content (empty mp3 files) and a few non-candidates.
  void SetUp() override {
    for (int i = 0; i < 100; ++i) pruebas::archivo_escribir(tmp_ / "m" / ("t" + std::to_string(i) + ".mp3"), "");
    pruebas::archivo_escribir(tmp_ / "m" / "t.cdg", "");
    pruebas::archivo_escribir(tmp_ / "m" / "leeme", "");
  }

  std::vector<Progreso> escanear(std::vector<std::string> carpetas, std::function<Reloj::time_point()> reloj) {
    pruebas::CanalGrabado canal;
    OpcionesEscaneo o;
    o.reloj = std::move(reloj);
    o.hilos = GetParam();
    const Catalogo c = catalogo_escanear(carpetas, tmp_ / "cache", canal.canal(), o);
    pistas_ = c.pistas.size();
    return canal.mensajes();
  }

  pruebas::CarpetaTemporal tmp_;
  std::size_t pistas_ = 0;
};

TEST_P(EscaneoProgreso, CienArchivosConElRelojQuieto) {
  const auto quieto = [] { return Reloj::time_point{}; };
  // The search counts 100 and not 102, since t.cdg and leeme are no candidates. leyendo(0, 100)
  // comes twice: once when the stage opens and once for candidate 0. With no time passing, the
  // later messages fall on multiples of 32: 32, 64 and 96.
  EXPECT_EQ(escanear({(tmp_ / "m").string()}, quieto),
            (std::vector<Progreso>{buscando(0), buscando(100), leyendo(0, 100), leyendo(0, 100), leyendo(32, 100),
                                   leyendo(64, 100), leyendo(96, 100), lista(100)}));
  EXPECT_EQ(pistas_, 100u);
}

TEST_P(EscaneoProgreso, OchentaMilisegundosSinMensajeFuerzanUno) {
  // Every reading of the clock is 100 ms after the previous one: each candidate is due.
  Reloj::time_point t{};
  // The lambda changes t through its reference, so t must outlive the scan.
  const auto lento = [&t] { return t += std::chrono::milliseconds(100); };
  std::vector<Progreso> esperado = {buscando(0), buscando(100), leyendo(0, 100)};
  for (std::uint64_t i = 0; i < 100; ++i) esperado.push_back(leyendo(i, 100));
  esperado.push_back(lista(100));
  EXPECT_EQ(escanear({(tmp_ / "m").string()}, lento), esperado);
}

TEST_P(EscaneoProgreso, SinCarpetasUtilesYCanalQueFalla) {
  // With no candidates the opening message of the stage stands alone, so leyendo(0, 0) appears
  // once.
  EXPECT_EQ(escanear({}, {}), (std::vector<Progreso>{buscando(0), leyendo(0, 0), lista(0)}));
  EXPECT_EQ(escanear({"", (tmp_ / "nada").string()}, {}), (std::vector<Progreso>{buscando(0), leyendo(0, 0), lista(0)}));
  // A page that went away does not stop the scan.
  OpcionesEscaneo o;
  o.hilos = GetParam();
  const Catalogo c = catalogo_escanear({(tmp_ / "m").string()}, tmp_ / "cache",
                                       [](const nlohmann::json&) { throw std::runtime_error("canal cerrado"); }, o);
  EXPECT_EQ(c.pistas.size(), 100u);
}

// One and four threads must give the same messages in the same order.
INSTANTIATE_TEST_SUITE_P(Hilos, EscaneoProgreso, ::testing::Values(1, 4));

}  // namespace
}  // namespace rk::catalogo
