// The window never freezes on the network: every command whose body may wait on it runs off
// the UI thread because of its row's kind, and those the page treats as synchronous keep
// their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "apoyo_despacho.h"
#include "support/cuenta_falsa.h"

namespace rk::app {
namespace {

using nlohmann::json;
using prueba::Despacho;
using prueba::Envio;

// Commands whose body may wait on the account server, the cover or update services, nmcli
// or systemctl.
const char* const kEsperanRed[] = {
    "vc_api", "ondal_entrar", "ondal_probar", "ondal_estado", "ondal_catalogo", "stream_remoto", "descargar_pista",
    "pista_exportar", "ondal_credito", "ondal_reiniciar_creditos", "ondal_monedas", "ondal_folio",
    "ondal_moneda_teclado", "ondal_tarifas", "ondal_guardar_tarifas", "ondal_cola", "ondal_cola_estado",
    "ondal_anuncios", "equipo_latido", "equipo_ubicacion", "ondal_control", "ondal_guardar_control",
    "ondal_historial", "ondal_bloquear", "ondal_desbloquear", "ondal_comando", "ondal_favorito", "ondal_equipos",
    "portada_buscar", "portadas_limpiar", "version_comprobar", "version_descargar", "version_instalar",
    "wifi_operacion", "sistema_accion",
};

// Arguments each synchronous network command is called with (a new row of kind red needs
// its line here).
const std::map<std::string, json> kArgumentosRed = {
    {"vc_api", {{"metodo", "GET"}, {"ruta", "/perfil"}}},
    {"ondal_monedas", json::object()},
    {"ondal_folio", {{"code", "FOLIO-10"}}},
    {"ondal_control", json::object()},
    {"ondal_guardar_control", {{"anuncio", "Hoy 2x1"}, {"anuncioActivo", true}, {"mantenimiento", false}, {"umbralBajo", 5}}},
    {"ondal_historial", {{"periodo", "7"}, {"orden", "newest"}}},
    {"ondal_bloquear", {{"title", "Tema"}}},
    {"ondal_desbloquear", {{"id", 1}}},
    {"ondal_comando", {{"command", "next"}, {"value", 0}}},
    {"ondal_favorito", {{"path", "/player/media?f=musica%2Fa.mp3"}}},
};

TEST_F(Despacho, NingunComandoDeRedEnElHiloDeLaVentana) {
  auto tabla = comandos_tabla(prov_);
  for (const char* nombre : kEsperanRed) {
    auto c = std::find_if(tabla.begin(), tabla.end(), [&](const Comando& f) { return f.nombre == nombre; });
    ASSERT_NE(c, tabla.end()) << nombre;
    EXPECT_NE(c->hilo, Hilo::ui) << nombre;
  }
  for (const auto& c : tabla) {
    if (c.hilo == Hilo::red) {
      EXPECT_TRUE(std::count(std::begin(kEsperanRed), std::end(kEsperanRed), c.nombre)) << c.nombre;
    }
  }
}

// Against a slow account server: stream_base answers at once while two calls of each
// synchronous network command wait, and those two answer in the order they were made.
TEST_F(Despacho, ConElServidorLentoLaVentanaSigueYCadaComandoEnOrden) {
  pruebas::CuentaFalsa falsa;
  falsa.control("POST", "/reglas", {{"ruta", "/api/cantarel/"}, {"retraso_ms", 800}, {"veces", 0}});
  app_->ajustes.servidor = falsa.base();
  app_->ajustes.token = "token-bar";
  app_->ajustes.rol = "bar";
  for (const auto& c : comandos_tabla(prov_)) {
    if (c.hilo != Hilo::red) continue;
    SCOPED_TRACE(c.nombre);
    auto args = kArgumentosRed.find(c.nombre);
    ASSERT_NE(args, kArgumentosRed.end()) << "no arguments for this command in kArgumentosRed";
    falsa.control("DELETE", "/registro");
    Envio primera = llamar(c.nombre, args->second);
    Envio segunda = llamar(c.nombre, args->second);
    Envio base = llamar("stream_base");
    ASSERT_TRUE(base.respondida_ya());
    EXPECT_FALSE(primera.respondida_ya());
    EXPECT_FALSE(segunda.respondida_ya());
    auto r1 = primera.esperar();
    auto r2 = segunda.esperar();
    EXPECT_LT(r1.orden, r2.orden);
    EXPECT_NE(r1.hilo, std::this_thread::get_id());
    EXPECT_NE(r2.hilo, std::this_thread::get_id());
    EXPECT_FALSE(falsa.registro("/api/cantarel/").empty()) << "the body did reach the server";
  }
}

}  // namespace
}  // namespace rk::app
