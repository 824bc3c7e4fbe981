#include "app/monedas_guardadas.h"

#include "app/estados.h"

#include <gtest/gtest.h>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rk::app::canal_monedero;
using rk::app::MonedaGuardada;
using rk::app::MonedasGuardadas;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

rk::comun::Teclado teclado(std::map<std::string, std::optional<std::string>> asignaciones, bool habilitado = true) {
  rk::comun::Teclado t;
  t.asignaciones = std::move(asignaciones);
  t.habilitado = habilitado;
  return t;
}

// The window must read a key as the page would: a key the page gives to another action, or
// to none, is no coin, and a coin key is one however the record came to hold it.
TEST(CanalMonedero, LaTeclaSeLeeComoLaLeeLaPagina) {
  const std::optional<std::string> sin_tecla;
  struct Caso {
    const char* nombre;
    rk::comun::Teclado teclado;
    const char* combinacion;
    int canal;
  } casos[] = {
      {"la tecla del monedero 1", teclado({{"monedero1", "KeyC"}}), "KeyC", 1},
      {"la del monedero 2", teclado({{"monedero2", "F9"}}), "F9", 2},
      {"con sus modificadores", teclado({{"monedero1", "Ctrl+KeyC"}}), "Ctrl+KeyC", 1},
      {"otra combinación de la misma tecla", teclado({{"monedero1", "KeyC"}}), "Shift+KeyC", 0},
      {"sin modificadores cuando los lleva", teclado({{"monedero1", "Ctrl+KeyC"}}), "KeyC", 0},
      {"con los atajos apagados", teclado({{"monedero1", "KeyC"}}, false), "KeyC", 0},
      {"los monederos no traen tecla", teclado({}), "KeyC", 0},
      {"un monedero sin tecla", teclado({{"monedero1", sin_tecla}}), "KeyC", 0},
      {"M siempre abre los ajustes", teclado({{"monedero1", "KeyM"}}), "KeyM", 0},
      {"la tecla que otra acción trae de fábrica es suya", teclado({{"monedero1", "KeyP"}}), "KeyP", 0},
      {"la de una acción de antes en la tabla es suya", teclado({{"monedero1", "KeyX"}, {"cola", "KeyX"}}), "KeyX", 0},
      {"la que se quitó a otra acción es del monedero", teclado({{"monedero1", "KeyP"}, {"reproducir", sin_tecla}}),
       "KeyP", 1},
      {"la que otra acción dejó por otra es del monedero", teclado({{"monedero2", "KeyG"}, {"genero", "KeyX"}}),
       "KeyG", 2},
      {"la misma en los dos monederos es del primero", teclado({{"monedero1", "F9"}, {"monedero2", "F9"}}), "F9", 1},
      {"una acción de después en la tabla no se la quita", teclado({{"monedero1", "KeyH"}}), "KeyH", 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(canal_monedero(c.teclado, c.combinacion), c.canal);
  }
}

// Every event of a coin key is the window's unless the page said its keys are text, and only a
// fresh press is a coin: a repeat that reached the page, which never saw the press, would be
// taken there for a new key and handed back as a second coin. A press let through as text is
// noted, so the page can hand it back once; a repeat never is.
TEST(CanalMonedero, ElDestinoDeCadaTecla) {
  using rk::app::DestinoTecla;
  using rk::app::destino_tecla;
  const auto c = teclado({{"monedero1", "KeyC"}, {"monedero2", "F9"}});
  struct Caso {
    const char* nombre;
    rk::comun::Teclado teclado;
    const char* combinacion;
    bool repetida;
    bool texto;
    DestinoTecla destino;
  } casos[] = {
      {"la pulsación del monedero 1", c, "KeyC", false, false, {.ventana = true, .moneda = 1}},
      {"la del monedero 2", c, "F9", false, false, {.ventana = true, .moneda = 2}},
      {"su repetición es de la ventana y no es moneda", c, "KeyC", true, false, {.ventana = true}},
      {"pulsada donde se escribe va a la página, anotada", c, "KeyC", false, true, {.cedida = 1}},
      {"su repetición donde se escribe no se anota", c, "F9", true, true, {}},
      {"otra tecla es de la página", c, "KeyX", false, false, {}},
      {"y su repetición también", c, "ArrowDown", true, false, {}},
      {"con los atajos apagados no es del monedero", teclado({{"monedero1", "KeyC"}}, false), "KeyC", false, false,
       {}},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nombre);
    EXPECT_EQ(destino_tecla(k.teclado, k.combinacion, k.repetida, k.texto), k.destino);
  }
}

// The acceptor's interval: a signal of a channel within it of that channel's last kept one is
// a bounce, and the interval runs from the kept one.
TEST(MonedasGuardadas, ElIntervaloDelMonederoSeparaLosRebotes) {
  struct Caso {
    const char* nombre;
    std::vector<std::pair<int, int>> senales;  // channel, ms
    std::vector<int> canales;                  // of the coins kept
  } casos[] = {
      {"un canal a 0, 100, 200 y 300 ms cuenta dos", {{1, 0}, {1, 100}, {1, 200}, {1, 300}}, {1, 1}},
      {"dos canales a 10 ms cuentan los dos", {{1, 0}, {2, 10}}, {1, 2}},
      {"justo a 250 ms cuenta", {{2, 0}, {2, 249}, {2, 250}}, {2, 2}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    MonedasGuardadas m;
    const auto cero = MonedasGuardadas::Reloj::now();
    for (auto [canal, ms] : c.senales) m.senal(canal, milliseconds(250), cero + milliseconds(ms));
    std::vector<int> canales;
    for (const MonedaGuardada& r : m.entregar()) canales.push_back(r.canal);
    EXPECT_EQ(canales, c.canales);
  }
}

std::vector<std::string> solicitudes(const std::vector<MonedaGuardada>& lista) {
  std::vector<std::string> r;
  for (const auto& m : lista) r.push_back(m.solicitud);
  return r;
}

// Each coin keeps the id it got when it arrived until a page settles it: a page lost before
// that hands it on to the next with the same id, so the server counts it once; a page is
// never handed the same coin twice, so it never sends it twice.
TEST(MonedasGuardadas, CadaMonedaSeEntregaHastaQueUnaPaginaLaAtiende) {
  MonedasGuardadas m;
  auto t = MonedasGuardadas::Reloj::now();
  for (int canal : {1, 2, 1}) {
    t += milliseconds(300);
    ASSERT_TRUE(m.senal(canal, milliseconds(250), t));
  }
  EXPECT_EQ(m.cuantas(), 3u);
  const std::vector<MonedaGuardada> primera = m.entregar();
  ASSERT_EQ(primera.size(), 3u);
  // Handed is not counted: a screen that cannot count still says three wait.
  EXPECT_EQ(m.cuantas(), 3u);
  EXPECT_EQ(primera[0].canal, 1);
  EXPECT_EQ(primera[1].canal, 2);
  EXPECT_EQ(primera[2].canal, 1);
  const auto ids = solicitudes(primera);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u);
  // The same page asks again (its screen built anew): nothing it already has.
  EXPECT_TRUE(m.entregar().empty());

  // It settled the first, then was lost with two in flight; a coin arrived meanwhile.
  m.atendida(ids[0]);
  EXPECT_EQ(m.cuantas(), 2u);
  m.pagina_perdida();
  t += milliseconds(300);
  ASSERT_TRUE(m.senal(2, milliseconds(250), t));
  const std::vector<MonedaGuardada> segunda = m.entregar();
  ASSERT_EQ(segunda.size(), 3u);
  EXPECT_EQ(solicitudes({segunda[0], segunda[1]}), (std::vector<std::string>{ids[1], ids[2]}));
  EXPECT_EQ(segunda[2].canal, 2);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), segunda[2].solicitud), 0);

  for (const auto& s : solicitudes(segunda)) m.atendida(s);
  m.pagina_perdida();
  EXPECT_TRUE(m.entregar().empty());
  EXPECT_EQ(m.cuantas(), 0u);
}

// Writes that wait until the test lets them run, as a busy disk would.
struct EscriturasRetenidas {
  std::vector<std::function<void()>> pendientes;
  MonedasGuardadas::Ejecutor ejecutor() {
    return [this](std::function<void()> fn) { pendientes.push_back(std::move(fn)); };
  }
  void correr() {
    auto lista = std::move(pendientes);
    pendientes.clear();
    for (auto& fn : lista) fn();
  }
};

// The program killed or switched off: the next run is handed every coin not settled, with the
// id it got when it arrived, and none that was settled.
TEST(MonedasGuardadas, LasMonedasSobrevivenAlPrograma) {
  rk::pruebas::CarpetaTemporal tmp;
  const fs::path ruta = tmp.ruta() / "config" / "monedas.json";
  std::vector<MonedaGuardada> primera;
  {
    EscriturasRetenidas escrituras;
    MonedasGuardadas m(escrituras.ejecutor());
    m.fijar(ruta);
    EXPECT_FALSE(m.revisar());
    auto t = MonedasGuardadas::Reloj::now();
    for (int canal : {1, 2, 1, 2}) {
      t += milliseconds(300);
      ASSERT_TRUE(m.senal(canal, milliseconds(250), t));
    }
    // One write takes every change made while it waited; until it ran, the exit waits for it.
    EXPECT_EQ(escrituras.pendientes.size(), 1u);
    EXPECT_FALSE(m.asentar(milliseconds(0)));
    escrituras.correr();
    EXPECT_TRUE(m.asentar(milliseconds(0)));
    primera = m.entregar();
    m.atendida(primera[1].solicitud);
    escrituras.correr();
  }
  EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  MonedasGuardadas otra([](std::function<void()> fn) { fn(); });
  otra.fijar(ruta);
  EXPECT_FALSE(otra.revisar());
  EXPECT_EQ(otra.cuantas(), 3u);
  const auto segunda = otra.entregar();
  EXPECT_EQ(solicitudes(segunda),
            (std::vector<std::string>{primera[0].solicitud, primera[2].solicitud, primera[3].solicitud}));
  EXPECT_EQ(segunda[2].canal, 2);
  for (const auto& s : solicitudes(segunda)) otra.atendida(s);
  EXPECT_EQ(rk::pruebas::archivo_leer(ruta), "[]");
}

// A list that does not read is kept aside under a name of its own, and the start goes on with
// an empty one; coins that arrive are kept in a new file.
TEST(MonedasGuardadas, UnaListaDanadaSeApartaYNoDetieneElArranque) {
  const char* casos[] = {
      "[{\"canal\":1,\"solicitud\":\"a\"",             // cut by a power loss
      "{\"canal\":1}",                                     // not a list
      "[{\"canal\":\"1\",\"solicitud\":\"a\"}]",        // a channel in quotes
      "[{\"canal\":3,\"solicitud\":\"a\"}]",             // no acceptor's channel
      "[{\"canal\":1,\"solicitud\":\"\"}]",              // no id to send
  };
  for (const char* contenido : casos) {
    SCOPED_TRACE(contenido);
    rk::pruebas::CarpetaTemporal tmp;
    const fs::path ruta = tmp.ruta() / "monedas.json";
    rk::pruebas::archivo_escribir(ruta, contenido);
    MonedasGuardadas m([](std::function<void()> fn) { fn(); });
    m.fijar(ruta);
    const auto copia = m.revisar();
    ASSERT_TRUE(copia);
    EXPECT_EQ(copia->parent_path(), ruta.parent_path());
    EXPECT_EQ(copia->filename().string().rfind("monedas.json.danado-", 0), 0u) << *copia;
    EXPECT_EQ(rk::pruebas::archivo_leer(*copia), contenido);
    EXPECT_EQ(m.cuantas(), 0u);
    ASSERT_TRUE(m.senal(1, milliseconds(250), MonedasGuardadas::Reloj::now()));
    EXPECT_NE(rk::pruebas::archivo_leer(ruta).find("\"canal\":1"), std::string::npos);
  }
}

// A list that cannot be saved (a file where its folder should be) keeps the coins for this
// run: they are still handed and settled.
TEST(MonedasGuardadas, SinDondeGuardarLasMonedasSiguenEnMemoria) {
  rk::pruebas::CarpetaTemporal tmp;
  rk::pruebas::archivo_escribir(tmp.ruta() / "config", "no es una carpeta");
  MonedasGuardadas m([](std::function<void()> fn) { fn(); });
  m.fijar(tmp.ruta() / "config" / "monedas.json");
  EXPECT_FALSE(m.revisar());
  ASSERT_TRUE(m.senal(2, milliseconds(250), MonedasGuardadas::Reloj::now()));
  EXPECT_TRUE(m.asentar(milliseconds(0)));
  const auto lista = m.entregar();
  ASSERT_EQ(lista.size(), 1u);
  m.atendida(lista[0].solicitud);
  EXPECT_EQ(m.cuantas(), 0u);
}

TEST(MonedasGuardadas, ElAvisoDiceSoloLoQueVaAPasar) {
  struct Caso {
    std::size_t cuantas;
    bool con_cuenta;
    const char* texto;
  } casos[] = {
      {0, true, ""},
      {0, false, ""},
      {1, true, "Moneda guardada: se contará en cuanto la rockola esté lista."},
      {4, true, "4 monedas guardadas: se contarán en cuanto la rockola esté lista."},
      {1, false, "Moneda sin registrar: no hay una cuenta Ondal conectada. Avisa al encargado."},
      {3, false, "3 monedas sin registrar: no hay una cuenta Ondal conectada. Avisa al encargado."},
  };
  for (const auto& c : casos) EXPECT_EQ(rk::app::texto_monedas_guardadas(c.cuantas, c.con_cuenta), c.texto);

  // The account as the settings hold it: a blank token is none.
  for (const char* token : {"token-bar", "", " \t"}) {
    rk::app::EstadoApp app;
    app.ajustes.token = token;
    ASSERT_TRUE(app.monedas.senal(1, milliseconds(250), MonedasGuardadas::Reloj::now()));
    EXPECT_EQ(rk::app::aviso_monedas_guardadas(app),
              rk::app::texto_monedas_guardadas(1, std::string_view(token) == "token-bar"))
        << "token '" << token << "'";
  }
}

}  // namespace
