// The window never freezes: every command whose body may wait runs off the UI thread because
// of its row's kind, and those the page treats as synchronous keep their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "apoyo_despacho.h"
#include "comun/hilo_ventana.h"
#include "comun/http_cliente.h"
#include "support/cuenta_falsa.h"
#include "support/path_falso.h"
#include "support/servidor_http_prueba.h"

namespace rk::app {
namespace {

using nlohmann::json;
using prueba::Despacho;
using prueba::Envio;

// The only rows left on the UI thread: they touch memory and nothing else. Every other row
// may wait (the account server, the cover or update services, nmcli, systemctl and the
// desktop's programs, a flush to disk, a folder on a stalled mount), and the HTTP client, the
// process runner and the durable writers stop the test program if one of those waits on the
// window's thread (apoyo_despacho.h marks the calling thread as the window's).
const char* const kEnMemoria[] = {"version_cancelar", "url_local", "stream_base", "equipo_estado"};

TEST_F(Despacho, SoloLoQueTocaMemoriaEnElHiloDeLaVentana) {
  for (const auto& c : comandos_tabla(prov_)) {
    const bool en_memoria = std::count(std::begin(kEnMemoria), std::end(kEnMemoria), c.nombre) > 0;
    EXPECT_EQ(c.hilo == Hilo::ui, en_memoria) << c.nombre;
  }
}

// A row that waits on the window's thread is caught when it is called, not by a list: here a
// memory-only row given a body that makes a request.
TEST_F(Despacho, UnaPeticionEnElHiloDeLaVentanaDetieneLasPruebas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  despachador_->cuerpo("version_cancelar", CuerpoSincrono([](const Argumentos&, const shell::Llamada&) {
                         comun::PeticionHttp p;
                         p.url = "http://127.0.0.1:" + std::to_string(pruebas::puerto_cerrado()) + "/";
                         (void)comun::http_enviar(p);
                         return Contestacion::ok(nullptr);
                       }));
  EXPECT_DEATH(
      {
        comun::hilo_ventana_estricto(true);
        llamar("version_cancelar");
      },
      "espera en el hilo de la ventana \\(HTTP\\)");
}

// Arguments each synchronous row that waits is called with (a new row of kind red needs its
// line here), and whether its body reaches the account server.
struct LlamadaRed {
  json args;
  bool servidor = true;
};
const std::map<std::string, LlamadaRed> kArgumentosRed = {
    {"vc_api", {{{"metodo", "GET"}, {"ruta", "/perfil"}}}},
    {"ondal_monedas", {json::object()}},
    {"ondal_folio", {{{"code", "FOLIO-10"}}}},
    {"ondal_control", {json::object()}},
    {"ondal_guardar_control",
     {{{"anuncio", "Hoy 2x1"}, {"anuncioActivo", true}, {"mantenimiento", false}, {"umbralBajo", 5}}}},
    {"ondal_historial", {{{"periodo", "7"}, {"orden", "newest"}}}},
    {"ondal_bloquear", {{{"title", "Tema"}}}},
    {"ondal_desbloquear", {{{"id", 1}}}},
    {"ondal_comando", {{{"command", "next"}, {"value", 0}}}},
    {"ondal_favorito", {{{"path", "/player/media?f=musica%2Fa.mp3"}}}},
    {"ajustes_guardar", {{{"ajustes", json::object()}}, false}},
    {"ondal_salir", {json::object(), false}},
    {"descargas_lista", {json::object(), false}},
    {"descargas_borrar", {{{"rutas", {"/player/media?f=no-esta.mp3"}}}, false}},
    {"audio_cache_estado", {json::object(), false}},
    {"audio_cache_vaciar", {json::object(), false}},
    {"portadas_estado", {json::object(), false}},
    {"portada_guardada", {{{"artista", "Banda"}, {"album", ""}}, false}},
    {"wifi_ajustes_sistema", {json::object(), false}},
};

// Against a slow account server: stream_base answers at once while two calls of each
// synchronous row that waits are under way, off the UI thread, and those two answer in the
// order they were made.
TEST_F(Despacho, ConElServidorLentoLaVentanaSigueYCadaComandoEnOrden) {
  pruebas::CuentaFalsa falsa;
  falsa.control("POST", "/reglas", {{"ruta", "/api/cantarel/"}, {"retraso_ms", 800}, {"veces", 0}});
  app_->ruta_ajustes = t_ / "config" / "ajustes.json";
  // No desktop program on PATH: wifi_ajustes_sistema starts nothing on this machine.
  pruebas::PathFalso path(t_.ruta(), "");
  for (const auto& c : comandos_tabla(prov_)) {
    if (c.hilo != Hilo::red) continue;
    SCOPED_TRACE(c.nombre);
    auto llamada = kArgumentosRed.find(c.nombre);
    ASSERT_NE(llamada, kArgumentosRed.end()) << "no arguments for this command in kArgumentosRed";
    const LlamadaRed& lr = llamada->second;
    // Saving or logging out replaced the account: each row starts with it again.
    app_->ajustes.servidor = falsa.base();
    app_->ajustes.token = "token-bar";
    app_->ajustes.rol = "bar";
    falsa.control("DELETE", "/registro");
    Envio primera = llamar(c.nombre, lr.args);
    Envio segunda = llamar(c.nombre, lr.args);
    Envio base = llamar("stream_base");
    ASSERT_TRUE(base.respondida_ya());
    if (lr.servidor) {
      EXPECT_FALSE(primera.respondida_ya());
      EXPECT_FALSE(segunda.respondida_ya());
    }
    auto r1 = primera.esperar();
    auto r2 = segunda.esperar();
    EXPECT_LT(r1.orden, r2.orden);
    EXPECT_NE(r1.hilo, std::this_thread::get_id());
    EXPECT_NE(r2.hilo, std::this_thread::get_id());
    if (lr.servidor) {
      EXPECT_FALSE(falsa.registro("/api/cantarel/").empty()) << "the body did reach the server";
    }
  }
}

}  // namespace
}  // namespace rk::app
