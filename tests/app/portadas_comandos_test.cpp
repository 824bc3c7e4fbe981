// The cover commands as the page calls them: the switch, the saved image without the
// network, the cleanup, and a search replaced by a cleanup.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "apoyo_despacho.h"
#include "portadas/cache_leer.h"
#include "portadas/clave.h"
#include "portadas/portada.h"
#include "portadas/textos.h"
#include "support/archivos_prueba.h"
#include "support/portadas_falsas.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;
using prueba::Despacho;

// Exercises the cover commands over a temporary folder that the tests fill by hand. `guardar`
// writes a record and its image under the key that `clave` derives, and `guardada` asks for it
// back through the dispatcher, so a lookup succeeds only if both sides arrive at the same key. The
// service in `portadas_` is shared with the commands, which lets a test read its counters,
// register a pause or swap it for one aimed at fake hosts.
class ComandosPortadas : public Despacho {
 protected:
  fs::path carpeta() { return portadas::carpeta_portadas(t_.ruta()); }
  // Both texts are normalised before the key is made, so "Ana Lucía" and "ana lucia" lead to the
  // same record.
  std::string clave(const std::string& a, const std::string& b) {
    return portadas::portada_clave(portadas::texto_portada_normalizar(a), portadas::texto_portada_normalizar(b));
  }
  // A record as a search stores it, with its image unless `imagen` is false.
  portadas::Portada guardar(const std::string& a, const std::string& b, std::uint64_t consultado, bool imagen = true) {
    portadas::Portada p{.ruta = (carpeta() / (clave(a, b) + ".jpg")).string(), .titulo = a, .artista = a,
                        .tipo = "artista", .fuente = "Wikimedia Commons", .pagina = "p", .autor = "x",
                        .licencia = "CC0", .licenciaUrl = "u"};
    // Three bytes, the start of a JPEG, are enough for these lookups. Without them the record
    // names an image that does not exist.
    if (imagen) pruebas::archivo_escribir(p.ruta, "\xFF\xD8\xFF");
    pruebas::archivo_escribir(portadas::registro_ruta(carpeta(), clave(a, b)),
                              portadas::cache_a_json({consultado, p}));
    return p;
  }
  json guardada(const std::string& a, const std::string& b = "") {
    auto r = llamar("portada_guardada", {{"artista", a}, {"album", b}}).esperar();
    EXPECT_TRUE(r.ok) << r.valor;
    return r.valor;
  }
  void portadas_online(bool si) {
    // Commands do work on other threads, so the switch is changed under the settings mutex.
    std::lock_guard<std::mutex> l(app_->cerrojo_ajustes);
    app_->ajustes.portadasOnline = si;
  }
};

TEST_F(ComandosPortadas, GuardadaSinEdadNiRed) {
  // `consultado` counts seconds since the epoch, so 1000 falls in 1970.
  const auto p = guardar("Ana Lucía", "", 1000);  // far older than 30 days
  const json esperada = json::parse(portadas::portada_a_json(p));
  EXPECT_EQ(guardada("ana lucia"), esperada);
  auto r = llamar("portada_guardada", {{"artista", "Ana Lucía"}, {"album", ""}}).esperar();
  EXPECT_NE(r.hilo, std::this_thread::get_id()) << "the cover folder is read off the UI thread";

  guardar("Los Relámpagos", "", 1000, false);
  EXPECT_EQ(guardada("Los Relámpagos"), nullptr) << "its image is gone";
  // A stored search that found nothing answers null, and so does a record that cannot be parsed;
  // `guardada` also checks that neither is reported as an error.
  pruebas::archivo_escribir(portadas::registro_ruta(carpeta(), clave("Nadie", "")), R"({"consultado":5,"resultado":null})");
  EXPECT_EQ(guardada("Nadie"), nullptr);
  pruebas::archivo_escribir(portadas::registro_ruta(carpeta(), clave("Roto", "")), "{no es json");
  EXPECT_EQ(guardada("Roto"), nullptr);
  // Each generic name gets a readable record pointing at an image that exists, so null can only
  // come from the name itself.
  for (const char* generico : {"", "x", "Varios Artistas"}) {
    pruebas::archivo_escribir(portadas::registro_ruta(carpeta(), clave(generico, "")),
                              portadas::cache_a_json({1, p}));
    EXPECT_EQ(guardada(generico), nullptr) << generico;
  }

  // This comes last because the generic records above rely on this image being on disk.
  fs::remove(p.ruta);
  EXPECT_EQ(guardada("Ana Lucía"), nullptr);
}

TEST_F(ComandosPortadas, ConElInterruptorApagadoNoHayBusquedaNiGuardada) {
  // The record and image are in place before the switch goes off, so the null below is due to the
  // switch and not to a missing cover.
  guardar("Ana Lucía", "", 1000);
  portadas_online(false);
  EXPECT_EQ(guardada("Ana Lucía"), nullptr);
  auto r = llamar("portada_buscar", {{"artista", "Ana Lucía"}, {"album", ""}}).esperar();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.valor, nullptr);
  EXPECT_EQ(portadas_->generacion.load(), 0u) << "no search ran";
  // Counting and clearing still work.
  EXPECT_EQ(llamar("portadas_estado").esperar().valor["imagenes"], 1);
  EXPECT_TRUE(llamar("portadas_limpiar").esperar().ok);
  EXPECT_FALSE(fs::exists(carpeta()));
}

TEST_F(ComandosPortadas, BuscarContestaLoGuardadoYLimpiarBorraLaCarpeta) {
  // A fresh stored image: answered without the network (the fixture's service reaches none).
  const auto p = guardar("Ana Lucía", "Mar y sol", static_cast<std::uint64_t>(std::time(nullptr)) - 60);
  auto r = llamar("portada_buscar", {{"artista", "Ana Lucía"}, {"album", "Mar y sol"}}).esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor, json::parse(portadas::portada_a_json(p)));
  EXPECT_NE(r.hilo, std::this_thread::get_id());
  // A generic artist gets null from the search too.
  EXPECT_EQ(llamar("portada_buscar", {{"artista", "Varios"}, {"album", ""}}).esperar().valor, nullptr);

  // The cleanup: the folder goes, pauses stay; a missing folder is no error.
  comun::RespuestaHttp pausa;
  // A 503 with nothing else set gives the 120 second pause checked below, after the folder is
  // gone.
  pausa.estado = 503;
  portadas_->pausa_registrar("https://musicbrainz.org/ws/2/", pausa);
  auto l = llamar("portadas_limpiar").esperar();
  EXPECT_TRUE(l.ok);
  EXPECT_EQ(l.valor, nullptr);
  EXPECT_FALSE(fs::exists(carpeta()));
  EXPECT_EQ(portadas_->espera_segundos(), 120u);
  // The second cleanup finds no folder and still succeeds.
  EXPECT_TRUE(llamar("portadas_limpiar").esperar().ok);
  EXPECT_EQ(llamar("portadas_estado").esperar().valor, json::parse(R"({"imagenes":0,"bytes":0,"esperaSegundos":120})"));
}

// A cleanup asked while a search waits on a service: the search gives up at its next
// checkpoint with the replaced text, then the folder goes.
TEST_F(ComandosPortadas, LimpiarDuranteUnaBusqueda) {
  pruebas::PortadasFalsas falsas;
  portadas::OpcionesPortadas o;
  o.desvios = falsas.desvios();
  // The service is replaced before the first command, so the search and the cleanup both work with
  // the one whose hosts are diverted to the fakes.
  portadas_ = std::make_shared<portadas::ServicioPortadas>(std::move(o));
  // The delay holds the search inside its first request long enough for the cleanup to arrive.
  falsas.regla({{"anfitrion", "www.wikidata.org"}, {"retraso_ms", 1500}});
  auto busqueda = llamar("portada_buscar", {{"artista", "Ana Lucía"}, {"album", ""}});
  // Waits up to 3 seconds (300 turns of 10 ms) for the request to be registered. Asking for the
  // cleanup earlier could catch the search before it had contacted the service.
  for (int i = 0; i < 300 && falsas.registro("www.wikidata.org").empty(); ++i) std::this_thread::sleep_for(10ms);
  // Puts a file in the folder so the cleanup has something to delete.
  pruebas::archivo_escribir(carpeta() / "vieja.jpg", "\xFF\xD8\xFF");
  // Left running while the search is awaited first, since the two overlap.
  auto limpieza = llamar("portadas_limpiar");
  auto b = busqueda.esperar();
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(b.valor, "Búsqueda reemplazada por otra selección.");
  auto l = limpieza.esperar();
  EXPECT_TRUE(l.ok) << l.valor;
  EXPECT_FALSE(fs::exists(carpeta()));
  // One request in total: the search stopped after the delayed reply and asked nothing further.
  EXPECT_EQ(falsas.registro().size(), 1u);
}

}  // namespace
}  // namespace rk::app
