// The checks the download and export commands make before any blocking work: the role, the
// account and the device's block, in that order, before any file or request.
#include "app/stream_comandos.h"

#include <gtest/gtest.h>

#include "app/ajustes_comandos.h"
#include "ondal/sesion_servidor.h"
#include "stream/descargas.h"
#include "stream/exportacion.h"

namespace rk::app {
namespace {

// The answer of an asynchronous step: its own, or that of its blocking body run here.
Contestacion correr(PasoAsincrono paso, bool* bloqueante = nullptr) {
  if (bloqueante) *bloqueante = std::holds_alternative<CuerpoBloqueante>(paso);
  if (auto* c = std::get_if<Contestacion>(&paso)) return *c;
  return std::get<CuerpoBloqueante>(paso)();
}

TEST(DescargasComandos, RolYCuentaAntesDeDescargarOBorrar) {
  struct Caso {
    std::string rol;
    std::string token;
    std::string texto;  // descargar_pista's answer (no audio folder in this program)
    bool bloqueante;
  } casos[] = {
      {"bar", "token-bar", stream::kTextoSinAlmacenamiento, true},
      {"admin", "t", stream::kTextoSinAlmacenamiento, true},
      {"bar", "  ", ondal::kTextoSinCuenta, false},
      {"Bar", "token-bar", kTextoRolDescarga, false},
      {"empleado", "token-bar", kTextoRolDescarga, false},
      {"", "", kTextoRolDescarga, false},
      {" admin", "token-bar", kTextoRolDescarga, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.rol + "/" + c.token);
    auto estado = std::make_shared<EstadoApp>();
    estado->ajustes.rol = c.rol;
    estado->ajustes.token = c.token;
    Argumentos a;
    a.poner("estado", estado);
    for (const char* k : {"titulo", "artista", "genero"}) a.poner(k, std::string("x"));
    a.poner("ruta", std::string("/player/media?f=a"));
    bool bloqueante = false;
    Contestacion r = correr(descargar_pista_cuerpo()(a, shell::Llamada{}), &bloqueante);
    EXPECT_EQ(r.error, c.texto);
    EXPECT_EQ(bloqueante, c.bloqueante);

    const bool puede = c.texto != kTextoRolDescarga;
    Contestacion b = descargas_borrar(*estado, {});
    EXPECT_EQ(b.es_ok(), puede);
    if (puede) {
      EXPECT_EQ(*b.valor, 0);
    } else {
      EXPECT_EQ(b.error, kTextoRolDescarga);
    }
  }
}

TEST(DescargasComandos, ExportarBloqueoYCuentaAntesDelDestino) {
  catalogo::Pista servidor{.id = "s", .titulo = "t", .origen = "servidor", .ruta = "/player/media?f=a"};
  catalogo::Pista local{.id = "l", .titulo = "t", .origen = "local", .ruta = "/no/existe.mp3"};
  struct Caso {
    const char* nombre;
    bool bloqueado;
    std::string token;
    const catalogo::Pista* pista;
    std::string texto;
    bool bloqueante;
  } casos[] = {
      {"bloqueado", true, "token", &local, stream::kTextoExportarBloqueado, false},
      {"bloqueado y sin cuenta", true, "", &servidor, stream::kTextoExportarBloqueado, false},
      {"del servidor sin cuenta", false, " ", &servidor, ondal::kTextoSinCuenta, false},
      {"local sin cuenta", false, "", &local, stream::kTextoSinCarpetaDestino, true},
      {"del servidor con cuenta", false, "token", &servidor, stream::kTextoSinCarpetaDestino, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EstadoApp estado;
    estado.ajustes.token = c.token;
    bool bloqueante = false;
    // An empty destination: only the blocking body looks at it.
    Contestacion r = correr(pista_exportar(estado, *c.pista, "", {}, [&] { return c.bloqueado; }), &bloqueante);
    EXPECT_EQ(r.error, c.texto);
    EXPECT_EQ(bloqueante, c.bloqueante);
  }
}

}  // namespace
}  // namespace rk::app
