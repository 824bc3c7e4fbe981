// The update server, the signer's key and the signed context line are part of the build: a
// change here is deliberate, and the fake the tests use answers and signs with these same
// values.
#include <gtest/gtest.h>

#include <string>

#include "actualizaciones/comprobacion.h"
#include "actualizaciones/servidor_actualizaciones.h"
#include "comun/ajustes.h"
#include "comun/base64.h"
#include "support/actualizaciones_falsas.h"

namespace rk::actualizaciones {
namespace {

TEST(ServidorActualizaciones, ConstantesFijas) {
  EXPECT_EQ(comun::kServidorPredeterminado, "https://ondal.rukcantarel.com");
  EXPECT_EQ(kAnfitrionActualizaciones, "ondal.rukcantarel.com");
  EXPECT_EQ(base_actualizaciones(), "https://ondal.rukcantarel.com");
  EXPECT_EQ(url_version(), "https://ondal.rukcantarel.com/api/cantarel/version?plataforma=linux&arquitectura=x86_64");
  EXPECT_EQ(kPrefijoDescargas, "/descargas/rukcantarel/");
  EXPECT_EQ(kAgenteActualizaciones, "RukCantarel actualizaciones/1.1");
  EXPECT_EQ(kClavePublicador, "3Q/lmVDsUSKunhbGNYtWNo6w1EK3bd6CTAAnW73+rk4=\n");
  EXPECT_EQ(kClavePublicador.size(), 45u);
  EXPECT_EQ(comun::base64_decodificar(kClavePublicador.substr(0, 44))->size(), 32u);
  EXPECT_EQ(kContextoFirma, "rukcantarel/act/1");
  // The shipped program's updater reaches the real host with the system's CAs and this key.
  const EstadoActualizador estado;
  EXPECT_TRUE(estado.opciones.desvios.vacio());
  EXPECT_EQ(estado.opciones.clave_publicador, kClavePublicador);
}

TEST(ServidorActualizaciones, LaFalsaAtiendeYFirmaConLoMismo) {
  pruebas::ActualizacionesFalsas falsa;
  EXPECT_EQ(falsa.anfitrion(), kAnfitrionActualizaciones);
  EXPECT_EQ(falsa.contexto(), kContextoFirma);
  const auto o = falsa.opciones();
  ASSERT_EQ(o.desvios.conectar_a.size(), 1u);
  EXPECT_EQ(o.desvios.conectar_a[0].rfind(std::string(kAnfitrionActualizaciones) + ":443:127.0.0.1:", 0), 0u);
  EXPECT_NE(o.clave_publicador, kClavePublicador);
}

}  // namespace
}  // namespace rk::actualizaciones
