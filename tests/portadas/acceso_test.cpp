// Requests to the cover services, against the fake services under their real host names:
// pauses and spacing, reply bounds, image formats and origins, checkpoints.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "portadas/acceso.h"
#include "portadas/servicio_portadas.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"
#include "support/portadas_falsas.h"
#include "support/servidor_http_prueba.h"

namespace rk::portadas {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// These four addresses are on four different hosts, which matters because a pause belongs to one
// host while the spacing between requests is shared by all of them.
const std::string kBusqueda =
    "https://www.wikidata.org/w/api.php?action=wbsearchentities&search=Ana&language=es&uselang=es&format=json&limit=5";
const std::string kMusicBrainz =
    "https://musicbrainz.org/ws/2/release-group/?query=artist%3A%22Los%20Rel%C3%A1mpagos%22&fmt=json&limit=25";
const std::string kPortadaGrupo = "https://coverartarchive.org/release-group/0f1e2d3c-4b5a-4697-8877-665544332211/front-500";
const std::string kImagenCommons = "https://upload.wikimedia.org/wikipedia/commons/x/xy/Prueba.jpg";

// A clock that only moves when told, or when the spacing sleeps (it records each sleep).
struct RelojPrueba {
  // Taken once, so the time seen by the service is this instant plus `avance_ns`, and real time
  // spent in a test does not count.
  const RelojPortadas::time_point inicio = RelojPortadas::now();
  std::atomic<std::int64_t> avance_ns{0};
  std::mutex m;
  std::vector<RelojPortadas::duration> dormidos;

  void avanzar(RelojPortadas::duration d) { avance_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); }
  // The two functions capture this object, so it must outlive the service that receives them. In
  // the fixture `reloj` is declared before `servicio` and is therefore destroyed after it.
  OpcionesPortadas opciones(const comun::DesviosRed& desvios) {
    OpcionesPortadas o;
    o.desvios = desvios;
    o.ahora = [this] { return inicio + std::chrono::nanoseconds(avance_ns.load()); };
    // Moves the clock instead of blocking, so a 1.1 s wait costs no real time and the service
    // still finds the time gone by when it looks again.
    o.dormir = [this](RelojPortadas::duration d) {
      std::lock_guard<std::mutex> l(m);
      dormidos.push_back(d);
      avanzar(d);
    };
    return o;
  }
};

class AccesoPortadas : public ::testing::Test {
 protected:
  // One fake server is shared by the whole suite, so each test depends on `SetUp` to clear its
  // rules and log.
  static void SetUpTestSuite() { falsas_ = new pruebas::PortadasFalsas(); }
  static void TearDownTestSuite() {
    delete falsas_;
    falsas_ = nullptr;
  }
  // Several tests also call this at the start of each table row. It gives them a service with no
  // pauses and a clean fake, but the clock, its recorded sleeps and the files in `carpeta` stay as
  // they were.
  void SetUp() override {
    falsas_->reiniciar();
    servicio = std::make_unique<ServicioPortadas>(reloj.opciones(falsas_->desvios()));
  }

  pruebas::PortadasFalsas& falsas() { return *falsas_; }
  // With no name it counts the requests to every host.
  std::size_t pedidas(const std::string& anfitrion = "") { return falsas().registro(anfitrion).size(); }
  void regla(json r) { falsas().regla(std::move(r)); }

  // The 0 is the search generation. It is current as long as a test does not raise
  // `servicio->generacion`.
  comun::Resultado<json> metadatos(const std::string& url) { return metadatos_pedir(*servicio, url, 0); }
  // The result has three outcomes: an error, success with no path when the cover does not exist,
  // and success with the path of the stored file.
  comun::Resultado<std::optional<std::filesystem::path>> imagen(const std::string& url, std::string clave = "k") {
    return imagen_descargar(*servicio, url, carpeta, clave, 0);
  }

  static pruebas::PortadasFalsas* falsas_;
  RelojPrueba reloj;
  std::unique_ptr<ServicioPortadas> servicio;
  pruebas::CarpetaTemporal t;
  // Built from `t`, so it must be declared after it. The folder itself is not created here;
  // storing an image has to do that.
  std::filesystem::path carpeta = t.ruta() / "cache" / "portadas-online";
};

pruebas::PortadasFalsas* AccesoPortadas::falsas_ = nullptr;

TEST_F(AccesoPortadas, MetadatosConSuAgenteYLosNombresReales) {
  auto r = metadatos(kBusqueda);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["search"][0]["id"], "Q5001");
  const json log = falsas().registro();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["anfitrion"], "www.wikidata.org");
  // The connection is diverted to the fake, yet both the Host and the TLS server name must still
  // be the real ones, since the fake tells the services apart by them.
  EXPECT_EQ(log[0]["sni"], "www.wikidata.org");
  EXPECT_EQ(log[0]["cabeceras"]["user-agent"], "RukCantarel/1.1 (https://rukcantarel.com; artwork lookup)");
  EXPECT_EQ(log[0]["cabeceras"]["accept"], "application/json");
}

TEST_F(AccesoPortadas, RetryAfterFijaLaPausaDelAnfitrion) {
  struct Caso {
    int estado;
    const char* retry_after;  // nullptr: no header
    std::uint64_t segundos;
  };
  // A readable number of seconds is held between 30 and 3600, so 5 gives 30 and 7200 gives 3600. A
  // leading plus is accepted. A negative number, a date, an empty or missing header, a lone plus
  // or 1e3 gives 120. The largest unsigned 64-bit number is still read and cut to 3600; one more
  // overflows and gives 120.
  for (const Caso& c : {Caso{429, "45", 45}, Caso{503, "5", 30}, Caso{429, "7200", 3600}, Caso{503, "+90", 90},
                        Caso{429, "-5", 120}, Caso{429, "Wed, 21 Oct 2015 07:28:00 GMT", 120}, Caso{503, "", 120},
                        Caso{429, nullptr, 120}, Caso{429, "+", 120}, Caso{503, "1e3", 120},
                        Caso{429, "18446744073709551616", 120}, Caso{429, "18446744073709551615", 3600}}) {
    // A fresh service is needed for each row: the pause left by the row before would stop the next
    // request before it was sent.
    SetUp();
    json r = {{"anfitrion", "musicbrainz.org"}, {"estado", c.estado}, {"cuerpo", "{}"}};
    // A null leaves the header out altogether, which is a different case from the row that sends
    // it empty.
    if (c.retry_after) r["cabeceras"] = {{"Retry-After", c.retry_after}};
    regla(r);
    auto m = metadatos(kMusicBrainz);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), kTextoPausaPedida);
    // The clock does not move between the reply and this reading, so the full pause is still left
    // and can be compared exactly.
    EXPECT_EQ(servicio->espera_segundos(), c.segundos) << (c.retry_after ? c.retry_after : "(none)");
  }
}

TEST_F(AccesoPortadas, UnaPausaDetieneSoloASuAnfitrionYNoEspera) {
  regla({{"anfitrion", "coverartarchive.org"}, {"estado", 503}, {"cabeceras", {{"Retry-After", "60"}}}});
  auto primera = imagen(kPortadaGrupo);
  ASSERT_FALSE(primera);
  EXPECT_EQ(primera.error(), kTextoPausaPedida);
  EXPECT_EQ(servicio->espera_segundos(), 60u);

  // The paused host: answered at once, with no request and no wait for the spacing.
  reloj.dormidos.clear();
  auto pausada = imagen(kPortadaGrupo);
  ASSERT_FALSE(pausada);
  // The text differs from the first one: `kTextoPausaPedida` is for the reply that sets the pause,
  // `kTextoEnPausa` for a call refused because of it.
  EXPECT_EQ(pausada.error(), kTextoEnPausa);
  EXPECT_TRUE(reloj.dormidos.empty());
  EXPECT_EQ(pedidas("coverartarchive.org"), 1u);

  // Another host is still asked, after the spacing.
  auto otro = metadatos(kMusicBrainz);
  ASSERT_TRUE(otro) << otro.error();
  ASSERT_EQ(reloj.dormidos.size(), 1u);
  // The clock has not moved since the first request, so the whole spacing is slept. The refused
  // call in between took no turn, or there would be more than one sleep.
  EXPECT_EQ(reloj.dormidos[0], kEspaciado);

  // The pause ends on its own; a new 503 replaces it.
  reloj.avanzar(61s);
  EXPECT_EQ(servicio->espera_segundos(), 0u);
  auto de_nuevo = imagen(kPortadaGrupo);
  // The 503 rule was spent on the first request, so the same address now gets the fake's normal
  // answer and the cover is stored.
  EXPECT_TRUE(de_nuevo && *de_nuevo) << de_nuevo.error();
}

TEST_F(AccesoPortadas, EsperaSegundosDaLaPausaMasLargaSinFraccion) {
  regla({{"anfitrion", "musicbrainz.org"}, {"estado", 429}, {"cabeceras", {{"Retry-After", "30"}}}});
  regla({{"anfitrion", "www.wikidata.org"}, {"estado", 429}, {"cabeceras", {{"Retry-After", "3600"}}}});
  EXPECT_FALSE(metadatos(kMusicBrainz));
  EXPECT_FALSE(metadatos(kBusqueda));
  // The second call's pause starts at its own reply, after the spacing was slept, so exactly 3600
  // s were left before this step. Taking off 100 ms leaves 3599.9, which is cut down and not
  // rounded up. The other host's 30 s are shorter and do not show.
  reloj.avanzar(100ms);
  EXPECT_EQ(servicio->espera_segundos(), 3599u) << "3,599.9 s left reads 3,599";
}

TEST_F(AccesoPortadas, DosPeticionesSeguidasSalenAlMenos1_1SegundosAparte) {
  // The real clock: the second request is let through 1.1 s after the first, whatever host.
  ServicioPortadas real(OpcionesPortadas{.desvios = falsas().desvios()});
  const auto antes = std::chrono::steady_clock::now();
  // Calling the check directly takes a turn of the spacing without sending a request, so only the
  // wait is measured.
  ASSERT_TRUE(real.pausa_comprobar(kBusqueda));
  ASSERT_TRUE(real.pausa_comprobar(kMusicBrainz));
  EXPECT_GE(std::chrono::steady_clock::now() - antes, kEspaciado);

  // With the clock given: the second waits only for what is left of the 1.1 s.
  ASSERT_TRUE(metadatos(kBusqueda));
  reloj.avanzar(400ms);
  ASSERT_TRUE(metadatos(kBusqueda));
  ASSERT_EQ(reloj.dormidos.size(), 1u);
  // 1.1 s minus the 0.4 s already gone leaves 700 ms. The first request of a service has nothing
  // to wait for, so this is the only sleep.
  EXPECT_EQ(reloj.dormidos[0], 700ms);
  reloj.avanzar(2s);
  ASSERT_TRUE(metadatos(kBusqueda));
  EXPECT_EQ(reloj.dormidos.size(), 1u) << "no sleep once 1.1 s have passed";
}

TEST_F(AccesoPortadas, FallosDeMetadatos) {
  const std::string mb = "/ws/2/release-group/";
  struct Caso {
    json regla;
    std::string texto;
  };
  // A 404 is an error for metadata, unlike for an image. Two JSON documents in one body are as
  // invalid as broken JSON. 2097153 bytes is one over the limit. A body cut after 10 of 4000 bytes
  // counts as interrupted, while a connection dropped without a reply counts as no connection.
  for (const Caso& c : {
           Caso{{{"ruta", mb}, {"estado", 500}, {"cuerpo", "{}"}}, "El servicio de imágenes respondió 500."},
           Caso{{{"ruta", mb}, {"estado", 404}, {"cuerpo", "{}"}}, "El servicio de imágenes respondió 404."},
           Caso{{{"ruta", mb}, {"cuerpo", "{\"a\":"}}, kTextoMetadatosInvalidos},
           Caso{{{"ruta", mb}, {"cuerpo", "<html></html>"}}, kTextoMetadatosInvalidos},
           Caso{{{"ruta", mb}, {"cuerpo", "{} {}"}}, kTextoMetadatosInvalidos},
           Caso{{{"ruta", mb}, {"json_bytes", 2097153}}, kTextoDemasiadoGrande},
           Caso{{{"ruta", mb}, {"json_bytes", 4000}, {"cortar_tras", 10}}, kTextoInterrumpida},
           Caso{{{"ruta", mb}, {"soltar", true}}, kTextoSinConexion},
           Caso{{{"ruta", mb}, {"redirigir", "misma"}, {"veces", 0}}, kTextoSinConexion},  // more than 6 redirects
       }) {
    // Clears the rule of the row before and its service, so a pause seen below can come only from
    // this row.
    SetUp();
    regla(c.regla);
    auto r = metadatos(kMusicBrainz);
    ASSERT_FALSE(r) << c.regla.dump();
    EXPECT_EQ(r.error(), c.texto) << c.regla.dump();
    EXPECT_EQ(servicio->espera_segundos(), 0u) << "only 429 and 503 pause";
  }
}

TEST_F(AccesoPortadas, LimitesExactosDeJsonYDeImagen) {
  // 2097152 bytes is 2 MiB, the largest body accepted. It arrives in eight pieces of 262144, so
  // the limit has to be kept on the running total and not on each piece.
  regla({{"anfitrion", "musicbrainz.org"}, {"json_bytes", 2097152}, {"goteo", {{"bytes", 262144}, {"intervalo_ms", 5}}}});
  auto json_justo = metadatos(kMusicBrainz);
  ASSERT_TRUE(json_justo) << json_justo.error();
  // The 14 bytes are the wrapping {"relleno":""}, so the rest of the body being there shows that
  // nothing was cut off at the limit.
  EXPECT_EQ((*json_justo)["relleno"].get<std::string>().size(), 2097152u - 14);

  // 5242880 bytes is 5 MiB, the largest image accepted; the next case is one byte longer.
  regla({{"anfitrion", "upload.wikimedia.org"}, {"imagen", {{"formato", "jpg"}, {"bytes", 5242880}}}});
  auto justa = imagen(kImagenCommons);
  ASSERT_TRUE(justa && *justa) << justa.error();
  EXPECT_EQ(std::filesystem::file_size(**justa), 5242880u);

  // With no length announced, the excess shows only while the body is being read, after part of it
  // has already arrived. No file may be left under the key.
  regla({{"anfitrion", "upload.wikimedia.org"}, {"imagen", {{"formato", "jpg"}, {"bytes", 5242881}}}, {"sin_longitud", true}});
  auto larga = imagen(kImagenCommons, "otra");
  ASSERT_FALSE(larga);
  EXPECT_EQ(larga.error(), kTextoImagenGrande);
  EXPECT_FALSE(std::filesystem::exists(carpeta / "otra.jpg"));

  // An announced length over the limit is refused at the head: the slow body is never waited for.
  regla({{"anfitrion", "upload.wikimedia.org"}, {"imagen", {{"formato", "jpg"}, {"bytes", 6000000}}},
         {"goteo", {{"bytes", 1000}, {"intervalo_ms", 1000}}}});
  // At 1000 bytes a second the body would need 6000 s, so a quick refusal has to rest on the
  // announced length.
  const auto antes = std::chrono::steady_clock::now();
  auto anunciada = imagen(kImagenCommons, "otra");
  ASSERT_FALSE(anunciada);
  EXPECT_EQ(anunciada.error(), kTextoImagenGrande);
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 8s) << "the 16 s request limit was not what ended it";
}

TEST_F(AccesoPortadas, FormatosDeImagen) {
  struct Caso {
    const char* formato;
    int bytes;  // 0: the fake's own size
    const char* extension;  // nullptr: refused
  };
  // The first bytes decide the format: 3 are enough for a JPEG and 2 are not, 7 are too few for a
  // PNG, and 13 are enough for a WebP. GIF is refused even when whole.
  for (const Caso& c : {Caso{"jpg", 0, "jpg"}, Caso{"png", 0, "png"}, Caso{"webp", 0, "webp"}, Caso{"webp", 13, "webp"},
                        Caso{"jpg", 3, "jpg"}, Caso{"jpg", 2, nullptr}, Caso{"png", 7, nullptr}, Caso{"gif", 0, nullptr},
                        Caso{"webp12", 0, nullptr}}) {
    SetUp();
    json i = {{"formato", c.formato}};
    if (c.bytes) i["bytes"] = c.bytes;
    regla({{"anfitrion", "upload.wikimedia.org"}, {"imagen", i}});
    // The key differs in each row because `SetUp` does not empty the folder, and a file from an
    // earlier row could otherwise be mistaken for this one's.
    auto r = imagen(kImagenCommons, std::string("f-") + c.formato + std::to_string(c.bytes));
    if (!c.extension) {
      ASSERT_FALSE(r) << c.formato << " " << c.bytes;
      EXPECT_EQ(r.error(), kTextoImagenInvalida);
      continue;
    }
    ASSERT_TRUE(r && *r) << c.formato << ": " << r.error();
    // The address ends in .jpg in all the rows, so a .png or .webp here shows that the extension
    // follows the content and not the address.
    EXPECT_EQ((*r)->extension(), std::string(".") + c.extension);
    EXPECT_EQ((*r)->parent_path(), carpeta);
  }
}

TEST_F(AccesoPortadas, UnaPngDespuesDeUnaJpgDejaLasDos) {
  auto jpg = imagen(kPortadaGrupo, "clave");  // the archive's redirects end in a JPEG
  ASSERT_TRUE(jpg && *jpg) << jpg.error();
  EXPECT_EQ(**jpg, carpeta / "clave.jpg");
  regla({{"anfitrion", "upload.wikimedia.org"}, {"imagen", {{"formato", "png"}}}});
  auto png = imagen(kImagenCommons, "clave");
  ASSERT_TRUE(png && *png) << png.error();
  // The extension is part of the file name, so a new format under the same key does not replace
  // the old file. Code that looks up a key has to expect more than one.
  EXPECT_TRUE(std::filesystem::exists(carpeta / "clave.jpg"));
  EXPECT_TRUE(std::filesystem::exists(carpeta / "clave.png"));
  // Nothing else is left in the folder: no partial file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(carpeta), {}), 2);
}

TEST_F(AccesoPortadas, RedireccionesDelArchivo) {
  // The archive's own chain: coverartarchive.org, archive.org, then a storage server.
  auto bien = imagen(kPortadaGrupo);
  ASSERT_TRUE(bien && *bien) << bien.error();
  std::vector<std::string> anfitriones;
  // The log holds one entry per hop in the order they were made, so the comparison covers both the
  // hosts and their sequence.
  for (const auto& e : falsas().registro()) anfitriones.push_back(e["anfitrion"]);
  EXPECT_EQ(anfitriones, (std::vector<std::string>{"coverartarchive.org", "archive.org", "ia800100.us.archive.org"}));

  struct Caso {
    const char* redirigir;
    const char* texto;  // nullptr: stored
  };
  // The target is judged by its real host. In the fourth row the allowed name is only the
  // beginning of a longer host, and in the last the ? ends the host, so the address leads to
  // evil.example although its text goes on with .archive.org. A step down to plain http is refused
  // as well.
  for (const Caso& c : {Caso{"permitido", nullptr}, Caso{"otro", kTextoRedirigio}, Caso{"http", kTextoRedirigio},
                        Caso{"https://upload.wikimedia.org.otro-servicio.example/x.jpg", kTextoRedirigio},
                        Caso{"https://evil.example?.archive.org/x.jpg", kTextoRedirigio}}) {
    SetUp();
    regla({{"anfitrion", "coverartarchive.org"}, {"redirigir", c.redirigir}, {"destino", "/7/items/x/y.jpg"}});
    // Answers the last hop of the permitted row. In the other rows it must stay unused, since the
    // request count there is 1.
    regla({{"anfitrion", "ia800100.us.archive.org"}, {"imagen", {{"formato", "jpg"}}}});
    auto r = imagen(kPortadaGrupo, "r");
    if (!c.texto) {
      EXPECT_TRUE(r && *r) << c.redirigir << ": " << r.error();
      // `SetUp` leaves the folder alone, so this file must go, or the later rows would find it
      // when they check that nothing was stored.
      std::filesystem::remove(carpeta / "r.jpg");
      continue;
    }
    ASSERT_FALSE(r) << c.redirigir;
    EXPECT_EQ(r.error(), c.texto) << c.redirigir;
    EXPECT_EQ(pedidas(), 1u) << c.redirigir << ": nothing is sent to a refused target";
    EXPECT_FALSE(std::filesystem::exists(carpeta / "r.jpg")) << c.redirigir;
  }
}

TEST_F(AccesoPortadas, OrigenesDeImagen) {
  // Covers the named hosts, a storage server below archive.org, and an address with no path at
  // all.
  for (const char* url : {"https://upload.wikimedia.org/wikipedia/commons/a/ab/X.jpg", "https://coverartarchive.org/x",
                          "https://archive.org/download/x", "https://ia800100.us.archive.org/7/items/x.jpg",
                          "https://upload.wikimedia.org"}) {
    EXPECT_TRUE(origen_imagen_permitido(url)) << url;
  }
  // The comparison is strict: an explicit port, even the default 443, capitals in scheme or host,
  // or a user name is enough to refuse. xarchive.org fails because a subdomain needs the dot
  // before archive.org, and the ?, # and backslash rows because those characters may not be part
  // of a host.
  for (const char* url : {"http://upload.wikimedia.org/x.jpg", "https://upload.wikimedia.org:443/x.jpg",
                          "https://UPLOAD.WIKIMEDIA.ORG/x.jpg", "HTTPS://upload.wikimedia.org/x.jpg",
                          "https://evil.example?.archive.org/x", "https://evil.example#.archive.org/x",
                          "https://evil.example\\.archive.org/x", "https://user@upload.wikimedia.org/x",
                          "https://xarchive.org/x", "https://archive.org.evil.example/x", "https://commons.wikimedia.org/x",
                          "upload.wikimedia.org/x", ""}) {
    EXPECT_FALSE(origen_imagen_permitido(url)) << url;
  }
  // Refused before anything is sent, not even to the host the client would have connected to.
  for (const char* url : {"https://evil.example?.archive.org/x", "https://UPLOAD.WIKIMEDIA.ORG/x.jpg",
                          "http://upload.wikimedia.org/x.jpg", "https://upload.wikimedia.org:443/x.jpg"}) {
    auto r = imagen(url);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error(), kTextoOrigenNoPermitido) << url;
  }
  EXPECT_EQ(pedidas(), 0u);
  EXPECT_TRUE(reloj.dormidos.empty()) << "a refused origin does not take a turn of the spacing";
}

TEST_F(AccesoPortadas, UnCuatrocientosCuatroNoEsFalloNiPausa) {
  auto r = imagen("https://coverartarchive.org/release-group/2b3c4d5e-6f70-4182-93a4-b5c6d7e8f901/front-500");
  ASSERT_TRUE(r) << r.error();
  // Success with an empty optional: the service answered that there is no cover. Callers must
  // check both levels before using the path.
  EXPECT_FALSE(*r);
  EXPECT_EQ(servicio->espera_segundos(), 0u);
  // The folder is made only when there is an image to store, so a missing cover leaves nothing on
  // disk.
  EXPECT_FALSE(std::filesystem::exists(carpeta));

  regla({{"anfitrion", "coverartarchive.org"}, {"estado", 500}});
  auto error = imagen(kPortadaGrupo);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error(), "El servicio de imágenes respondió 500.");
  // The request goes out to the same host straight after the 500, because that status sets no
  // pause. The cut body gives a text of its own for images, not the one used for metadata.
  regla({{"anfitrion", "coverartarchive.org"}, {"imagen", {{"formato", "jpg"}, {"bytes", 50000}}}, {"cortar_tras", 100}});
  auto cortada = imagen(kPortadaGrupo);
  ASSERT_FALSE(cortada);
  EXPECT_EQ(cortada.error(), kTextoImagenInterrumpida);
}

TEST_F(AccesoPortadas, SinConexionYCarpetaQueNoSePuedeCrear) {
  OpcionesPortadas o = reloj.opciones(falsas().desvios());
  // The two empty fields at the front match any host and port, so both services lead to a local
  // port where nothing listens.
  o.desvios.conectar_a = {"::127.0.0.1:" + std::to_string(pruebas::puerto_cerrado())};
  ServicioPortadas cerrado(o);
  auto m = metadatos_pedir(cerrado, kBusqueda, 0);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), kTextoSinConexion);
  auto i = imagen_descargar(cerrado, kPortadaGrupo, carpeta, "k", 0);
  ASSERT_FALSE(i);
  EXPECT_EQ(i.error(), kTextoSinConexion);
  // Failing to connect is not a request to slow down, so no host is paused and a later try is not
  // held back.
  EXPECT_EQ(cerrado.espera_segundos(), 0u);

  // A folder below a regular file: the system's own text.
  pruebas::archivo_escribir(t.ruta() / "archivo", "x");
  auto r = imagen_descargar(*servicio, kPortadaGrupo, t.ruta() / "archivo" / "portadas-online", "k", 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Not a directory (os error 20)");
}

TEST_F(AccesoPortadas, UnaBusquedaMasNuevaDetieneLaPeticionAntesDeSalir) {
  // A caller passes the generation its search started with. With 3 current, a request carrying 2
  // belongs to a search that has been replaced.
  servicio->generacion = 3;
  for (const auto& r : {metadatos_pedir(*servicio, kBusqueda, 2).fallo().texto,
                        imagen_descargar(*servicio, kPortadaGrupo, carpeta, "k", 2).fallo().texto}) {
    EXPECT_EQ(r, kTextoReemplazada);
  }
  // Both calls stopped before sending, so an outdated search costs the services nothing. The one
  // that carries the current number goes through.
  EXPECT_EQ(pedidas(), 0u);
  EXPECT_TRUE(metadatos_pedir(*servicio, kBusqueda, 3));
}

TEST(ComponentePortada, Codificar) {
  // Works byte by byte on UTF-8 with capital hex digits, so ñ gives two escapes. A space becomes
  // %20 and not a plus, and only letters, digits and - . _ ~ are left as they are.
  EXPECT_EQ(componente_codificar("Ni\xC3\xB1o & Co."), "Ni%C3%B1o%20%26%20Co.");
  EXPECT_EQ(componente_codificar("Q1|Q2"), "Q1%7CQ2");
  EXPECT_EQ(componente_codificar("File:Ana en vivo.jpg"), "File%3AAna%20en%20vivo.jpg");
  EXPECT_EQ(componente_codificar("a-b.c_d~"), "a-b.c_d~");
  EXPECT_EQ(componente_codificar(""), "");
}

}  // namespace
}  // namespace rk::portadas
