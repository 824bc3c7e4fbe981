// The list of guests' requests played here and not yet closed at the server, as a restart
// finds it: each report noted before it goes out, a request gone only once the server took its
// end, a later report never overwritten by an earlier one's answer, old entries dropped, a
// damaged file kept aside and told, and a save that cannot be made told once.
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

// Read at start-up: a file that does not read is moved aside and the start-up step learns
// where, so the operator is told on the first screen.
TEST_F(Entregados, AlArrancarUnArchivoDanadoSeApartaYSeDiceDonde) {
  for (const std::string contenido : {"", "[{\"id\":17,\"estado\":\"son", "basura"}) {
    SCOPED_TRACE(contenido);
    pruebas::archivo_escribir(archivo(), contenido);
    auto p = arrancar();
    auto copia = p->revisar();
    ASSERT_TRUE(copia);
    EXPECT_EQ(pruebas::archivo_leer(*copia), contenido);
    EXPECT_FALSE(fs::exists(archivo()));
    EXPECT_EQ(p->revisar(), copia) << "read once";
    EXPECT_TRUE(de(*p).empty());
    EXPECT_FALSE(p->sin_guardar_tomar());
  }
  auto p = arrancar();
  EXPECT_FALSE(p->revisar()) << "no file: nothing to tell";
  p->anotar(kBase, 1, "sonando");
  EXPECT_FALSE(arrancar()->revisar()) << "a good file stays";
}

// A save that cannot be made keeps the list in memory and is told once; after one that
// worked, a new failure is told again.
TEST_F(Entregados, UnGuardadoImposibleSeDiceUnaVez) {
  fs::create_directories(archivo());  // a folder in the file's place: not ours, it stays
  auto p = arrancar();
  EXPECT_FALSE(p->revisar());
  auto fallo = p->sin_guardar_tomar();
  ASSERT_TRUE(fallo) << "known at start, before any request";
  EXPECT_FALSE(fallo->empty());
  EXPECT_FALSE(p->sin_guardar_tomar());
  p->anotar(kBase, 17, "sonando");
  p->anotar(kBase, 18, "sonando");
  EXPECT_FALSE(p->sin_guardar_tomar()) << "told once";
  EXPECT_EQ(de(*p).size(), 2u) << "kept in memory";
  EXPECT_TRUE(fs::is_directory(archivo()));

  fs::remove(archivo());
  p->anotar(kBase, 19, "sonando");
  EXPECT_FALSE(p->sin_guardar_tomar());
  EXPECT_EQ(de(*arrancar()).size(), 3u);
  fs::remove(archivo());
  fs::create_directories(archivo());
  p->aceptado(kBase, 19, "sonando");
  EXPECT_TRUE(p->sin_guardar_tomar()) << "a new failure after a save that worked";
  EXPECT_FALSE(p->sin_guardar_tomar());
}

TEST_F(Entregados, SinArchivoSoloEnMemoria) {
  PedidosEntregados p([this] { return ahora_; });
  p.anotar(kBase, 5, "sonando");
  EXPECT_EQ(p.de_servidor(kBase).size(), 1u);
  EXPECT_FALSE(fs::exists(t_ / "config"));
}

}  // namespace
}  // namespace rk::ondal
