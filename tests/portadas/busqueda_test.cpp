// The whole cover search against the fake services under their real names: which source
// answers, the order candidates are tried in, failures and how they combine, what is stored
// and when it is answered again without the network, a newer search or a cleanup taking over.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "portadas/cache_leer.h"
#include "portadas/clave.h"
#include "portadas/consulta.h"
#include "portadas/guardadas.h"
#include "portadas/servicio_portadas.h"
#include "portadas/textos.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"
#include "support/portadas_falsas.h"

namespace rk::portadas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Both ids name release groups the fake serves without seeding: this one backs the MusicBrainz
// route, the next one the Wikidata route.
const std::string kCumbia = "0f1e2d3c-4b5a-4697-8877-665544332211";
const std::string kMarYSol = "6b3c1a52-2f0e-4f7a-9d51-0a1b2c3d4e01";

// Gives 36-character ids in the 8-4-4-4-12 layout, the length grupos_pedidos cuts out of a path.
// For 9 the result is 00000009-0000-4000-8000-000000000009.
std::string id_grupo(int i) {
  char t[40];
  std::snprintf(t, sizeof t, "%08d-0000-4000-8000-%012d", i, i);
  return t;
}

// Unix time in whole seconds, the unit of Cache::consultado, so tests can write records of a
// chosen age.
std::uint64_t segundos_ahora() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// One fake serves the whole suite, while the service and the cover folder start afresh with SetUp.
// Tests that need a clean start halfway call SetUp again themselves, so it has to stay repeatable.
class BusquedaPortadas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { falsas_ = new pruebas::PortadasFalsas(); }
  static void TearDownTestSuite() {
    delete falsas_;
    falsas_ = nullptr;
  }
  void SetUp() override {
    // Tests count requests exactly and set new rules after a second SetUp, so the log, rules and
    // seeded data of the previous round must be gone here.
    falsas_->reiniciar();
    // The spacing's sleeps are skipped: the requests still go one at a time.
    OpcionesPortadas o;
    o.desvios = falsas_->desvios();
    o.dormir = [](RelojPortadas::duration) {};
    servicio = std::make_unique<ServicioPortadas>(std::move(o));
    // A missing folder is no error for remove_all. Without this, a record stored by the previous
    // round would answer the next search and no request would be seen.
    fs::remove_all(carpeta());
  }

  pruebas::PortadasFalsas& falsas() { return *falsas_; }
  fs::path carpeta() const { return carpeta_portadas(t.ruta()); }
  // The result has two levels: an outer failure carries an error text, while a success holding an
  // empty optional means the search ran and found nothing. Tests check both before reading the
  // cover.
  Hallazgo buscar(const std::string& artista, const std::string& album = "") {
    return portada_consultar(*servicio, t.ruta(), artista, album);
  }
  // With no host the count covers the requests to all the hosts.
  std::size_t pedidas(const std::string& anfitrion = "") { return falsas().registro(anfitrion).size(); }
  // Artist and album are normalised before the key is made, so spellings such as "Ana Lucía" and
  // "ANA LUCIA" lead to the same stored record.
  std::string clave(const std::string& artista, const std::string& album = "") {
    return portada_clave(texto_portada_normalizar(artista), texto_portada_normalizar(album));
  }
  // The release groups the archive was asked for, in order.
  std::vector<std::string> grupos_pedidos() {
    std::vector<std::string> r;
    for (const json& e : falsas().registro("coverartarchive.org")) {
      const std::string ruta = e["ruta"];
      // Skips the 15 characters of "/release-group/" and keeps the 36 of the id, dropping whatever
      // follows. A group asked for twice would appear twice.
      r.push_back(ruta.substr(std::string("/release-group/").size(), 36));
    }
    return r;
  }

  static pruebas::PortadasFalsas* falsas_;
  // GoogleTest builds a new fixture per test, so the folder is new for each test but survives a
  // SetUp called inside one. Declared before the service, it is destroyed after it.
  pruebas::CarpetaTemporal t{"rk-busqueda-portadas"};
  std::unique_ptr<ServicioPortadas> servicio;
};

pruebas::PortadasFalsas* BusquedaPortadas::falsas_ = nullptr;

TEST_F(BusquedaPortadas, FotoDelArtistaConSusCreditos) {
  // The extra spaces must not reach the key, the stored path or the query sent to Wikidata.
  auto r = buscar("  Ana   Lucía ");
  ASSERT_TRUE(r && *r) << r.error();
  const Portada& p = **r;
  EXPECT_EQ(p.ruta, (carpeta() / (clave("Ana Lucía") + ".jpg")).string());
  // The three bytes that open a JPEG, so the saved file is the image itself and not an error page.
  EXPECT_EQ(pruebas::archivo_leer(p.ruta).substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(p.titulo, "Ana Lucía");
  EXPECT_EQ(p.artista, "Ana Lucía");
  EXPECT_EQ(p.tipo, "artista");
  EXPECT_EQ(p.fuente, "Wikimedia Commons");
  // The file title is percent-encoded whole: the colon becomes %3A, a space %20 and í the two
  // UTF-8 bytes %C3%AD.
  EXPECT_EQ(p.pagina, "https://commons.wikimedia.org/wiki/File%3AAna%20Luc%C3%ADa%20en%20vivo.jpg");
  EXPECT_EQ(p.autor, "Fotógrafo Uno");
  EXPECT_EQ(p.licencia, "CC BY-SA 4.0");
  EXPECT_EQ(p.licenciaUrl, "https://creativecommons.org/licenses/by-sa/4.0");

  const json log = falsas().registro();
  // One request for each step: find the entity, read its claims, ask Commons about the file,
  // download the image. The indices below depend on this order.
  ASSERT_EQ(log.size(), 4u) << log.dump();
  EXPECT_EQ(log[0]["consulta"], "action=wbsearchentities&search=Ana%20Luc%C3%ADa&language=es&uselang=es&format=json&limit=5");
  EXPECT_EQ(log[1]["consulta"], "action=wbgetentities&ids=Q5001&props=labels%7Cclaims&languages=es%7Cen&format=json");
  EXPECT_EQ(log[2]["consulta"],
            "action=query&prop=imageinfo&titles=File%3AAna%20Luc%C3%ADa%20en%20vivo.jpg&iiprop=url%7Cextmetadata"
            "&iiurlwidth=600&format=json");
  EXPECT_EQ(log[3]["anfitrion"], "upload.wikimedia.org");
  EXPECT_NE(log[3]["ruta"].get<std::string>().find("/600px-"), std::string::npos) << "the 600-pixel rendition";

  // Stored: answered again without a request, and by portada_guardada.
  auto registro = cache_portada_leer(carpeta(), clave("Ana Lucía"));
  ASSERT_TRUE(registro && registro->resultado);
  // The clock moves between storing and checking, hence a margin of five seconds.
  EXPECT_NEAR(static_cast<double>(registro->consultado), static_cast<double>(segundos_ahora()), 5);
  // Capitals and a missing accent still reach the same record, so the request count below stays at
  // 4.
  auto otra = buscar("ANA LUCIA");
  ASSERT_TRUE(otra && *otra);
  EXPECT_EQ((*otra)->ruta, p.ruta);
  EXPECT_EQ(pedidas(), 4u);
  EXPECT_EQ(portada_guardada(t.ruta(), "ana lucía", "")->ruta, p.ruta);
}

// The album's Wikidata entity already carries the release group id, so the archive is asked
// directly and MusicBrainz gets no request at all.
TEST_F(BusquedaPortadas, AlbumPorSuGrupoDeMusicBrainzEnWikidata) {
  auto r = buscar("Ana Lucía", "Mar y sol");
  ASSERT_TRUE(r && *r) << r.error();
  EXPECT_EQ((*r)->tipo, "album");
  EXPECT_EQ((*r)->titulo, "Mar y sol");
  EXPECT_EQ((*r)->fuente, "Cover Art Archive");
  EXPECT_EQ((*r)->pagina, "https://musicbrainz.org/release-group/" + kMarYSol + "/cover-art");
  EXPECT_EQ((*r)->autor, "Titulares de la portada; consulta la fuente");
  EXPECT_EQ((*r)->licencia, "Derechos indicados en la fuente");
  EXPECT_EQ((*r)->licenciaUrl, "https://coverartarchive.org/release-group/" + kMarYSol);
  EXPECT_EQ(grupos_pedidos(), std::vector<std::string>{kMarYSol});
  EXPECT_EQ(pedidas("musicbrainz.org"), 0u);
  // A ceiling on the requests of a whole search, also applied below to the MusicBrainz route and
  // to a search that finds nothing.
  EXPECT_LE(pedidas(), 13u);
}

TEST_F(BusquedaPortadas, AlbumEnWikidataElegidoPorInterpreteEnOrdenDeBytes) {
  // Kept as a lambda because SetUp resets the fake, so the same data has to be planted again for
  // each part. Q5001 is the entity the search finds for Ana Lucía; Q5003 is a different performer.
  auto sembrar = [&] {
    falsas().sembrar({{"entidades",
                     {{{"id", "Q9"}, {"etiqueta", "Disco Uno"}, {"p175", "Q5001"}, {"p436", id_grupo(9)}},
                      {{"id", "Q10"}, {"etiqueta", "Disco Uno"}, {"p175", "Q5001"}, {"p436", id_grupo(10)}},
                      {{"id", "Q11"}, {"etiqueta", "Disco Dos"}, {"p175", "Q5003"}, {"p436", id_grupo(11)}}}},
                    {"grupos",
                     {{{"id", id_grupo(9)}, {"titulo", "Disco Uno"}, {"artista", "Ana Lucía"}},
                      {{"id", id_grupo(10)}, {"titulo", "Disco Uno"}, {"artista", "Ana Lucía"}},
                      {{"id", id_grupo(11)}, {"titulo", "Disco Dos"}, {"artista", "Ana Lucía"}}}}});
  };
  sembrar();
  auto r = buscar("Ana Lucía", "Disco Uno");
  ASSERT_TRUE(r && *r) << r.error();
  // Both entities match in title and performer, so the id alone decides. Compared as text, "Q10"
  // precedes "Q9" because '1' is less than '9'; a numeric order would pick group 9.
  EXPECT_EQ((*r)->licenciaUrl, "https://coverartarchive.org/release-group/" + id_grupo(10)) << "Q10 before Q9";

  // An album whose performer is another entity: the artist's photo.
  SetUp();
  sembrar();
  r = buscar("Ana Lucía", "Disco Dos");
  ASSERT_TRUE(r && *r) << r.error();
  EXPECT_EQ((*r)->tipo, "artista");
  // Group 11 is credited to Ana Lucía in the seeded groups, yet the archive is never asked: the
  // performer claim on the entity rules the album out.
  EXPECT_TRUE(grupos_pedidos().empty());

  // A generic album skips the album lookup.
  SetUp();
  sembrar();
  r = buscar("Ana Lucía", "Varios");
  ASSERT_TRUE(r && *r) << r.error();
  EXPECT_EQ((*r)->tipo, "artista");
  // The two requests are the artist search and the reading of its claims. Looking up the album
  // would add more.
  EXPECT_EQ(falsas().registro("www.wikidata.org").size(), 2u);
}

TEST_F(BusquedaPortadas, MusicBrainzCuandoWikidataNoTieneImagen) {
  auto r = buscar("Los Relámpagos");
  ASSERT_TRUE(r && *r) << r.error();
  EXPECT_EQ((*r)->tipo, "album");
  EXPECT_EQ((*r)->titulo, "Cumbia del monte");
  EXPECT_EQ((*r)->artista, "Los Relámpagos");
  // The source text and the page tell the two routes apart: a cover reached through Wikidata says
  // "Cover Art Archive" and links to the group's /cover-art page.
  EXPECT_EQ((*r)->fuente, "Cover Art Archive / MusicBrainz");
  EXPECT_EQ((*r)->pagina, "https://musicbrainz.org/release-group/" + kCumbia);
  EXPECT_EQ((*r)->autor, "Portada de Cumbia del monte · Los Relámpagos");
  EXPECT_EQ((*r)->licenciaUrl, "https://coverartarchive.org/release-group/" + kCumbia);
  // The live album (2001) is dropped; the oldest one has a cover.
  EXPECT_EQ(grupos_pedidos(), std::vector<std::string>{kCumbia});
  const json mb = falsas().registro("musicbrainz.org");
  ASSERT_EQ(mb.size(), 1u);
  EXPECT_EQ(mb[0]["parametros"]["query"],
            "artist:\"Los Relámpagos\" AND primarytype:album AND NOT secondarytype:live AND NOT secondarytype:compilation");
  EXPECT_EQ(mb[0]["parametros"]["limit"], "25");
  EXPECT_LE(pedidas(), 13u);
}

// Candidates are tried from oldest to newest, one after another, until one has a cover. Going by
// the cases, the archive is asked about three groups at most, and running out of them is an empty
// result, not a failure.
TEST_F(BusquedaPortadas, CandidatosPorFechaAlMenosTresYUn404Sigue) {
  // An empty fecha stands for a group without a date; portada says whether the archive has an
  // image for it or answers 404.
  struct Grupo {
    int n;
    const char* fecha;
    const char* titulo;
    bool portada;
  };
  struct Caso {
    std::vector<Grupo> grupos;
    std::vector<int> pedidos;  // groups asked of the archive, in order
    int respuesta;             // the group answered; 0 for nothing
  };
  // Dates are ordered as text, with undated groups last. In the first case "1998-05-01" comes
  // before "1999" and the empty date closes the list, giving 2, 1, 3. In the third the order is
  // 2000, 2001, 2002, and the group of 2003 is never asked. In the last, "1998" goes before
  // "1998-05-01", being its prefix.
  for (const Caso& c : {
           Caso{{{1, "1999", "Uno", false}, {2, "1998-05-01", "Dos", false}, {3, "", "Tres", false}}, {2, 1, 3}, 0},
           Caso{{{1, "1999", "Uno", false}, {2, "1998-05-01", "Dos", false}, {3, "", "Tres", true}}, {2, 1, 3}, 3},
           Caso{{{1, "2001", "Uno", false}, {2, "2002", "Dos", false}, {3, "2003", "Tres", false}, {4, "2000", "Cuatro", false}},
                {4, 1, 2},
                0},
           // Same dates keep the reply's order; date-like titles are dropped, a bare year is not.
           Caso{{{1, "1990", "1975-06-12: Live", true}, {2, "1991", "2000-2010 Hits", true}, {3, "1995", "1999", true}},
                {3},
                3},
           Caso{{{1, "1998", "Uno", true}, {2, "1998", "Dos", true}}, {1}, 1},
           Caso{{{1, "1998-05-01", "Uno", true}, {2, "1998", "Dos", true}}, {2}, 2},
       }) {
    // The cases share one artist name and therefore one key, so without a reset the record of one
    // case would answer the next.
    SetUp();
    json grupos = json::array();
    for (const Grupo& g : c.grupos)
      grupos.push_back({{"id", id_grupo(g.n)}, {"titulo", g.titulo}, {"fecha", g.fecha}, {"artista", "Grupo Prueba"},
                        {"portada", g.portada}});
    falsas().sembrar({{"grupos", grupos}});
    auto r = buscar("Grupo Prueba");
    ASSERT_TRUE(r) << r.error();
    std::vector<std::string> esperados;
    for (int n : c.pedidos) esperados.push_back(id_grupo(n));
    // Comparing the whole list also proves the search stops at the first cover: with two covers
    // dated 1998, group 2 is not asked.
    EXPECT_EQ(grupos_pedidos(), esperados) << grupos.dump();
    if (c.respuesta == 0) {
      EXPECT_FALSE(*r);
    } else {
      ASSERT_TRUE(*r);
      EXPECT_EQ((*r)->pagina, "https://musicbrainz.org/release-group/" + id_grupo(c.respuesta));
    }
  }
}

// A 404 moves on to the next candidate, but a 429 does not: the pause becomes the error of the
// whole search and the archive gets a single request.
TEST_F(BusquedaPortadas, UnaPausaEnElPrimerCandidatoTerminaElPaso) {
  falsas().regla({{"anfitrion", "coverartarchive.org"}, {"estado", 429}, {"cabeceras", {{"Retry-After", "60"}}}});
  auto r = buscar("Los Relámpagos");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kTextoPausaPedida);
  EXPECT_EQ(pedidas("coverartarchive.org"), 1u);
  EXPECT_FALSE(fs::exists(carpeta() / (clave("Los Relámpagos") + ".json"))) << "a failure stores nothing";
}

TEST_F(BusquedaPortadas, FalloDeWikidataYLoQueDiceMusicBrainz) {
  // MusicBrainz finds a cover: stored and answered, the Wikidata failure dropped.
  falsas().regla({{"anfitrion", "www.wikidata.org"}, {"estado", 503}});
  auto r = buscar("Los Relámpagos");
  ASSERT_TRUE(r && *r) << r.error();
  EXPECT_EQ((*r)->titulo, "Cumbia del monte");
  EXPECT_TRUE(cache_portada_leer(carpeta(), clave("Los Relámpagos")));

  // MusicBrainz finds nothing: the Wikidata failure, and the old record stays as it was.
  SetUp();
  // A record dated 1000 seconds after the epoch is long stale, so the search goes to the network
  // instead of answering from it.
  const std::string viejo = R"({"consultado":1000,"resultado":null})";
  pruebas::archivo_escribir(carpeta() / (clave("Nadie Conocido") + ".json"), viejo);
  falsas().regla({{"anfitrion", "www.wikidata.org"}, {"estado", 500}});
  r = buscar("Nadie Conocido");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El servicio de imágenes respondió 500.");
  // The file must match byte for byte: a failed search neither refreshes the date nor removes the
  // record.
  EXPECT_EQ(pruebas::archivo_leer(carpeta() / (clave("Nadie Conocido") + ".json")), viejo);

  // Both fail: MusicBrainz's failure.
  SetUp();
  falsas().regla({{"anfitrion", "www.wikidata.org"}, {"estado", 500}});
  // The two status codes differ so that the number in the message shows whose failure was
  // reported.
  falsas().regla({{"anfitrion", "musicbrainz.org"}, {"estado", 502}});
  r = buscar("Nadie Conocido");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El servicio de imágenes respondió 502.");
}

TEST_F(BusquedaPortadas, UnFalloGuardadoYSuFrescura) {
  auto r = buscar("Nadie Conocido");
  ASSERT_TRUE(r && !*r) << r.error();
  const fs::path registro = carpeta() / (clave("Nadie Conocido") + ".json");
  // Finding nothing is stored too, as a record without a result, which spares repeated requests
  // for unknown artists.
  auto c = cache_portada_leer(carpeta(), clave("Nadie Conocido"));
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->resultado);
  const std::size_t antes = pedidas();
  EXPECT_GT(antes, 0u);
  EXPECT_LE(antes, 13u);

  // Signed, because a negative age stands for a record dated in the future.
  struct Caso {
    std::int64_t edad;
    bool pregunta;
  };
  // A record without an image lasts less than 15 minutes: at 10 it still answers, at 16 the search
  // asks again. One dated a day ahead counts as new.
  for (const Caso& caso : {Caso{10 * 60, false}, Caso{16 * 60, true}, Caso{-86400, false}}) {
    // The log is emptied and the record rewritten in each round, since a search that asks again
    // leaves its own record behind.
    falsas().control("DELETE", "/registro");
    pruebas::archivo_escribir(registro, cache_a_json(Cache{static_cast<std::uint64_t>(static_cast<std::int64_t>(segundos_ahora()) - caso.edad),
                                                         std::nullopt}));
    ASSERT_TRUE(buscar("nadie  conocido"));
    EXPECT_EQ(pedidas() > 0, caso.pregunta) << caso.edad;
  }
}

TEST_F(BusquedaPortadas, UnaImagenGuardadaYSuFrescura) {
  auto r = buscar("Ana Lucía");
  ASSERT_TRUE(r && *r) << r.error();
  const Portada p = **r;
  const fs::path registro = carpeta() / (clave("Ana Lucía") + ".json");
  struct Caso {
    std::uint64_t dias;
    bool borrar_imagen;
    bool pregunta;
  };
  // A found image lasts far longer than an empty result: 29 days still answers and 31 asks again.
  // The last case is one day old, but its image file is gone, so age alone is not enough.
  for (const Caso& c : {Caso{29, false, false}, Caso{31, false, true}, Caso{1, true, true}}) {
    falsas().control("DELETE", "/registro");
    pruebas::archivo_escribir(registro, cache_a_json(Cache{segundos_ahora() - c.dias * 86400, p}));
    if (c.borrar_imagen) fs::remove(p.ruta);
    auto otra = buscar("Ana Lucía");
    ASSERT_TRUE(otra && *otra) << otra.error();
    EXPECT_EQ(pedidas() > 0, c.pregunta) << c.dias;
    // After the round that deletes the image, the search must have put a file back on disk.
    EXPECT_TRUE(fs::is_regular_file((*otra)->ruta));
  }
}

TEST_F(BusquedaPortadas, ArtistaGenericoNoTocaNada) {
  for (const char* a : {"Varios Artistas", "", "  \x01\t ", "Ñ", "MÚSICA"}) {
    // The album is one the fake does have, which shows that a valid album does not rescue a
    // generic artist.
    auto r = buscar(a, "Mar y sol");
    ASSERT_TRUE(r && !*r) << a;
  }
  // The counter still at 0 and the folder not even created show that the search returns before
  // touching the service or the disk.
  EXPECT_EQ(servicio->generacion.load(), 0u);
  EXPECT_FALSE(fs::exists(carpeta()));
  EXPECT_EQ(pedidas(), 0u);
}

TEST_F(BusquedaPortadas, UnaBusquedaNuevaOUnaLimpiezaReemplazanLaEnCurso) {
  // The first request of the running search is held by the fake until the other one starts.
  for (int nueva = 0; nueva < 2; ++nueva) {
    SetUp();
    // The delay keeps the first search waiting inside its first request, long enough for the other
    // operation to begin.
    falsas().regla({{"anfitrion", "www.wikidata.org"}, {"retraso_ms", 1500}});
    // Runs on its own thread. If an assertion leaves the test early, the destructor of this future
    // still waits for the search, so the fixture outlives it.
    auto primera = std::async(std::launch::async, [&] { return buscar("Ana Lucía"); });
    // Polls for up to two seconds (200 times 10 ms) until the fake has logged the request.
    // Starting the other operation sooner could let it run first and replace nothing.
    for (int i = 0; i < 200 && pedidas("www.wikidata.org") == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(pedidas("www.wikidata.org"), 1u);
    if (nueva) {
      auto segunda = buscar("Los Relámpagos");
      ASSERT_TRUE(segunda && *segunda) << segunda.error();
      EXPECT_EQ((*segunda)->titulo, "Cumbia del monte");
    } else {
      // Gives the cleanup something to delete, as the held search has stored nothing yet.
      pruebas::archivo_escribir(carpeta() / "otra.jpg", "x");
      auto limpia = portadas_limpiar(*servicio, t.ruta());
      ASSERT_TRUE(limpia) << limpia.error();
      EXPECT_FALSE(fs::exists(carpeta()));
    }
    auto r = primera.get();
    ASSERT_FALSE(r);
    // Being replaced is reported as a failure with its own text, so the caller can tell it from a
    // search that found nothing.
    EXPECT_EQ(r.error(), kTextoReemplazada);
    EXPECT_EQ(pedidas("commons.wikimedia.org"), 0u) << "given up at its next checkpoint";
  }
}

}  // namespace
}  // namespace rk::portadas
