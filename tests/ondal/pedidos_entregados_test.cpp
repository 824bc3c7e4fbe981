// The list of guests' requests played here and not yet closed at the server, as a restart
// finds it: each report noted before it goes out, a request gone only once the server took its
// end, a later report never overwritten by an earlier one's answer, old entries dropped, and a
// damaged file kept aside.
#include "ondal/pedidos_entregados.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::ondal {
namespace {

namespace fs = std::filesystem;

const std::string kBase = "http://127.0.0.1:9";

class Entregados : public ::testing::Test {
 protected:
  // A new run of the program: a fresh list over the same file.
  std::unique_ptr<PedidosEntregados> arrancar() {
    auto p = std::make_unique<PedidosEntregados>([this] { return ahora_; });
    p->fijar(archivo());
    return p;
  }
  fs::path archivo() const { return t_ / "config" / kArchivoPedidos; }
  static std::vector<PedidoEntregado> de(PedidosEntregados& p) { return p.de_servidor(kBase); }

  pruebas::CarpetaTemporal t_{"rk-pedidos"};
  std::uint64_t ahora_ = 1'700'000'000;
};

TEST_F(Entregados, CadaInformeSobreviveHastaQueElServidorTomaElFinal) {
  auto p = arrancar();
  p->anotar(kBase, 17, "sonando");
  EXPECT_TRUE(fs::exists(archivo())) << "noted before the report goes out, folder created";
  p = arrancar();
  EXPECT_EQ(de(*p), (std::vector<PedidoEntregado>{{17, "sonando", false, kBase, ahora_}}));

  p->aceptado(kBase, 17, "sonando");
  ahora_ += 200;
  p = arrancar();
  EXPECT_EQ(de(*p), (std::vector<PedidoEntregado>{{17, "sonando", true, kBase, ahora_ - 200}}));

  p->anotar(kBase, 17, "tocada");
  p->anotar(kBase, 18, "sonando");
  p = arrancar();
  EXPECT_EQ(de(*p), (std::vector<PedidoEntregado>{{17, "tocada", false, kBase, ahora_}, {18, "sonando", false, kBase, ahora_}}));

  // The answer to an earlier "sonando" must not close a request that has ended since.
  p->aceptado(kBase, 17, "sonando");
  p->aceptado(kBase, 17, "tocada");
  p->anotar(kBase, 18, "omitida");
  p->aceptado(kBase, 18, "omitida");
  p = arrancar();
  EXPECT_TRUE(de(*p).empty());
  EXPECT_EQ(pruebas::archivo_leer(archivo()), "[]");
}

TEST_F(Entregados, OtroServidorViejosYArchivoDanado) {
  auto p = arrancar();
  p->anotar(kBase, 1, "sonando");
  p->anotar("https://otro.example", 1, "tocada");
  ahora_ += kVigenciaPedido;
  p->anotar(kBase, 2, "sonando");
  p->anotar(kBase, 2, "sonando");  // sent again: its age stays
  ahora_ += 1;
  p = arrancar();
  EXPECT_EQ(de(*p), (std::vector<PedidoEntregado>{{2, "sonando", false, kBase, ahora_ - 1}}))
      << "a week untouched is too old";
  EXPECT_TRUE(p->de_servidor("https://otro.example").empty());

  pruebas::archivo_escribir(archivo(), R"([{"id":"2","estado":"sonando"}])");
  p = arrancar();
  EXPECT_TRUE(de(*p).empty());
  p->anotar(kBase, 3, "sonando");
  int apartados = 0;
  for (const auto& e : fs::directory_iterator(archivo().parent_path()))
    apartados += e.path().filename().string().rfind(std::string(kArchivoPedidos) + ".danado-", 0) == 0;
  EXPECT_EQ(apartados, 1);
  EXPECT_EQ(de(*arrancar()).size(), 1u);
  ahora_ += kVigenciaPedido + 1;
  EXPECT_TRUE(de(*p).empty()) << "dropped while running too";
  EXPECT_EQ(pruebas::archivo_leer(archivo()), "[]");
}

TEST_F(Entregados, SinArchivoSoloEnMemoria) {
  PedidosEntregados p([this] { return ahora_; });
  p.anotar(kBase, 5, "sonando");
  EXPECT_EQ(p.de_servidor(kBase).size(), 1u);
  EXPECT_FALSE(fs::exists(t_ / "config"));
}

}  // namespace
}  // namespace rk::ondal
