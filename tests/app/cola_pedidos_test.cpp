// Guests' requests as the page calls them against the fake account server: the pending list
// passed through, and the state reports with their argument and state checks before any
// account is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apoyo_despacho.h"
#include "support/archivos_prueba.h"
#include "support/cuenta_falsa.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using prueba::Despacho;

class ColaPedidos : public Despacho {
 protected:
  ColaPedidos() {
    app_->ajustes.servidor = falsa_.base();
    app_->ajustes.token = "token-bar";
  }
  json pedido(json datos) { return falsa_.control("POST", "/pedidos", datos); }
  pruebas::CuentaFalsa falsa_;
};

TEST_F(ColaPedidos, ColaPasaTalCualYSinCuentaNoPide) {
  const json p = pedido({{"indice", 2}, {"prioridad", true}});
  auto r = llamar("ondal_cola").esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  ASSERT_EQ(r.valor["items"].size(), 1u) << r.valor;
  EXPECT_EQ(r.valor["items"][0]["id"], p["id"]);
  EXPECT_EQ(r.valor["items"][0]["ruta"], p["ruta"]);
  EXPECT_EQ(r.valor["items"][0]["prioridad"], true);
  EXPECT_NE(r.hilo, std::this_thread::get_id());
  const json enviados = falsa_.registro("/api/cantarel/cola");
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_EQ(enviados[0]["parametros"]["token"], "token-bar");

  // Whatever the server answers, as it is.
  falsa_.control("POST", "/reglas", {{"ruta", "/api/cantarel/cola"}, {"estado", 200}, {"cuerpo", "[1,{\"b\":2,\"a\":1}]"}});
  r = llamar("ondal_cola").esperar();
  EXPECT_EQ(r.valor, json::parse("[1,{\"a\":1,\"b\":2}]"));

  app_->ajustes.token = " ";
  EXPECT_EQ(error_de("ondal_cola", json::object()), "Primero conecta tu cuenta del servidor en Ajustes.");
}

TEST_F(ColaPedidos, EstadoRechazadoAntesDeEnviar) {
  struct Caso {
    const char* que;
    json args;
    bool con_cuenta;
    const char* error;  // prefix
  } casos[] = {
      {"estado con mayúscula, sin cuenta", {{"id", 5}, {"nuevo", "Sonando"}}, false, "Estado de pedido inválido"},
      {"estado desconocido", {{"id", 5}, {"nuevo", "pendiente"}}, true, "Estado de pedido inválido"},
      {"id como texto", {{"id", "5"}, {"nuevo", "sonando"}}, true,
       "invalid args `id` for command `ondal_cola_estado`: invalid type: string"},
      {"id con fracción", {{"id", 5.5}, {"nuevo", "sonando"}}, true,
       "invalid args `id` for command `ondal_cola_estado`: invalid type: floating point"},
      {"estado que no es texto", {{"id", 5}, {"nuevo", 1}}, true, "invalid args `nuevo` for command `ondal_cola_estado`"},
      {"sin cuenta", {{"id", 5}, {"nuevo", "tocada"}}, false, "Primero conecta tu cuenta del servidor en Ajustes."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    app_->ajustes.token = c.con_cuenta ? "token-bar" : "";
    const std::string error = error_de("ondal_cola_estado", c.args);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  EXPECT_TRUE(falsa_.registro("/api/cantarel/").empty());
}

TEST_F(ColaPedidos, EstadoEnviadoConElIdEnLaRuta) {
  const json p = pedido({{"indice", 1}});
  const std::int64_t id = p["id"].get<std::int64_t>();
  auto r = llamar("ondal_cola_estado", {{"id", id}, {"nuevo", "sonando"}}).esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, nullptr);
  r = llamar("ondal_cola_estado", {{"id", id}, {"nuevo", "omitida"}}).esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  const json estado = falsa_.control("GET", "/estado");
  ASSERT_EQ(estado["pedidos"].size(), 1u);
  EXPECT_EQ(estado["pedidos"][0]["informes"].size(), 2u);
  EXPECT_EQ(estado["pedidos"][0]["informes"][1]["estado"], "omitida");
  const json enviados = falsa_.registro("/api/cantarel/cola/");
  ASSERT_EQ(enviados.size(), 2u);
  EXPECT_EQ(enviados[0]["ruta"], "/api/cantarel/cola/" + std::to_string(id) + "/estado");
  EXPECT_EQ(enviados[0]["cuerpo"], R"({"estado":"sonando","token":"token-bar"})");

  // A negative id goes in decimal with its sign; the server does not know it.
  EXPECT_EQ(error_de("ondal_cola_estado", {{"id", -42}, {"nuevo", "tocada"}}), "El pedido no existe.");
  EXPECT_EQ(falsa_.registro("/api/cantarel/cola/").back()["ruta"], "/api/cantarel/cola/-42/estado");

  // The reply must be JSON, though its content is not used.
  falsa_.control("POST", "/reglas", {{"ruta", "/api/cantarel/cola/"}, {"estado", 200}, {"cuerpo", "listo"}});
  const std::string error = error_de("ondal_cola_estado", {{"id", id}, {"nuevo", "tocada"}});
  EXPECT_EQ(error.rfind("Respuesta del servidor ilegible: ", 0), 0u) << error;
}

// A played request whose reports the server refused stays owed across a restart: the next run
// lists it (so the page neither plays nor charges it again) until the server takes its end.
TEST_F(ColaPedidos, InformeRechazadoSigueDebidoTrasReiniciar) {
  const fs::path archivo = t_ / "config" / "pedidos.json";
  app_->pedidos.fijar(archivo);
  EXPECT_EQ(llamar("ondal_cola_entregados").esperar().valor, json::array());
  const std::int64_t id = pedido({{"indice", 1}})["id"];
  falsa_.control("POST", "/reglas", {{"ruta", "/api/cantarel/cola/"}, {"estado", 500}, {"cuerpo", "{}"}, {"veces", 2}});
  EXPECT_EQ(error_de("ondal_cola_estado", {{"id", id}, {"nuevo", "sonando"}}), "El servidor respondió 500.");
  EXPECT_EQ(error_de("ondal_cola_estado", {{"id", id}, {"nuevo", "tocada"}}), "El servidor respondió 500.");
  EXPECT_EQ(llamar("ondal_cola").esperar().valor["items"].size(), 1u) << "the server still has it pending";

  // A new run over the same configuration folder.
  app_ = std::make_shared<EstadoApp>();
  app_->ajustes.servidor = falsa_.base() + "/";
  app_->pedidos.fijar(archivo);
  auto r = llamar("ondal_cola_entregados").esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, json::parse(R"([{"estado":"tocada","id":)" + std::to_string(id) + R"(,"informado":false}])"));

  app_->ajustes.servidor = "http://127.0.0.1:9";
  EXPECT_EQ(llamar("ondal_cola_entregados").esperar().valor, json::array()) << "another server's requests";
  app_->ajustes.servidor = falsa_.base();
  app_->ajustes.token = "token-bar";
  r = llamar("ondal_cola_estado", {{"id", id}, {"nuevo", "tocada"}}).esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(llamar("ondal_cola_entregados").esperar().valor, json::array());
  EXPECT_EQ(pruebas::archivo_leer(archivo), "[]");
  EXPECT_TRUE(llamar("ondal_cola").esperar().valor["items"].empty());
}

// A list that cannot be saved is told to the page once, off the window's thread; the report
// itself still goes out.
TEST_F(ColaPedidos, ListaSinGuardarSeDiceUnaVez) {
  const fs::path archivo = t_ / "config" / "pedidos.json";
  app_->pedidos.fijar(archivo);
  auto r = llamar("ondal_cola_sin_guardar").esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, false);
  EXPECT_NE(r.hilo, std::this_thread::get_id());
  // The folder turns up while the program runs.
  fs::create_directories(archivo);
  const std::int64_t id = pedido({{"indice", 1}})["id"];
  r = llamar("ondal_cola_estado", {{"id", id}, {"nuevo", "sonando"}}).esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(llamar("ondal_cola_sin_guardar").esperar().valor, true);
  EXPECT_EQ(llamar("ondal_cola_sin_guardar").esperar().valor, false);
  EXPECT_EQ(llamar("ondal_cola_entregados").esperar().valor.size(), 1u) << "kept in memory";
}

}  // namespace
}  // namespace rk::app
