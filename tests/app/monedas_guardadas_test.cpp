#include "app/monedas_guardadas.h"

#include "app/estados.h"
#include "app/pulsaciones_cedidas.h"

#include <gtest/gtest.h>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rk::app::canal_monedero;
using rk::app::CuentaMoneda;
using rk::app::CuentaVinculada;
using rk::app::MonedaGuardada;
using rk::app::MonedasGuardadas;
using rk::app::MonedasOtraCuenta;
using Envio = rk::app::MonedasGuardadas::Envio;
using rk::app::ResumenMonedas;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

const CuentaVinculada kBar = CuentaMoneda{"http://127.0.0.1:8765", "bar"};
const CuentaVinculada kAdmin = CuentaMoneda{"http://127.0.0.1:8765", "admin"};
const CuentaVinculada kNinguna;

// Writes run at once, on the caller's thread.
const MonedasGuardadas::Ejecutor kEnElActo = [](std::function<void()> fn) { fn(); };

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
      // The page may name it, and the operator may have given it to an acceptor.
      {"una tecla sin nombre va a la página, anotada", c, "", false, false,
       {.cedida = rk::app::kCanalSinNombre}},
      {"su repetición no se anota", c, "", true, false, {}},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nombre);
    EXPECT_EQ(destino_tecla(k.teclado, k.combinacion, k.repetida, k.texto), k.destino);
  }
}

// The acceptor's interval: a signal of a channel within it of one of that channel's kept ones is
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
      // A press the page hands back comes after a later one the window kept.
      {"una pulsación devuelta tarde, lejos de las demás, cuenta", {{1, 0}, {1, 600}, {1, 300}}, {1, 1, 1}},
      {"una devuelta tarde cerca de la primera es su rebote", {{1, 0}, {1, 600}, {1, 100}}, {1, 1}},
      {"una devuelta tarde cerca de la última es su rebote", {{1, 0}, {1, 600}, {1, 500}}, {1, 1}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    MonedasGuardadas m(kEnElActo);
    const auto cero = MonedasGuardadas::Reloj::now();
    for (auto [canal, ms] : c.senales) m.senal(canal, milliseconds(250), cero + milliseconds(ms), kBar);
    std::vector<int> canales;
    for (const MonedaGuardada& r : m.entregar(kBar)) canales.push_back(r.canal);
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
  MonedasGuardadas m(kEnElActo);
  auto t = MonedasGuardadas::Reloj::now();
  for (int canal : {1, 2, 1}) {
    t += milliseconds(300);
    ASSERT_TRUE(m.senal(canal, milliseconds(250), t, kBar));
  }
  EXPECT_EQ(m.cuantas(kBar), 3u);
  const std::vector<MonedaGuardada> primera = m.entregar(kBar);
  ASSERT_EQ(primera.size(), 3u);
  // Handed is not counted: a screen that cannot count still says three wait.
  EXPECT_EQ(m.cuantas(kBar), 3u);
  EXPECT_EQ(primera[0].canal, 1);
  EXPECT_EQ(primera[1].canal, 2);
  EXPECT_EQ(primera[2].canal, 1);
  const auto ids = solicitudes(primera);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u);
  // The same page asks again (its screen built anew): nothing it already has.
  EXPECT_TRUE(m.entregar(kBar).empty());

  // It settled the first, then was lost with two in flight; a coin arrived meanwhile.
  m.atendida(ids[0], kBar);
  EXPECT_EQ(m.cuantas(kBar), 2u);
  m.pagina_perdida();
  t += milliseconds(300);
  ASSERT_TRUE(m.senal(2, milliseconds(250), t, kBar));
  const std::vector<MonedaGuardada> segunda = m.entregar(kBar);
  ASSERT_EQ(segunda.size(), 3u);
  EXPECT_EQ(solicitudes({segunda[0], segunda[1]}), (std::vector<std::string>{ids[1], ids[2]}));
  EXPECT_EQ(segunda[2].canal, 2);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), segunda[2].solicitud), 0);

  for (const auto& s : solicitudes(segunda)) m.atendida(s, kBar);
  m.pagina_perdida();
  EXPECT_TRUE(m.entregar(kBar).empty());
  EXPECT_EQ(m.cuantas(kBar), 0u);
}

// Writes that wait until the test lets them run, as a busy disk would.
struct DiscoOcupado {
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

std::vector<std::string> solicitudes_en(const fs::path& ruta) {
  std::vector<std::string> r;
  for (const auto& m : rk::comun::json::parse(rk::pruebas::archivo_leer(ruta))) r.push_back(m.at("solicitud"));
  return r;
}

// The program killed or switched off: the next run is handed every coin not settled, with the
// id it got when it arrived, and none that was settled.
TEST(MonedasGuardadas, LasMonedasSobrevivenAlPrograma) {
  rk::pruebas::CarpetaTemporal tmp;
  const fs::path ruta = tmp.ruta() / "config" / "monedas.json";
  std::vector<MonedaGuardada> primera;
  {
    DiscoOcupado disco;
    MonedasGuardadas m(disco.ejecutor());
    m.fijar(ruta);
    EXPECT_FALSE(m.revisar());
    auto t = MonedasGuardadas::Reloj::now();
    for (int canal : {1, 2, 1, 2}) {
      t += milliseconds(300);
      ASSERT_TRUE(m.senal(canal, milliseconds(250), t, kBar));
    }
    // One write takes every change made while it waited; until it ran, the exit waits for it.
    EXPECT_EQ(disco.pendientes.size(), 1u);
    EXPECT_FALSE(m.asentar(milliseconds(0)));
    disco.correr();
    EXPECT_TRUE(m.asentar(milliseconds(0)));
    primera = m.entregar(kBar);
    m.atendida(primera[1].solicitud, kBar);
    disco.correr();
  }
  EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  MonedasGuardadas otra(kEnElActo);
  otra.fijar(ruta);
  EXPECT_FALSE(otra.revisar());
  EXPECT_EQ(otra.cuantas(kBar), 3u);
  const auto segunda = otra.entregar(kBar);
  EXPECT_EQ(solicitudes(segunda),
            (std::vector<std::string>{primera[0].solicitud, primera[2].solicitud, primera[3].solicitud}));
  EXPECT_EQ(segunda[2].canal, 2);
  EXPECT_EQ(segunda[2].cuenta, kBar);
  for (const auto& s : solicitudes(segunda)) otra.atendida(s, kBar);
  EXPECT_EQ(rk::pruebas::archivo_leer(ruta), "[]");
}

// A coin is kept once its record is on disk, and not before: until then no page is handed it,
// no screen counts it and the page is not told; a kill before the write loses a coin that
// nobody was told of, never one the log or a screen called kept.
TEST(MonedasGuardadas, NadieSabeDeUnaMonedaAntesDeQueEsteEnDisco) {
  rk::pruebas::CarpetaTemporal tmp;
  const fs::path ruta = tmp.ruta() / "monedas.json";
  DiscoOcupado disco;
  MonedasGuardadas m(disco.ejecutor());
  std::vector<std::vector<std::string>> avisos;  // what the file held each time the page was told
  m.al_guardar([&] { avisos.push_back(solicitudes_en(ruta)); });
  m.fijar(ruta);
  EXPECT_FALSE(m.revisar());
  auto t = MonedasGuardadas::Reloj::now();
  const auto primera = m.senal(1, milliseconds(250), t, kBar);
  ASSERT_TRUE(primera);
  EXPECT_TRUE(m.entregar(kBar).empty());
  EXPECT_EQ(m.cuantas(kBar), 0u);
  EXPECT_EQ(m.envio(primera->solicitud, kBar), Envio::otra_cuenta);
  EXPECT_TRUE(avisos.empty());
  EXPECT_FALSE(fs::exists(ruta));

  disco.correr();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0], std::vector<std::string>{primera->solicitud});
  EXPECT_EQ(m.cuantas(kBar), 1u);
  EXPECT_EQ(m.envio(primera->solicitud, kBar), Envio::enviar);

  // A second coin while the first is handed: the page hears of it with its write.
  EXPECT_EQ(solicitudes(m.entregar(kBar)), std::vector<std::string>{primera->solicitud});
  const auto segunda = m.senal(2, milliseconds(250), t, kBar);
  ASSERT_TRUE(segunda);
  EXPECT_TRUE(m.entregar(kBar).empty());
  disco.correr();
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[1], (std::vector<std::string>{primera->solicitud, segunda->solicitud}));
  EXPECT_EQ(solicitudes(m.entregar(kBar)), std::vector<std::string>{segunda->solicitud});
}

// Each coin counts for the account it was kept under: another account linked is neither handed
// it nor may send it, and settling it there takes nothing off the list; no account linked (the
// login screen, a start without one) drops nothing kept under one. Its account, linked again,
// is handed it, also in the next run. A coin kept with no account is handed under any, to be
// told it does not count.
TEST(MonedasGuardadas, CadaMonedaCuentaParaLaCuentaConQueSeGuardo) {
  rk::pruebas::CarpetaTemporal tmp;
  const fs::path ruta = tmp.ruta() / "monedas.json";
  std::vector<std::string> de_bar;
  std::string sin_cuenta;
  {
    MonedasGuardadas m(kEnElActo);
    m.fijar(ruta);
    auto t = MonedasGuardadas::Reloj::now();
    for (int i = 0; i < 2; ++i) de_bar.push_back(m.senal(1, milliseconds(250), t += milliseconds(300), kBar)->solicitud);
    sin_cuenta = m.senal(2, milliseconds(250), t, kNinguna)->solicitud;
    // Handed to a page under bar, which was lost before it settled them.
    EXPECT_EQ(solicitudes(m.entregar(kBar)), (std::vector<std::string>{de_bar[0], de_bar[1], sin_cuenta}));
    m.atendida(sin_cuenta, kBar);
  }
  MonedasGuardadas m(kEnElActo);
  m.fijar(ruta);
  EXPECT_FALSE(m.revisar());
  for (const CuentaVinculada& otra : {kAdmin, kNinguna, CuentaVinculada(CuentaMoneda{"http://otro:8765", "bar"})}) {
    SCOPED_TRACE(otra ? otra->servidor + " " + otra->usuario : std::string("sin cuenta"));
    EXPECT_TRUE(m.entregar(otra).empty());
    EXPECT_EQ(m.envio(de_bar[0], otra), Envio::otra_cuenta);
    m.atendida(de_bar[0], otra);
    EXPECT_EQ(m.de_otras_cuentas(otra), (std::vector<MonedasOtraCuenta>{{kBar->servidor, "bar", 2}}));
  }
  // A guest reads only of the coins that count for the account linked; the others wait for bar.
  EXPECT_EQ(m.cuantas(kAdmin), 0u);
  EXPECT_EQ(m.cuantas(kNinguna), 0u);
  EXPECT_EQ(m.resumen(kNinguna), (ResumenMonedas{.otra_cuenta = 2}));
  EXPECT_EQ(m.cuantas(kBar), 2u);
  EXPECT_TRUE(m.de_otras_cuentas(kBar).empty());
  const auto lista = m.entregar(kBar);
  EXPECT_EQ(solicitudes(lista), de_bar);
  EXPECT_EQ(m.envio(de_bar[0], kBar), Envio::enviar);
  // Bar's page loses the account before it sent the second: that coin waits, and goes back to
  // bar when it is linked again.
  m.atendida(de_bar[0], kBar);
  EXPECT_TRUE(m.entregar(kAdmin).empty());
  EXPECT_EQ(solicitudes(m.entregar(kBar)), std::vector<std::string>{de_bar[1]});
  EXPECT_EQ(solicitudes_en(ruta), std::vector<std::string>{de_bar[1]});

  // Kept with none linked: handed under whichever, marked so.
  const auto suelta = m.senal(1, milliseconds(250), MonedasGuardadas::Reloj::now() + std::chrono::hours(1), kNinguna);
  const auto a_admin = m.entregar(kAdmin);
  ASSERT_EQ(a_admin.size(), 1u);
  EXPECT_TRUE(a_admin[0].sin_cuenta);
  EXPECT_FALSE(a_admin[0].cuenta);
  EXPECT_EQ(m.envio(suelta->solicitud, kAdmin), Envio::otra_cuenta);
  m.atendida(suelta->solicitud, kAdmin);
  EXPECT_EQ(solicitudes_en(ruta), std::vector<std::string>{de_bar[1]});
}

// A list written by the version before, whose records name no account: each coin takes the
// account linked when it is first handed (on disk before it goes), and no other after that;
// with none linked it waits.
TEST(MonedasGuardadas, UnaMonedaSinCuentaEscritaAntesTomaLaCuentaVinculada) {
  rk::pruebas::CarpetaTemporal tmp;
  const fs::path ruta = tmp.ruta() / "monedas.json";
  const std::string id = "3f0c1a2b-1111-4222-8333-444455556666";
  rk::pruebas::archivo_escribir(ruta, "[{\"canal\":2,\"solicitud\":\"" + id + "\",\"llegada\":1700000000}]");
  DiscoOcupado disco;
  MonedasGuardadas m(disco.ejecutor());
  int avisos = 0;
  m.al_guardar([&] { ++avisos; });
  m.fijar(ruta);
  EXPECT_FALSE(m.revisar());
  EXPECT_TRUE(m.entregar(kNinguna).empty());
  EXPECT_TRUE(m.entregar(kBar).empty());
  EXPECT_TRUE(disco.pendientes.size() == 1u);
  disco.correr();
  EXPECT_EQ(avisos, 1);
  EXPECT_NE(rk::pruebas::archivo_leer(ruta).find("\"usuario\":\"bar\""), std::string::npos);
  const auto lista = m.entregar(kBar);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].solicitud, id);
  EXPECT_EQ(lista[0].cuenta, kBar);
  m.pagina_perdida();
  EXPECT_TRUE(m.entregar(kAdmin).empty());
  EXPECT_EQ(m.envio(id, kAdmin), Envio::otra_cuenta);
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
    MonedasGuardadas m(kEnElActo);
    m.fijar(ruta);
    const auto copia = m.revisar();
    ASSERT_TRUE(copia);
    EXPECT_EQ(copia->parent_path(), ruta.parent_path());
    EXPECT_EQ(copia->filename().string().rfind("monedas.json.danado-", 0), 0u) << *copia;
    EXPECT_EQ(rk::pruebas::archivo_leer(*copia), contenido);
    EXPECT_EQ(m.cuantas(kBar), 0u);
    ASSERT_TRUE(m.senal(1, milliseconds(250), MonedasGuardadas::Reloj::now(), kBar));
    EXPECT_NE(rk::pruebas::archivo_leer(ruta).find("\"canal\":1"), std::string::npos);
  }
}

// The list is read record by record: a record that is no coin of ours (its id not a version-4
// UUID in lower case, a channel other than 1 or 2, an account that is not a pair of texts, an
// id given twice) never reaches the server, and does not take the good ones with it. The file
// is set aside as it was, and the good records are written back and count once.
TEST(MonedasGuardadas, LaListaSeLeeRegistroPorRegistro) {
  const std::string buena1 = R"({"canal":1,"solicitud":"3f0c1a2b-1111-4222-8333-444455556666","llegada":1})";
  const std::string buena2 =
      R"({"canal":2,"solicitud":"9d8e7f60-aaaa-4bbb-9ccc-dddd0000eeee","cuenta":{"servidor":"http://127.0.0.1:8765","usuario":"bar"}})";
  const char* malas[] = {
      R"({"canal":1,"solicitud":"abc"})",
      R"({"canal":1,"solicitud":"<img src=x onerror=alert(1)>"})",
      R"({"canal":7,"solicitud":"0a0b0c0d-1111-4222-8333-444455556666"})",
      R"({"canal":2,"solicitud":"0A0B0C0D-1111-4222-8333-444455556666"})",
      R"({"canal":1,"solicitud":"0a0b0c0d-1111-1222-8333-444455556666"})",
      R"({"canal":1,"solicitud":"0a0b0c0d-1111-4222-8333-444455556666","cuenta":{"servidor":1,"usuario":"bar"}})",
      R"({"canal":1,"solicitud":"0a0b0c0d-1111-4222-8333-444455556666","cuenta":"bar"})",
      R"({"canal":1,"solicitud":"3f0c1a2b-1111-4222-8333-444455556666"})",
      R"({"canal":1})",
      R"("una moneda")",
  };
  for (const char* mala : malas) {
    SCOPED_TRACE(mala);
    rk::pruebas::CarpetaTemporal tmp;
    const fs::path ruta = tmp.ruta() / "monedas.json";
    const std::string contenido = "[" + buena1 + "," + mala + "," + buena2 + "]";
    rk::pruebas::archivo_escribir(ruta, contenido);
    MonedasGuardadas m(kEnElActo);
    m.fijar(ruta);
    const auto copia = m.revisar();
    ASSERT_TRUE(copia);
    EXPECT_EQ(rk::pruebas::archivo_leer(*copia), contenido);
    EXPECT_FALSE(m.sin_guardar_tomar());
    EXPECT_EQ(solicitudes_en(ruta), (std::vector<std::string>{"3f0c1a2b-1111-4222-8333-444455556666",
                                                             "9d8e7f60-aaaa-4bbb-9ccc-dddd0000eeee"}));
    // The record without an account takes bar's with a write of its own, and comes after it.
    auto lista = solicitudes(m.entregar(kBar));
    for (const auto& s : solicitudes(m.entregar(kBar))) lista.push_back(s);
    EXPECT_EQ(lista, (std::vector<std::string>{"9d8e7f60-aaaa-4bbb-9ccc-dddd0000eeee",
                                              "3f0c1a2b-1111-4222-8333-444455556666"}));
    for (const auto& s : lista) m.atendida(s, kBar);
    EXPECT_EQ(rk::pruebas::archivo_leer(ruta), "[]");
  }
}

// A list that cannot be saved (a file where its folder should be) keeps the coins for this
// run: they are still handed (once the write was tried) and settled, and the reason is told
// once, until a write works.
TEST(MonedasGuardadas, SinDondeGuardarLasMonedasSiguenEnMemoria) {
  rk::pruebas::CarpetaTemporal tmp;
  rk::pruebas::archivo_escribir(tmp.ruta() / "config", "no es una carpeta");
  DiscoOcupado disco;
  MonedasGuardadas m(disco.ejecutor());
  // The writes here are the test's own: none tried again behind its back.
  m.reintentos_fijar({std::chrono::hours(1), std::chrono::hours(1)});
  int avisos = 0;
  m.al_guardar([&] { ++avisos; });
  m.fijar(tmp.ruta() / "config" / "monedas.json");
  EXPECT_FALSE(m.revisar());
  EXPECT_FALSE(m.sin_guardar_tomar());
  ASSERT_TRUE(m.senal(2, milliseconds(250), MonedasGuardadas::Reloj::now(), kBar));
  EXPECT_TRUE(m.entregar(kBar).empty());
  disco.correr();
  EXPECT_EQ(avisos, 1);
  EXPECT_TRUE(m.asentar(milliseconds(0)));
  const auto motivo = m.sin_guardar_tomar();
  ASSERT_TRUE(motivo);
  EXPECT_EQ(*motivo, "hay un archivo en el lugar de una carpeta");
  EXPECT_FALSE(m.sin_guardar_tomar());
  // The operator's screens read it for as long as it lasts, with the coins a close would lose.
  ASSERT_TRUE(m.senal(1, milliseconds(250), MonedasGuardadas::Reloj::now(), kBar));
  disco.correr();
  EXPECT_EQ(m.sin_guardar(), motivo);
  EXPECT_EQ(m.estado(kBar).sin_guardar, motivo);
  EXPECT_EQ(m.estado(kBar).pendientes, 2u);
  EXPECT_FALSE(m.sin_guardar_tomar());
  const auto lista = m.entregar(kBar);
  ASSERT_EQ(lista.size(), 2u);
  for (const auto& s : solicitudes(lista)) m.atendida(s, kBar);
  disco.correr();
  EXPECT_EQ(m.cuantas(kBar), 0u);
  EXPECT_EQ(m.sin_guardar(), motivo);
  // A write that works ends it; a failure after that is a new one, told again.
  fs::remove(tmp.ruta() / "config");
  ASSERT_TRUE(m.senal(2, milliseconds(250), MonedasGuardadas::Reloj::now() + std::chrono::hours(1), kBar));
  disco.correr();
  EXPECT_FALSE(m.sin_guardar());
  EXPECT_FALSE(m.estado(kBar).sin_guardar);
  EXPECT_FALSE(m.sin_guardar_tomar());
}

// Runs each write at once on the thread that starts it (the clock thread for a write tried
// again), and tells the test when one is done.
struct Escrituras {
  std::mutex m;
  std::condition_variable cv;
  int hechas = 0;
  MonedasGuardadas::Ejecutor ejecutor() {
    return [this](std::function<void()> fn) {
      fn();
      std::lock_guard<std::mutex> l(m);
      ++hechas;
      cv.notify_all();
    };
  }
  // Until `listo` holds after a write; false after `limite`.
  bool esperar(const std::function<bool()>& listo, std::chrono::seconds limite = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, limite, listo);
  }
};

// A list that could not be written is written again by itself, with no new coin to change it
// (a coin sent again keeps its id): while the folder cannot take it the writes go on, and once
// it can the coins are on disk for the next run and the operator's note goes. Closing the
// program ends the tries.
TEST(MonedasGuardadas, UnaListaQueNoSePudoGuardarSeVuelveAEscribirSola) {
  rk::pruebas::CarpetaTemporal tmp;
  const fs::path ruta = tmp.ruta() / "config" / "monedas.json";
  const MonedasGuardadas::Reintentos cortos{milliseconds(1), milliseconds(4)};
  rk::pruebas::archivo_escribir(tmp.ruta() / "config", "no es una carpeta");
  {
    Escrituras escrituras;
    MonedasGuardadas m(escrituras.ejecutor());
    m.reintentos_fijar(cortos);
    m.fijar(ruta);
    ASSERT_TRUE(m.senal(1, milliseconds(250), MonedasGuardadas::Reloj::now(), kBar));
    ASSERT_TRUE(escrituras.esperar([&] { return escrituras.hechas >= 3; }));
  }

  Escrituras escrituras;
  MonedasGuardadas m(escrituras.ejecutor());
  m.reintentos_fijar(cortos);
  m.fijar(ruta);
  auto t = MonedasGuardadas::Reloj::now();
  std::vector<std::string> ids;
  for (int canal : {1, 2}) ids.push_back(m.senal(canal, milliseconds(250), t += milliseconds(300), kBar)->solicitud);
  ASSERT_TRUE(escrituras.esperar([&] { return escrituras.hechas >= 4; }));
  EXPECT_TRUE(m.sin_guardar());
  EXPECT_TRUE(m.sin_guardar_tomar());
  EXPECT_EQ(m.estado(kBar).pendientes, 2u);

  fs::remove(tmp.ruta() / "config");
  ASSERT_TRUE(escrituras.esperar([&] { return !m.sin_guardar(); }));
  EXPECT_EQ(solicitudes_en(ruta), ids);
  const auto e = m.estado(kBar);
  EXPECT_FALSE(e.sin_guardar);
  EXPECT_EQ(e.pendientes, 0u);
  EXPECT_FALSE(m.sin_guardar_tomar());

  // The program killed now: the next run counts both.
  MonedasGuardadas otra(kEnElActo);
  otra.fijar(ruta);
  EXPECT_EQ(solicitudes(otra.entregar(kBar)), ids);
}

// While the list cannot be written, the operator reads how many coins a close would lose: only
// those the last list on disk lacks. Coins read at the start or written before in this run
// count after a restart all the same, and a coin kept with no account never counts.
TEST(MonedasGuardadas, UnCierrePierdeSoloLasMonedasQueNoLlegaronAlDisco) {
  rk::pruebas::CarpetaTemporal tmp;
  const fs::path carpeta = tmp.ruta() / "config";
  const fs::path ruta = carpeta / "monedas.json";
  rk::pruebas::archivo_escribir(
      ruta, R"([{"canal":1,"solicitud":"3f0c1a2b-1111-4222-8333-444455556666","cuenta":{"servidor":"http://127.0.0.1:8765","usuario":"admin"}},)"
            R"({"canal":2,"solicitud":"9d8e7f60-aaaa-4bbb-9ccc-dddd0000eeee","cuenta":{"servidor":"http://127.0.0.1:8765","usuario":"admin"}}])");
  // The folder gives way to a file, and comes back: the list read or written stays in it.
  const auto bloquear = [&] {
    fs::rename(carpeta, tmp.ruta() / "aparte");
    rk::pruebas::archivo_escribir(carpeta, "no es una carpeta");
  };
  const auto desbloquear = [&] {
    fs::remove(carpeta);
    fs::rename(tmp.ruta() / "aparte", carpeta);
  };
  MonedasGuardadas m(kEnElActo);
  m.reintentos_fijar({std::chrono::hours(1), std::chrono::hours(1)});
  m.fijar(ruta);
  EXPECT_FALSE(m.revisar());
  auto t = MonedasGuardadas::Reloj::now();

  bloquear();
  ASSERT_TRUE(m.senal(1, milliseconds(250), t += milliseconds(300), kBar));
  ASSERT_TRUE(m.senal(1, milliseconds(250), t += milliseconds(300), kNinguna));
  auto e = m.estado(kBar);
  ASSERT_TRUE(e.sin_guardar);
  EXPECT_EQ(e.pendientes, 1u);
  EXPECT_EQ(e.otras_cuentas, (std::vector<MonedasOtraCuenta>{{kAdmin->servidor, "admin", 2}}));

  // Written once more, then another failure: only the newest coin is missing.
  desbloquear();
  ASSERT_TRUE(m.senal(2, milliseconds(250), t += milliseconds(300), kBar));
  EXPECT_FALSE(m.estado(kBar).sin_guardar);
  EXPECT_EQ(solicitudes_en(ruta).size(), 5u);
  bloquear();
  ASSERT_TRUE(m.senal(2, milliseconds(250), t += milliseconds(300), kBar));
  e = m.estado(kBar);
  ASSERT_TRUE(e.sin_guardar);
  EXPECT_EQ(e.pendientes, 1u);
}

// The screens that count no coin say of each kept coin only what will happen to it, one line
// per kind: a coin kept with no account is never among those that "will count", whatever is
// linked now; one of another account waits for it.
TEST(MonedasGuardadas, ElAvisoDiceSoloLoQueVaAPasar) {
  using rk::app::texto_monedas_guardadas;
  using Lineas = std::vector<std::string>;
  EXPECT_EQ(texto_monedas_guardadas({}), Lineas{});
  EXPECT_EQ(texto_monedas_guardadas({.por_contar = 1}),
            Lineas{"Moneda guardada: se contará en cuanto la rockola esté lista."});
  EXPECT_EQ(texto_monedas_guardadas({.por_contar = 4, .sin_respuesta = 2, .otra_cuenta = 1, .por_vincular = 3, .sin_cuenta = 5}),
            (Lineas{"4 monedas guardadas: se contarán en cuanto la rockola esté lista.",
                    "2 monedas guardadas: el servidor aún no las confirma; se contarán cuando las confirme.",
                    "Moneda guardada con una cuenta Ondal que no está conectada: se contará cuando esa cuenta vuelva a "
                    "conectarse.",
                    "3 monedas guardadas: se contarán cuando se conecte una cuenta Ondal.",
                    "5 monedas sin registrar: llegaron sin una cuenta Ondal conectada y no se contarán. Avisa al "
                    "encargado."}));
  EXPECT_EQ(texto_monedas_guardadas({.sin_respuesta = 1, .sin_cuenta = 1}),
            (Lineas{"Moneda guardada: el servidor aún no la confirma; se contará cuando la confirme.",
                    "Moneda sin registrar: llegó sin una cuenta Ondal conectada y no se contará. Avisa al encargado."}));

  // With the account of the settings (a blank token is none): a coin kept with none, one of bar
  // and one of admin.
  struct Caso {
    const char* token;
    const char* usuario;
    const char* aviso;
  } casos[] = {
      {"token-bar", "bar",
       "Moneda guardada: se contará en cuanto la rockola esté lista. Moneda guardada con una cuenta Ondal que no está "
       "conectada: se contará cuando esa cuenta vuelva a conectarse. Moneda sin registrar: llegó sin una cuenta Ondal "
       "conectada y no se contará. Avisa al encargado."},
      {" \t", "bar",
       "2 monedas guardadas con una cuenta Ondal que no está conectada: se contarán cuando esa cuenta vuelva a "
       "conectarse. Moneda sin registrar: llegó sin una cuenta Ondal conectada y no se contará. Avisa al encargado."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.token);
    rk::app::EstadoApp app;
    app.ajustes.servidor = kBar->servidor;
    const auto t = MonedasGuardadas::Reloj::now();
    ASSERT_TRUE(app.monedas.senal(1, milliseconds(250), t, kNinguna));
    ASSERT_TRUE(app.monedas.senal(1, milliseconds(250), t + milliseconds(300), kBar));
    ASSERT_TRUE(app.monedas.senal(1, milliseconds(250), t + milliseconds(600), kAdmin));
    ASSERT_TRUE(app.monedas.asentar(milliseconds(5000)));
    app.ajustes.token = c.token;
    app.ajustes.usuario = c.usuario;
    EXPECT_EQ(rk::app::aviso_monedas_guardadas(app), c.aviso);
  }
}

// One server's address written in other ways is one account: surrounding spaces, trailing
// slashes, the letter case of the scheme and host, the scheme's default port, an http address
// the client takes to https. Coins kept under one spelling are handed, sendable, counted and
// settled under any other, in the records on disk too, which keep the spelling they had; the
// operator is never told they wait for the account that is linked.
TEST(MonedasGuardadas, UnaCuentaEsUnaSolaComoSeEscribaSuDireccion) {
  struct Caso {
    const char* guardada;
    const char* vinculada;
  } casos[] = {
      {"http://localhost:8765", "http://localhost:8765/"},
      {"http://localhost:8765/", "http://localhost:8765"},
      {"http://localhost:8765", "HTTP://LOCALHOST:8765"},
      {"http://localhost:8765", "  http://localhost:8765//  "},
      {"http://127.0.0.1:80", "http://127.0.0.1"},
      {"https://Ondal.Example:443/", "https://ondal.example"},
      {"http://ondal.example", "https://ondal.example"},
      {"", rk::comun::kServidorPredeterminado.data()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.guardada) + " / " + c.vinculada);
    rk::pruebas::CarpetaTemporal tmp;
    const fs::path ruta = tmp.ruta() / "monedas.json";
    const CuentaVinculada guardada = CuentaMoneda{c.guardada, "bar"};
    const CuentaVinculada vinculada = CuentaMoneda{c.vinculada, "bar"};
    EXPECT_TRUE(rk::app::misma_cuenta(*guardada, *vinculada));
    std::vector<std::string> ids;
    {
      MonedasGuardadas m(kEnElActo);
      m.fijar(ruta);
      auto t = MonedasGuardadas::Reloj::now();
      for (int i = 0; i < 2; ++i) ids.push_back(m.senal(1, milliseconds(250), t += milliseconds(300), guardada)->solicitud);
    }
    // The next run, with the other spelling in the settings.
    MonedasGuardadas m(kEnElActo);
    m.fijar(ruta);
    EXPECT_EQ(m.cuantas(vinculada), 2u);
    EXPECT_TRUE(m.de_otras_cuentas(vinculada).empty());
    EXPECT_EQ(solicitudes(m.entregar(vinculada)), ids);
    EXPECT_EQ(m.envio(ids[0], vinculada), Envio::enviar);
    m.atendida(ids[0], vinculada);
    EXPECT_NE(rk::pruebas::archivo_leer(ruta).find(std::string("\"servidor\":\"") + c.guardada + "\""),
              std::string::npos);
    EXPECT_EQ(solicitudes_en(ruta), std::vector<std::string>{ids[1]});
  }

  // Another port, scheme or user is another account.
  const CuentaMoneda bar{"http://localhost:8765", "bar"};
  for (const CuentaMoneda& otra : {CuentaMoneda{"http://localhost:8766", "bar"}, CuentaMoneda{"https://localhost:8765", "bar"},
                                   CuentaMoneda{"http://localhost:8765", "Bar"}, CuentaMoneda{"http://localhost:8765/x", "bar"}}) {
    SCOPED_TRACE(otra.servidor + " " + otra.usuario);
    EXPECT_FALSE(rk::app::misma_cuenta(bar, otra));
  }
}

// Waits for the keeper to tell the page; false after `limite`.
struct Avisos {
  std::mutex m;
  std::condition_variable cv;
  int n = 0;
  MonedasGuardadas::Aviso aviso() {
    return [this] {
      std::lock_guard<std::mutex> l(m);
      ++n;
      cv.notify_all();
    };
  }
  bool esperar(int cuantos, std::chrono::seconds limite = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, limite, [&] { return n >= cuantos; });
  }
};

// What the client says of a send with no verdict: no reply at all; a reply about the coin (a 500,
// a redirect elsewhere) from a server that is there; a server that asks to be left alone.
rk::comun::Fallo callado() {
  rk::comun::Fallo f{"No se pudo conectar con el servidor: tiempo de espera agotado con 127.0.0.1:8765"};
  f.sin_veredicto = true;
  return f;
}
rk::comun::Fallo contestada(std::string texto = "Fallo interno.") {
  rk::comun::Fallo f{std::move(texto)};
  f.sin_veredicto = true;
  f.contestada = true;
  return f;
}
rk::comun::Fallo mas_tarde(std::optional<std::chrono::seconds> tras) {
  rk::comun::Fallo f{"Demasiadas solicitudes."};
  f.sin_veredicto = true;
  f.reintentar_tras = tras;
  return f;
}

// A coin the server gave no verdict on stays kept and on disk, with its id, and its account
// waits: the coin is not handed again before the wait is over, which doubles with each such
// result of the account in a row up to the limit, is never shorter than the server's
// Retry-After, and ends with the server's verdict on any coin of that account (not another
// account's). When it ends the page is told and is handed the coin again. Only the page's word
// that the server answered it lets it go.
TEST(MonedasGuardadas, UnaMonedaSinVeredictoSigueGuardadaYSuCuentaEspera) {
  using std::chrono::hours;
  rk::pruebas::CarpetaTemporal tmp;
  const fs::path ruta = tmp.ruta() / "monedas.json";
  Avisos avisos;
  MonedasGuardadas m(kEnElActo);
  m.al_guardar(avisos.aviso());
  m.fijar(ruta);
  m.reintentos_fijar({hours(1), hours(4)});
  const auto moneda = m.senal(1, milliseconds(250), MonedasGuardadas::Reloj::now(), kBar);
  ASSERT_TRUE(moneda);
  ASSERT_TRUE(avisos.esperar(1));
  const std::string id = moneda->solicitud;
  EXPECT_FALSE(m.sin_veredicto("9d8e7f60-aaaa-4bbb-9ccc-dddd0000eeee", callado()));

  EXPECT_EQ(solicitudes(m.entregar(kBar)), std::vector<std::string>{id});
  std::vector<milliseconds> esperas;
  for (int i = 0; i < 4; ++i) esperas.push_back(*m.sin_veredicto(id, i % 2 ? contestada() : callado()));
  EXPECT_EQ(esperas, (std::vector<milliseconds>{hours(1), hours(2), hours(4), hours(4)}));
  EXPECT_EQ(m.sin_veredicto(id, mas_tarde(std::chrono::hours(5))), hours(5));
  EXPECT_EQ(m.sin_veredicto(id, mas_tarde(std::chrono::seconds(5))), hours(4));
  EXPECT_TRUE(m.entregar(kBar).empty());
  m.pagina_perdida();
  EXPECT_TRUE(m.entregar(kBar).empty());
  EXPECT_EQ(m.envio(id, kBar), Envio::en_espera);
  EXPECT_EQ(m.resumen(kBar), (ResumenMonedas{.sin_respuesta = 1}));
  EXPECT_EQ(m.resumen(kAdmin), (ResumenMonedas{.otra_cuenta = 1}));
  EXPECT_EQ(m.estado(kBar).por_contar, 1u);
  EXPECT_EQ(solicitudes_en(ruta), std::vector<std::string>{id});

  // Another account's verdict changes nothing here; this account's ends the wait, and the
  // doubling: the next wait is the first again.
  m.respondio(kAdmin);
  EXPECT_TRUE(m.entregar(kBar).empty());
  const int antes = avisos.n;
  m.respondio(kBar);
  ASSERT_TRUE(avisos.esperar(antes + 1));
  EXPECT_EQ(solicitudes(m.entregar(kBar)), std::vector<std::string>{id});
  EXPECT_EQ(m.envio(id, kBar), Envio::enviar);
  EXPECT_EQ(m.sin_veredicto(id, callado()), hours(1));

  // A short wait runs out by itself.
  m.reintentos_fijar({milliseconds(1), milliseconds(1)});
  m.respondio(kBar);
  ASSERT_TRUE(avisos.esperar(antes + 2));
  EXPECT_EQ(solicitudes(m.entregar(kBar)), std::vector<std::string>{id});
  ASSERT_TRUE(m.sin_veredicto(id, callado()));
  ASSERT_TRUE(avisos.esperar(antes + 3));
  EXPECT_EQ(solicitudes(m.entregar(kBar)), std::vector<std::string>{id});
  m.atendida(id, kBar);
  EXPECT_EQ(m.resumen(kBar), ResumenMonedas{});
  EXPECT_EQ(rk::pruebas::archivo_leer(ruta), "[]");
}

// The coins of an account go in turn: one the server gave no verdict on goes behind the others,
// so a coin it keeps failing never holds them. While the account waits after silence, or after
// a server that asked to be left alone, none of its coins goes (new ones are handed once, to be
// told, and given back): a server that answers nothing gets one coin request per wait however
// many coins wait. After a reply about the coin from a server that is there, a coin never sent
// goes at once; one sent before waits its turn. Another account's coins go as usual. The
// operator counts every coin that will count, those the server keeps leaving without a verdict,
// and why the latest send got none.
TEST(MonedasGuardadas, LasMonedasVanPorTurnoYUnaQueFallaNoDetieneALasDemas) {
  using std::chrono::hours;
  Avisos avisos;
  MonedasGuardadas m(kEnElActo);
  m.al_guardar(avisos.aviso());
  m.reintentos_fijar({hours(1), hours(4)});
  auto t = MonedasGuardadas::Reloj::now();
  std::vector<std::string> ids;
  for (int canal : {1, 2, 1}) ids.push_back(m.senal(canal, milliseconds(250), t += milliseconds(300), kBar)->solicitud);
  const std::string a = ids[0], b = ids[1], c = ids[2];
  EXPECT_EQ(solicitudes(m.entregar(kBar)), ids);
  EXPECT_EQ(m.envio(a, kBar), Envio::enviar);
  ASSERT_EQ(m.sin_veredicto(a, callado()), hours(1));
  for (const auto& id : {b, c}) EXPECT_EQ(m.envio(id, kBar), Envio::en_espera) << id;
  EXPECT_TRUE(m.entregar(kBar).empty());

  // A coin that arrives meanwhile is handed once, to be told, and given back too.
  ids.push_back(m.senal(2, milliseconds(250), t += milliseconds(300), kBar)->solicitud);
  const std::string d = ids[3];
  EXPECT_EQ(solicitudes(m.entregar(kBar)), std::vector<std::string>{d});
  EXPECT_EQ(m.envio(d, kBar), Envio::en_espera);
  m.pagina_perdida();
  EXPECT_TRUE(m.entregar(kBar).empty());
  EXPECT_EQ(m.estado(kBar).por_contar, 4u);
  EXPECT_EQ(m.resumen(kBar), (ResumenMonedas{.sin_respuesta = 4}));
  // Another account's coin goes as usual.
  const auto de_admin = m.senal(1, milliseconds(250), t += milliseconds(300), kAdmin)->solicitud;
  EXPECT_EQ(solicitudes(m.entregar(kAdmin)), std::vector<std::string>{de_admin});
  EXPECT_EQ(m.envio(de_admin, kAdmin), Envio::enviar);

  // The wait ends (a short one here): the page is told and handed them all, the failed one last.
  m.reintentos_fijar({milliseconds(1), milliseconds(1)});
  int antes = avisos.n;
  ASSERT_EQ(m.sin_veredicto(a, callado()), milliseconds(1));
  ASSERT_TRUE(avisos.esperar(antes + 1));
  EXPECT_EQ(solicitudes(m.entregar(kBar)), (std::vector<std::string>{b, c, d, a}));
  // The next in turn gets no verdict either: it goes behind in its turn, and the rest wait.
  m.reintentos_fijar({hours(1), hours(4)});
  EXPECT_EQ(m.envio(b, kBar), Envio::enviar);
  ASSERT_EQ(m.sin_veredicto(b, callado()), hours(4)) << "the account's third in a row";
  for (const auto& id : {c, d, a}) EXPECT_EQ(m.envio(id, kBar), Envio::en_espera) << id;

  // The server answers a coin: every coin of the account goes at once, in turn.
  antes = avisos.n;
  m.respondio(kBar);
  ASSERT_TRUE(avisos.esperar(antes + 1));
  EXPECT_EQ(solicitudes(m.entregar(kBar)), (std::vector<std::string>{c, d, a, b}));
  for (const auto& id : {c, d, a, b}) EXPECT_EQ(m.envio(id, kBar), Envio::enviar) << id;

  // A reply about a coin (a 500 for it alone) from a server that is there: a coin never sent
  // goes at once, new ones too; one sent before waits its turn.
  ASSERT_EQ(m.sin_veredicto(a, contestada()), hours(1));
  EXPECT_EQ(m.envio(c, kBar), Envio::enviar);
  EXPECT_EQ(m.envio(d, kBar), Envio::enviar);
  EXPECT_EQ(m.envio(b, kBar), Envio::en_espera);
  const auto e = m.senal(1, milliseconds(250), t += milliseconds(300), kBar)->solicitud;
  EXPECT_EQ(solicitudes(m.entregar(kBar)), std::vector<std::string>{e});
  EXPECT_EQ(m.envio(e, kBar), Envio::enviar);
  // A server that asks to be left alone: none goes.
  ASSERT_EQ(m.sin_veredicto(c, mas_tarde(std::nullopt)), hours(2));
  EXPECT_EQ(m.envio(d, kBar), Envio::en_espera);
  EXPECT_EQ(m.envio(e, kBar), Envio::en_espera);

  // The operator: every coin that will count; those left without a verdict three times or more
  // (a; b and c once each so far); why the latest send got none, without the reader's English.
  EXPECT_EQ(m.estado(kBar).sin_confirmar, 1u);
  EXPECT_EQ(m.estado(kBar).motivo, "Demasiadas solicitudes.");
  ASSERT_TRUE(m.sin_veredicto(b, contestada()));
  ASSERT_TRUE(m.sin_veredicto(b, contestada("Respuesta del servidor ilegible: Failed to read JSON: EOF")));
  const rk::app::EstadoMonedas estado = m.estado(kBar);
  EXPECT_EQ(estado.por_contar, 5u);
  EXPECT_EQ(estado.sin_confirmar, 2u);
  EXPECT_EQ(estado.motivo, "Respuesta del servidor ilegible.");
  EXPECT_EQ(m.estado(kAdmin).motivo, std::nullopt);
  EXPECT_EQ(m.estado(kAdmin).sin_confirmar, 0u);
  for (const auto& id : {a, b, c}) m.atendida(id, kBar);
  EXPECT_EQ(m.estado(kBar).motivo, std::nullopt) << "no kept coin got a send without a verdict";
}

// After a restart the operator counts the coins an earlier run kept for the account linked,
// before any of them was sent.
TEST(MonedasGuardadas, ElEncargadoCuentaLasMonedasDeUnaCorridaAnterior) {
  rk::pruebas::CarpetaTemporal tmp;
  const fs::path ruta = tmp.ruta() / "monedas.json";
  {
    MonedasGuardadas m(kEnElActo);
    m.fijar(ruta);
    auto t = MonedasGuardadas::Reloj::now();
    for (int canal : {1, 2, 1}) ASSERT_TRUE(m.senal(canal, milliseconds(250), t += milliseconds(300), kBar));
    ASSERT_TRUE(m.senal(2, milliseconds(250), t += milliseconds(300), kAdmin));
  }
  MonedasGuardadas m(kEnElActo);
  m.fijar(ruta);
  EXPECT_FALSE(m.revisar());
  const auto e = m.estado(kBar);
  EXPECT_EQ(e.por_contar, 3u);
  EXPECT_EQ(e.otras_cuentas, (std::vector<MonedasOtraCuenta>{{kAdmin->servidor, "admin", 1}}));
  EXPECT_EQ(e.pendientes, 0u);
  EXPECT_EQ(m.estado(kNinguna).por_contar, 0u);
}

// The operator reads why the list cannot be written in a bar's words, never the system's.
TEST(MonedasGuardadas, ElMotivoDeUnaListaQueNoSeGuardaSeLeeEnEspanol) {
  struct Caso {
    const char* nombre;
    std::function<void(const fs::path& carpeta)> preparar;
    const char* motivo;
  } casos[] = {
      {"una carpeta en el lugar de la lista", [](const fs::path& c) { fs::create_directories(c / "monedas.json" / "x"); },
       "hay una carpeta en el lugar del archivo"},
      {"un archivo en el lugar de la carpeta", [](const fs::path& c) { rk::pruebas::archivo_escribir(c, "no es una carpeta"); },
       "hay un archivo en el lugar de una carpeta"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    rk::pruebas::CarpetaTemporal tmp;
    const fs::path carpeta = tmp.ruta() / "config";
    MonedasGuardadas m(kEnElActo);
    m.reintentos_fijar({std::chrono::hours(1), std::chrono::hours(1)});
    m.fijar(carpeta / "monedas.json");
    EXPECT_FALSE(m.revisar());
    // Made while the program runs (a list found so at the start is set aside).
    c.preparar(carpeta);
    ASSERT_TRUE(m.senal(1, milliseconds(250), MonedasGuardadas::Reloj::now(), kBar));
    EXPECT_EQ(m.sin_guardar_tomar(), c.motivo);
    EXPECT_EQ(m.estado(kBar).sin_guardar, c.motivo);
  }
}

}  // namespace
