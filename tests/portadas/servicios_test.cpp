// The cover services' addresses are part of the build: a change here is deliberate, and the
// fake the tests use answers exactly these hosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "comun/http_cliente.h"
#include "portadas/servicios.h"
#include "support/portadas_falsas.h"

namespace rk::portadas {
namespace {

// Pins each service address and host name to its literal text, then checks that the host list, the
// hosts taken from the addresses and the hosts the fake serves are one and the same set. A service
// added to only some of those places fails here. The last step reads the fake's routing rules,
// because a host it claims to serve is of no use without a rule leading there.
TEST(ServiciosPortadas, DireccionesFijas) {
  EXPECT_EQ(kAgentePortadas, "RukCantarel/1.1 (https://rukcantarel.com; artwork lookup)");
  EXPECT_EQ(kWikidataApi, "https://www.wikidata.org");
  EXPECT_EQ(kCommonsSitio, "https://commons.wikimedia.org");
  EXPECT_EQ(kMusicBrainzServicio, "https://musicbrainz.org");
  EXPECT_EQ(kMusicBrainzSitio, "https://musicbrainz.org");
  EXPECT_EQ(kCoverArtArchive, "https://coverartarchive.org");
  EXPECT_EQ(kCreativeCommons, "https://creativecommons.org");
  EXPECT_EQ(kAnfitrionCommonsArchivos, "upload.wikimedia.org");
  EXPECT_EQ(kAnfitrionCoverArtArchive, "coverartarchive.org");
  EXPECT_EQ(kAnfitrionInternetArchive, "archive.org");
}

TEST(ServiciosPortadas, LaFalsaAtiendeEsosMismosAnfitriones) {
  // A set, because hosts repeat: six addresses and three bare names come down to seven hosts, with
  // musicbrainz.org and coverartarchive.org each given twice.
  std::set<std::string> de_la_compilacion;
  for (std::string_view base : {kWikidataApi, kCommonsSitio, kMusicBrainzServicio, kMusicBrainzSitio, kCoverArtArchive,
                                kCreativeCommons}) {
    auto d = comun::http_direccion(base);
    // Port 443 matters beyond the address itself, as the routes checked below are written for that
    // port.
    ASSERT_TRUE(d && d->esquema == "https" && d->puerto == 443) << base;
    de_la_compilacion.insert(d->host);
  }
  for (std::string_view h : {kAnfitrionCommonsArchivos, kAnfitrionCoverArtArchive, kAnfitrionInternetArchive})
    de_la_compilacion.insert(std::string(h));
  const std::set<std::string> lista(kAnfitrionesServicios.begin(), kAnfitrionesServicios.end());
  EXPECT_EQ(de_la_compilacion, lista);

  pruebas::PortadasFalsas falsas;
  const auto atendidos = falsas.anfitriones();
  EXPECT_EQ(std::set<std::string>(atendidos.begin(), atendidos.end()), lista);
  // Every host has its route to the fake, ahead of the catch-all ones.
  for (const auto& h : lista) {
    const auto& rutas = falsas.desvios().conectar_a;
    // The rule must begin with the host, port 443 and the loopback address; the local port after
    // it is left open.
    EXPECT_TRUE(std::any_of(rutas.begin(), rutas.end(), [&](const std::string& r) { return r.rfind(h + ":443:127.0.0.1:", 0) == 0; }))
        << h;
  }
}

}  // namespace
}  // namespace rk::portadas
