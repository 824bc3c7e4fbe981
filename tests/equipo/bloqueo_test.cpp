/*
 * Exercises how a device record is blocked and which identity headers may leave it. The first test
 * blocks with a path that can be written and one that cannot, and expects the same record in
 * memory and the same single event both times. The second changes the stored values and counts the
 * headers returned, which come as a full set of three or not at all.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "equipo/estado_equipo.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::equipo {
namespace {

using pruebas::CarpetaTemporal;

struct Emision {
  std::string evento;
  nlohmann::json datos;
};

TEST(Bloqueo, GuardaYAnunciaAunqueNoSePuedaEscribir) {
  CarpetaTemporal t;
  for (bool escribible : {true, false}) {
    SCOPED_TRACE(escribible);
    EstadoEquipo e;
    e.inicio = std::chrono::steady_clock::now();
    pruebas::archivo_escribir(t / "archivo", "x");
    // The second path runs through "archivo", a regular file, so its folder cannot exist whatever
    // the user's permissions, root included.
    e.ruta = escribible ? t / "config" / "equipo.json" : t / "archivo" / "equipo.json";
    e.disco.id = "d1";
    e.disco.sesion = "s";
    e.disco.clave = "k";
    // The stored reply says baneado is false, so the true expected in the event has to come from
    // the block itself.
    e.disco.estado = nlohmann::json::parse(R"({"comando":"next","baneado":false})");
    std::vector<Emision> emitidas;
    e.emitir = [&](const std::string& ev, const nlohmann::json& d) { emitidas.push_back({ev, d}); };

    equipo_bloquear(e, "Pago pendiente");

    EXPECT_TRUE(e.disco.baneado);
    EXPECT_EQ(e.disco.motivo, "Pago pendiente");
    EXPECT_EQ(e.disco.sesion, "s");
    ASSERT_EQ(emitidas.size(), 1u);
    EXPECT_EQ(emitidas[0].evento, "equipo:bloqueado");
    EXPECT_EQ(emitidas[0].datos["baneado"], true) << "set over the stored reply";
    EXPECT_EQ(emitidas[0].datos["motivo"], "Pago pendiente");
    EXPECT_EQ(emitidas[0].datos["comando"], "next");
    if (escribible) {
      auto leido = disco_leer(pruebas::archivo_leer(e.ruta));
      ASSERT_TRUE(leido);
      EXPECT_EQ(*leido, e.disco);
      struct stat st {};
      ASSERT_EQ(::stat(e.ruta.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }
}

TEST(Bloqueo, CabecerasConCaracteresDeControlNoSeEnvian) {
  EstadoEquipo e;
  e.disco.servidor = "https://ondal.example";
  // One bad value drops all three headers: a line break in sesion would otherwise begin a header
  // of its own. Tab, NUL and 0x7F count as control characters, while the UTF-8 bytes of "ñ" pass.
  struct Caso {
    std::string id, sesion, clave;
    bool lleva;
  } casos[] = {
      {"d", "s", "k", true},
      {"", "s", "", true},  // empty values go as they are
      {"d", "s\r\nX-Otra: 1", "k", false},
      {"d", "s", "k\n", false},
      {"d\t", "s", "k", false},
      {"d", "s", std::string("k\0", 2), false},
      {"d", "s", "k\x7f", false},
      {"d", "s\xC3\xB1", "k", true},
  };
  for (const auto& c : casos) {
    e.disco.id = c.id;
    e.disco.sesion = c.sesion;
    e.disco.clave = c.clave;
    EXPECT_EQ(cabeceras_equipo(e, "https://ondal.example/api").size(), c.lleva ? 3u : 0u) << c.sesion << c.clave;
  }
}

}  // namespace
}  // namespace rk::equipo
