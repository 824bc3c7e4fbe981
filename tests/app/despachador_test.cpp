/*
 * These tests drive the command dispatcher as the page does: a call goes in by name with JSON
 * arguments, and its answer comes back with the value or error text, the thread that answered and
 * its place in the order of answers. Most of them take the fixture's dispatcher and swap one row's
 * body for a small one, so the row's own lookup, argument reading, scheduling and error wrapping
 * stay under test. Others run the real bodies against a local test server or a temporary folder.
 * Gates hold a body halfway, and a test must open its gate before it waits for a held answer.
 */
#include "app/despachador.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <regex>
#include <thread>

#include "apoyo_despacho.h"
#include "app/estados.h"
#include "catalogo/pista_json.h"
#include "app/ajustes_comandos.h"
#include "app/monedas_guardadas.h"
#include "app/sesion_guardada.h"
#include "comun/archivo_atomico.h"
#include "ondal/medio_servidor.h"
#include "shell/puente.h"
#include "support/archivos_prueba.h"
#include "support/cuenta_falsa.h"
#include "support/medios_temporal.h"
#include "support/servidor_http_prueba.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;
using prueba::Compuerta;
using prueba::Despacho;
using prueba::Envio;

// Each name once, and each row with the body its kind runs: a synchronous one for a row the
// page calls one at a time, an asynchronous one for a task.
TEST_F(Despacho, TablaCompleta) {
  auto tabla = comandos_tabla(prov_);
  std::set<std::string> nombres;
  for (const auto& c : tabla) {
    // The set drops repeats, so a name used by two rows leaves it smaller than the table and the
    // size comparison at the end fails.
    nombres.insert(c.nombre);
    // Both checks together require exactly the body that matches the mode: a row with both bodies,
    // with none, or with the wrong one fails on at least one of them.
    EXPECT_EQ(static_cast<bool>(c.sincrono), c.modo() == Modo::sincrono) << c.nombre;
    EXPECT_EQ(static_cast<bool>(c.asincrono), c.modo() == Modo::asincrono) << c.nombre;
  }
  EXPECT_EQ(nombres.size(), tabla.size());
}

// Lookup is by the exact name. The near misses differ by case, by a space or newline at either
// end, by a missing last letter or by extra text after a real name, and none of them may be
// trimmed or folded into a match.
TEST_F(Despacho, NombresQueNoSeEncuentran) {
  for (std::string n : std::vector<std::string>{"vc_API", " vc_api", "vc_api ", "vc_ap", "", "ajuste", std::string(26, 'a'),
                        "ajustes_leer_y_mas_cosas_x", "stream_base\n", "STREAM_BASE"}) {
    auto e = llamar(n);
    EXPECT_FALSE(e.manejada) << n;
    EXPECT_FALSE(e.respondida_ya()) << n;  // the shell answers "Command … not found"
  }
  // The calls carry no arguments, so many rows answer with an argument error. That still counts as
  // handled, because only the name decides it.
  for (const auto& c : comandos_tabla(prov_)) EXPECT_TRUE(llamar(c.nombre).manejada) << c.nombre;
}

// One refused call. The arguments are kept as JSON text and parsed when the case runs, so the way
// a number is written survives: 7.0 and 1e2 arrive as floating point and not as integers. The
// error is the whole sentence, compared character by character.
struct CasoArgumentos {
  const char* comando;
  const char* args;
  std::string error;
};
// GoogleTest finds this overload through the type's namespace and prints the command and its
// arguments when a case fails, instead of the raw bytes of the struct.
void PrintTo(const CasoArgumentos& c, std::ostream* os) { *os << c.comando << " " << c.args; }

class DespachoArgumentos : public Despacho, public ::testing::WithParamInterface<CasoArgumentos> {};

// A wrong argument has to end in a rejection whose text matches in full, so a change in the
// wording or in which argument is named shows up here.
TEST_P(DespachoArgumentos, TextoExacto) {
  const auto& c = GetParam();
  EXPECT_EQ(error_de(c.comando, json::parse(c.args)), c.error);
}

// The cases fix three rules. Arguments are checked in the row's order, so an empty object for
// catalogo_local reports recargar, and onProgress only once recargar is right. Arguments go by
// key, so the array [true] counts as a missing recargar. Numbers are not converted: a float is
// refused even when whole, and one step past the range is an invalid value, as with 256 for u8 or
// 9223372036854775808 for i64. A channel of the wrong type gets the usual type error, while a
// string without a numeric ID gets the format error.
INSTANTIATE_TEST_SUITE_P(
    Casos, DespachoArgumentos,
    ::testing::Values(
        CasoArgumentos{"catalogo_local", "{}",
                       "invalid args `recargar` for command `catalogo_local`: command catalogo_local missing "
                       "required key recargar"},
        CasoArgumentos{"catalogo_local", R"({"recargar":true})",
                       "invalid args `onProgress` for command `catalogo_local`: command catalogo_local missing "
                       "required key onProgress"},
        CasoArgumentos{"catalogo_local", R"({"recargar":true,"onProgress":"__CHANNEL__:abc"})",
                       "invalid channel value `__CHANNEL__:abc`, expected a string in the `__CHANNEL__:ID` format"},
        CasoArgumentos{"catalogo_local", R"({"recargar":true,"onProgress":"__CHANNEL__:"})",
                       "invalid channel value `__CHANNEL__:`, expected a string in the `__CHANNEL__:ID` format"},
        CasoArgumentos{"catalogo_local", R"({"recargar":true,"onProgress":5})",
                       "invalid args `onProgress` for command `catalogo_local`: invalid type: integer `5`, expected "
                       "a string"},
        CasoArgumentos{"catalogo_local", R"({"recargar":"si"})",
                       "invalid args `recargar` for command `catalogo_local`: invalid type: string \"si\", expected "
                       "a boolean"},
        CasoArgumentos{"catalogo_local", "[true]",
                       "invalid args `recargar` for command `catalogo_local`: command catalogo_local missing "
                       "required key recargar"},
        CasoArgumentos{"ondal_desbloquear", R"({"id":7.0})",
                       "invalid args `id` for command `ondal_desbloquear`: invalid type: floating point `7.0`, "
                       "expected i64"},
        CasoArgumentos{"ondal_desbloquear", R"({"id":1e2})",
                       "invalid args `id` for command `ondal_desbloquear`: invalid type: floating point `100.0`, "
                       "expected i64"},
        CasoArgumentos{"ondal_desbloquear", R"({"id":"7"})",
                       "invalid args `id` for command `ondal_desbloquear`: invalid type: string \"7\", expected i64"},
        CasoArgumentos{"ondal_desbloquear", R"({"id":9223372036854775808})",
                       "invalid args `id` for command `ondal_desbloquear`: invalid value: integer "
                       "`9223372036854775808`, expected i64"},
        CasoArgumentos{"ondal_desbloquear", R"({"id":null})",
                       "invalid args `id` for command `ondal_desbloquear`: invalid type: unit value, expected i64"},
        CasoArgumentos{"ondal_moneda_teclado", R"({"canal":256,"solicitud":"s"})",
                       "invalid args `canal` for command `ondal_moneda_teclado`: invalid value: integer `256`, "
                       "expected u8"},
        CasoArgumentos{"ondal_moneda_teclado", R"({"canal":-1,"solicitud":"s"})",
                       "invalid args `canal` for command `ondal_moneda_teclado`: invalid value: integer `-1`, "
                       "expected u8"},
        CasoArgumentos{"descargas_borrar", R"({"rutas":["a",2]})",
                       "invalid args `rutas` for command `descargas_borrar`: invalid type: integer `2`, expected a "
                       "string"},
        CasoArgumentos{"descargas_borrar", R"({"rutas":"a"})",
                       "invalid args `rutas` for command `descargas_borrar`: invalid type: string \"a\", expected a "
                       "sequence"},
        // The first argument that fails is the one reported.
        CasoArgumentos{"ondal_guardar_control", R"({"anuncio":1,"umbralBajo":"x"})",
                       "invalid args `anuncio` for command `ondal_guardar_control`: invalid type: integer `1`, "
                       "expected a string"},
        CasoArgumentos{"vc_api", R"({"metodo":"GET","ruta":{}})",
                       "invalid args `ruta` for command `vc_api`: invalid type: map, expected a string"},
        CasoArgumentos{"url_local", "{}",
                       "invalid args `ruta` for command `url_local`: command url_local missing required key ruta"},
        CasoArgumentos{"version_instalar", R"({"silenciosa":"no"})",
                       "invalid args `silenciosa` for command `version_instalar`: invalid type: string \"no\", "
                       "expected a boolean"}));

// Only the bodies are replaced. The rows still declare their arguments, so each call passes
// through the real reading before the echo sees it.
TEST_F(Despacho, LecturasQueSeAceptan) {
  // Bodies that echo what they read show the values the dispatcher handed over.
  despachador_->cuerpo("ondal_desbloquear", CuerpoSincrono([](const Argumentos& a, const shell::Llamada&) {
                         return Contestacion::ok(a.entero("id"));
                       }));
  despachador_->cuerpo("ondal_moneda_teclado", CuerpoAsincrono([](const Argumentos& a, const shell::Llamada&) {
                         // An asynchronous body may return its answer directly, as here, or a
                         // blocking body to run later on the pool. The byte is widened to int so
                         // that the answer is an ordinary JSON number.
                         return std::variant<Contestacion, CuerpoBloqueante>(Contestacion::ok(int(a.byte("canal"))));
                       }));
  despachador_->cuerpo("ondal_comando", CuerpoSincrono([](const Argumentos& a, const shell::Llamada&) {
                         // A null sesion reads as no value, the same as leaving it out, so the
                         // echo answers with its fallback text.
                         auto s = a.texto_opcional("sesion");
                         return Contestacion::ok(s ? json(*s) : json("sin sesion"));
                       }));
  despachador_->cuerpo("portada_guardada", CuerpoSincrono([this](const Argumentos& a, const shell::Llamada&) {
                         // Compares addresses, not contents: the body must receive the fixture's
                         // own state object and not a copy of it.
                         return Contestacion::ok(&a.app() == app_.get());
                       }));

  EXPECT_EQ(llamar("ondal_desbloquear", {{"id", -7}}).esperar().valor, -7);
  // This is the largest i64. One more, 9223372036854775808, is refused in the cases above.
  EXPECT_EQ(llamar("ondal_desbloquear", {{"id", 9223372036854775807LL}}).esperar().valor, 9223372036854775807LL);
  // 0 and 255 are the two ends of a byte; -1 and 256 are refused in the cases above.
  EXPECT_EQ(llamar("ondal_moneda_teclado", {{"canal", 0}, {"solicitud", "s"}}).esperar().valor, 0);
  EXPECT_EQ(llamar("ondal_moneda_teclado", {{"canal", 255}, {"solicitud", "s"}}).esperar().valor, 255);
  EXPECT_EQ(llamar("ondal_comando", json::parse(R"({"command":"c","value":1,"sesion":null})")).esperar().valor,
            "sin sesion");
  EXPECT_EQ(llamar("ondal_comando", json::parse(R"({"command":"c","value":1,"sesion":"s1"})")).esperar().valor,
            "s1");
  // A member "estado" from the page never replaces the registered state.
  EXPECT_EQ(llamar("portada_guardada", json::parse(R"({"estado":{"x":1},"artista":"a","album":"b"})")).esperar().valor,
            true);
}

// stream_base declares no arguments, so what the page sends is not checked at all: an object, an
// array, a string and null get the same answer.
TEST_F(Despacho, SinArgumentosAceptaCualquierCosa) {
  for (json args : {json::object(), json::array({1}), json("x"), json(nullptr)}) {
    auto r = llamar("stream_base", args).esperar();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.valor, "http://127.0.0.1:4321/0123456789abcdef01234567");
  }
}

TEST_F(Despacho, VentanaQueNoEsDeLaPagina) {
  // The empty third argument replaces the window the call comes from, so the command finds no page
  // window to act on and answers with this sentence.
  auto r = llamar("ventana_pantalla_completa", json::object(), "").esperar();
  EXPECT_EQ(r.valor, "current webview is not a WebviewWindow");
}

// While a download runs, a check is refused by the command itself, before any request.
TEST_F(Despacho, ComprobarVersionRechazadaDuranteUnaDescarga) {
  // Setting the flag by hand stands for a download under way, so the refusal can be tested without
  // a server.
  upd_->descargando = true;
  auto r = llamar("version_comprobar").esperar();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor, "Espera a que termine la descarga actual.");
}

// No location provider on this platform: the page's switch shows this sentence and stays off.
TEST_F(Despacho, UbicacionSiempreRechazada) {
  auto r = llamar("equipo_ubicacion").esperar();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.valor,
            "La ubicación debe estar disponible y autorizada en el sistema. Este equipo no ofrece un proveedor de "
            "ubicación compatible.");
}

// The download's try-lock is taken by the command before the pool and left to the running
// download; the installer start needs a download of this run.
TEST_F(Despacho, DescargaEInstaladorSinEstadoPrevio) {
  upd_->descargando = true;
  auto r = llamar("version_descargar", {{"onProgress", "__CHANNEL__:1"}}).esperar();
  EXPECT_EQ(r.valor, "Ya hay una descarga en curso.");
  // The refused call did not take the flag, so it must leave it set. Clearing it would let a
  // second download start beside the first.
  EXPECT_TRUE(upd_->descargando);
  upd_->descargando = false;
  // Now the flag is free and a cancellation is left over from before. The call takes the flag,
  // clears the cancellation, finds no checked version and has to release the flag on that early
  // way out, or later downloads would be refused for good.
  upd_->cancelar = true;
  r = llamar("version_descargar", {{"onProgress", "__CHANNEL__:1"}}).esperar();
  EXPECT_EQ(r.valor, "Primero comprueba si hay una nueva versión.");
  EXPECT_FALSE(upd_->descargando);
  EXPECT_FALSE(upd_->cancelar);  // cleared at the start of every download
  // silenciosa is optional, so null is accepted like true and false, and all three get as far as
  // the command's own refusal.
  for (const json& silenciosa : {json(true), json(false), json(nullptr)}) {
    r = llamar("version_instalar", {{"silenciosa", silenciosa}}).esperar();
    EXPECT_EQ(r.valor, "Primero descarga la actualización.") << silenciosa;
  }
}

// A record argument is parsed by that record's own reader. The expected text is built from the
// error the reader gives for the same value, so the test checks that the dispatcher wraps it with
// the argument and command names and does not depend on the reader's wording.
TEST_F(Despacho, RegistroLeidoPorSuLector) {
  json malo = {{"ajustes", {{"volumen", "alto"}}}};
  EXPECT_EQ(error_de("ajustes_guardar", malo),
            shell::texto_args_invalidos("ajustes", "ajustes_guardar",
                                        comun::ajustes_analizar_valor(malo["ajustes"]).error()));
  // destino and onProgress are well formed, which leaves pista as the only argument that can fail.
  json pista = {{"pista", {{"id", 5}}}, {"destino", "/x"}, {"onProgress", "__CHANNEL__:1"}};
  EXPECT_EQ(error_de("pista_exportar", pista),
            shell::texto_args_invalidos("pista", "pista_exportar", catalogo::pista_leer_valor(pista["pista"]).error()));
  // Once the record is read, the body gets it as a typed value and not as JSON; the echo returns
  // one of its fields to show that.
  despachador_->cuerpo("ajustes_guardar", CuerpoSincrono([](const Argumentos& a, const shell::Llamada&) {
                         return Contestacion::ok(a.registro<comun::Ajustes>("ajustes").volumen);
                       }));
  EXPECT_EQ(llamar("ajustes_guardar", {{"ajustes", {{"volumen", 0.5}}}}).esperar().valor, 0.5);
}

TEST_F(Despacho, AjustesPorElDespachador) {
  app_->ruta_ajustes = t_ / "config" / "ajustes.json";
  // An empty object stores every default; keys the record does not define are left out.
  auto guardado = llamar("ajustes_guardar", {{"ajustes", {{"inventada", 1}}}});
  auto r = guardado.esperar();
  EXPECT_NE(r.hilo, std::this_thread::get_id()) << "the file is flushed off the window's thread";
  ASSERT_TRUE(r.ok) << r.valor;
  // The expected value is what the settings reader makes of an empty object, so the test follows
  // the defaults if they change.
  EXPECT_EQ(r.valor, comun::json_a_valor(*comun::ajustes_analizar("{}")));
  EXPECT_FALSE(r.valor.contains("inventada"));
  // The read comes after the save has answered, so it must return exactly what the save reported.
  auto leido = llamar("ajustes_leer").esperar();
  EXPECT_TRUE(leido.ok);
  EXPECT_EQ(leido.valor, r.valor);
  EXPECT_NE(leido.hilo, std::this_thread::get_id());
  EXPECT_TRUE(fs::exists(app_->ruta_ajustes));
}

// A disk that takes its time to flush ajustes.json: the save waits for it on the blocking
// pool with the settings lock released, so reading the settings answers meanwhile; the save
// answers once the file is down, and two saves still land in the order they were made.
Compuerta* g_disco_lento = nullptr;
// Counts the flushes that have begun. It is atomic because the hook runs on a pool thread while
// the test polls the count from its own.
std::atomic<int> g_sincronizando{0};
// The hook receives only the path, so it reaches the gate through the global pointer, which must
// be set before the hook is installed.
void disco_lento(const fs::path&) {
  ++g_sincronizando;
  g_disco_lento->esperar();
}

TEST_F(Despacho, UnDiscoLentoNoDetieneLaLecturaDeLosAjustes) {
  app_->ruta_ajustes = t_ / "config" / "ajustes.json";
  // Taken before either save, so the later read can be compared with the settings that were in use
  // then.
  const double antes = app_->ajustes.volumen;
  Compuerta disco;
  g_disco_lento = &disco;
  comun::archivo_atomico_gancho_sincronizar(disco_lento);
  // Both saves are sent before the gate opens. The second one must wait for the first to finish,
  // which is why only one flush has begun when the count is checked below.
  Envio primero = llamar("ajustes_guardar", {{"ajustes", {{"volumen", 0.25}}}});
  Envio segundo = llamar("ajustes_guardar", {{"ajustes", {{"volumen", 0.75}}}});
  // Polls for up to 500 times 10 ms, about five seconds, so a save that never reaches the flush
  // fails the check below and does not hang the test.
  for (int i = 0; i < 500 && g_sincronizando == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(g_sincronizando, 1) << "the first save is flushing";

  Envio leido = llamar("ajustes_leer");
  // The wait has a limit because the gate is still shut: if the read depended on the disk, an
  // unlimited wait here would never end.
  EXPECT_EQ(leido.futuro.wait_for(10s), std::future_status::ready) << "the reading waited for the disk";
  EXPECT_FALSE(primero.respondida_ya());
  disco.abrir();
  auto r1 = primero.esperar();
  auto r2 = segundo.esperar();
  // Removed only after both saves have answered, when no flush can still be using the gate, and
  // before the gate goes out of scope.
  comun::archivo_atomico_gancho_sincronizar(nullptr);
  // The reading saw the settings in use before the save, untouched.
  EXPECT_EQ(leido.esperar().valor["volumen"], antes);
  // Each save answers with its own values, 0.25 and then 0.75. The last one made is what stays
  // both in memory and in the file.
  EXPECT_EQ(r1.valor["volumen"], 0.25);
  EXPECT_EQ(r2.valor["volumen"], 0.75);
  EXPECT_LT(r1.orden, r2.orden);
  EXPECT_EQ(comun::ajustes_clonar(*app_).volumen, 0.75);
  EXPECT_EQ(comun::ajustes_analizar(pruebas::archivo_leer(app_->ruta_ajustes))->volumen, 0.75);
}

TEST_F(Despacho, CatalogoLocalPorElDespachador) {
  // One file sits in a subfolder and one at the top, so finding two tracks shows that the scan
  // goes down into folders.
  for (const char* f : {"Rock/uno.mp3", "dos.mp3"}) {
    fs::create_directories((t_ / "musica" / f).parent_path());
    std::ofstream(t_ / "musica" / f).put('x');
  }
  app_->ajustes.carpetas = {(t_ / "musica").string()};
  const json args = {{"recargar", false}, {"onProgress", "__CHANNEL__:7"}};
  auto primera = llamar("catalogo_local", args).esperar();
  ASSERT_TRUE(primera.ok) << primera.valor;
  EXPECT_NE(primera.hilo, std::this_thread::get_id());
  ASSERT_EQ(primera.valor["pistas"].size(), 2u);
  EXPECT_EQ(primera.valor["categorias"][0]["nombre"], "musica");
  std::size_t enviados;
  {
    // Progress messages are added from a pool thread, so the list is read only under its mutex.
    std::lock_guard<std::mutex> l(m_);
    enviados = mensajes_.size();
    ASSERT_GE(enviados, 4u);
    EXPECT_EQ(mensajes_.front()["m"]["fase"], "Buscando archivos");
    EXPECT_EQ(mensajes_.back()["m"]["fase"], "Biblioteca lista");
  }
  // Cached: the same answer, no message.
  EXPECT_EQ(llamar("catalogo_local", args).esperar().valor, primera.valor);
  std::lock_guard<std::mutex> l(m_);
  EXPECT_EQ(mensajes_.size(), enviados);
}

// The channel string from the page reaches the body as a channel that can be sent on, here from
// the blocking pool.
TEST_F(Despacho, CanalEntregadoAlCuerpo) {
  despachador_->cuerpo("catalogo_local", CuerpoAsincrono([](const Argumentos& a, const shell::Llamada&) {
                         shell::Canal canal = a.canal("onProgress");
                         // The channel is captured by value because this body runs after the
                         // function that read the arguments has returned.
                         return std::variant<Contestacion, CuerpoBloqueante>(CuerpoBloqueante([canal] {
                           canal.enviar({{"fase", "uno"}});
                           canal.enviar({{"fase", "dos"}});
                           return Contestacion::ok(true);
                         }));
                       }));
  EXPECT_TRUE(llamar("catalogo_local", {{"recargar", true}, {"onProgress", "__CHANNEL__:42"}}).esperar().ok);
  std::lock_guard<std::mutex> l(m_);
  ASSERT_EQ(mensajes_.size(), 2u);
  // The ID comes from the text after the prefix, so __CHANNEL__:42 gives 42, and i numbers the
  // messages of the channel from 0, which lets the receiver put them in order.
  EXPECT_EQ(mensajes_[0], json({{"canal", 42}, {"i", 0}, {"m", {{"fase", "uno"}}}}));
  EXPECT_EQ(mensajes_[1]["i"], 1);
}

TEST_F(Despacho, AsincronosRespondenDesdeElPoolYNoFrenanLosSincronos) {
  Compuerta compuerta;
  despachador_->cuerpo("ondal_tarifas", CuerpoAsincrono([&](const Argumentos&, const shell::Llamada&) {
                         return std::variant<Contestacion, CuerpoBloqueante>(CuerpoBloqueante([&] {
                           compuerta.esperar();
                           return Contestacion::ok("tarde");
                         }));
                       }));
  // More stuck bodies than workers: the blocking pool grows instead of starving the rest.
  std::vector<Envio> lentos;
  // All six bodies stop at the same gate, and none of them can answer until it opens.
  for (int i = 0; i < 6; ++i) {
    lentos.push_back(llamar("ondal_tarifas"));
    EXPECT_TRUE(lentos.back().manejada);
  }
  despachador_->cuerpo("ondal_cola", CuerpoAsincrono([](const Argumentos&, const shell::Llamada&) {
                         return std::variant<Contestacion, CuerpoBloqueante>(
                             CuerpoBloqueante([] { return Contestacion::fallo("rápido"); }));
                       }));
  // This answer arrives while the six are still held, so it must have run on a thread that none of
  // them occupies.
  auto rapido = llamar("ondal_cola").esperar();
  EXPECT_FALSE(rapido.ok);
  EXPECT_EQ(rapido.valor, "rápido");
  EXPECT_NE(rapido.hilo, std::this_thread::get_id());

  // A synchronous command answers before the dispatcher returns, on the calling thread.
  auto cancelar = llamar("version_cancelar");
  ASSERT_TRUE(cancelar.respondida_ya());
  auto r = cancelar.esperar();
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.valor.is_null());
  EXPECT_EQ(r.hilo, std::this_thread::get_id());
  EXPECT_TRUE(upd_->cancelar.load());
  // Checked before the gate opens, to confirm that the two quick commands really answered past
  // bodies that were still stuck.
  for (auto& e : lentos) EXPECT_FALSE(e.respondida_ya());

  // This has to come before the waits below, since the held bodies cannot finish without it.
  compuerta.abrir();
  for (auto& e : lentos) {
    auto lr = e.esperar();
    EXPECT_EQ(lr.valor, "tarde");
    EXPECT_NE(lr.hilo, std::this_thread::get_id());
  }
}

// A synchronous row whose body may wait (vc_api here): the UI thread only reads its arguments;
// the calls of one command still run one at a time, in order.
TEST_F(Despacho, BloqueantesFueraDelHiloDeLaVentanaYEnOrden) {
  Compuerta compuerta;
  std::mutex m;
  // dentro is the number of bodies running now and maximo the highest it has reached. Two
  // overlapping calls would leave maximo at 2.
  int dentro = 0, maximo = 0;
  std::vector<std::string> orden;
  despachador_->cuerpo("vc_api", CuerpoSincrono([&](const Argumentos& a, const shell::Llamada&) {
                         {
                           std::lock_guard<std::mutex> l(m);
                           maximo = std::max(maximo, ++dentro);
                           orden.push_back(a.texto("ruta"));
                         }
                         // The gate is waited for outside the mutex. If the lock were held here, a
                         // second body that started too early would block before being counted,
                         // and the overlap would go unseen.
                         compuerta.esperar();
                         // The short pause keeps each body inside a little longer once the gate is
                         // open, which gives a wrongly started neighbour time to overlap.
                         std::this_thread::sleep_for(5ms);
                         std::lock_guard<std::mutex> l(m);
                         --dentro;
                         return Contestacion::ok(a.texto("ruta"));
                       }));
  std::vector<Envio> envios;
  for (const char* ruta : {"/1", "/2", "/3", "/4"}) {
    envios.push_back(llamar("vc_api", {{"metodo", "GET"}, {"ruta", ruta}}));
    EXPECT_FALSE(envios.back().respondida_ya()) << "the UI thread does not wait";
  }
  // An argument error is still answered at once, on the calling thread.
  auto mala = llamar("vc_api", {{"metodo", "GET"}, {"ruta", 5}});
  ASSERT_TRUE(mala.respondida_ya());
  EXPECT_EQ(mala.esperar().hilo, std::this_thread::get_id());
  compuerta.abrir();
  for (std::size_t i = 0; i < envios.size(); ++i) {
    auto r = envios[i].esperar();
    EXPECT_EQ(r.valor, "/" + std::to_string(i + 1));
    EXPECT_NE(r.hilo, std::this_thread::get_id());
  }
  EXPECT_EQ(maximo, 1);
  // Recorded as each body starts, so this checks the order of execution, while the loop above
  // checks that each call got its own answer.
  EXPECT_EQ(orden, (std::vector<std::string>{"/1", "/2", "/3", "/4"}));
}

TEST_F(Despacho, VcApiYDesbloquearLleganAlServidor) {
  // The test server answers by path: the unlock route returns the remaining blocked list and
  // anything else returns a small profile.
  pruebas::ServidorHttpPrueba s([](const pruebas::PeticionRecibida& q) {
    if (q.ruta == "/api/cantarel/desbloquear")
      return pruebas::ServidorHttpPrueba::respuesta(200, R"({"bloqueadas":[{"title":"Tema","id":5}]})");
    return pruebas::ServidorHttpPrueba::respuesta(200, R"({"handle":"bar"})");
  });
  // With no account set, the command refuses by itself.
  EXPECT_EQ(error_de("vc_api", {{"metodo", "GET"}, {"ruta", "/perfil"}}),
            "Primero conecta tu cuenta del servidor en Ajustes.");
  app_->ajustes.servidor = s.base();
  app_->ajustes.token = "tk";
  // %2e%2e is an encoded double dot. The route is refused even though the dots are not written
  // plainly.
  EXPECT_EQ(error_de("vc_api", {{"metodo", "GET"}, {"ruta", "/a%2e%2e/b"}}), "Ruta de videollamada no válida.");
  EXPECT_EQ(llamar("vc_api", {{"metodo", "GET"}, {"ruta", "/perfil"}}).esperar().valor, json({{"handle", "bar"}}));
  auto r = llamar("ondal_desbloquear", {{"id", 5}}).esperar();
  ASSERT_TRUE(r.ok) << r.valor;
  // The command returns the list alone, without the object around it. Members come out sorted by
  // key, so id precedes title although the server sent them the other way round.
  EXPECT_EQ(r.valor.dump(), R"([{"id":5,"title":"Tema"}])");
  auto q = s.recibidas();
  // Four calls were made but only two requests arrived, which shows that both refusals happened
  // before anything was sent. The GET carries the token in its query and the unlock carries it in
  // its body.
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].ruta, "/api/cantarel/vc/perfil?token=tk");
  EXPECT_EQ(q[1].cuerpo, R"({"id":5,"token":"tk"})");
}

// The page acts on a failure by its code, never by its words: the code crosses beside the text
// from a command whose row names it, and from no other.
TEST_F(Despacho, ElCodigoDeUnFalloLlegaDelComandoQueLoNombra) {
  pruebas::CuentaFalsa falsa;
  app_->ajustes.servidor = falsa.base();
  app_->ajustes.token = "token-bar";
  // A track the server no longer has.
  falsa.control("POST", "/reglas", {{"ruta", "/player/media"}, {"estado", 404}});
  auto r = llamar("stream_remoto", {{"ruta", "/player/media?f=ida.mp3"}}).esperar();
  EXPECT_FALSE(r.ok);
  // A failure that keeps a code is an object with error and codigo. Without a code it would be the
  // plain sentence.
  EXPECT_EQ(r.valor, json({{"error", ondal::kTextoMedioRetirado}, {"codigo", ondal::kCodigoMedioRetirado}}));
  // The bridge puts ok beside those members in one flat object and does not nest the failure under
  // error.
  EXPECT_EQ(json::parse(shell::puente_sobre_rechazo(r.valor)),
            json({{"ok", false}, {"error", ondal::kTextoMedioRetirado}, {"codigo", ondal::kCodigoMedioRetirado}}));

  // Builds a body that always fails with the given code and verdict flag. The failure is copied
  // into the body, which outlives this call.
  const auto con_codigo = [](std::string codigo, bool sin_veredicto) {
    comun::Fallo f{"No se pudo."};
    f.codigo = std::move(codigo);
    f.sin_veredicto = sin_veredicto;
    return CuerpoAsincrono([f](const Argumentos&, const shell::Llamada&) -> PasoAsincrono {
      return Contestacion::fallo(f);
    });
  };
  // The row filters codigo only. A code that belongs to another row is dropped and the failure
  // shrinks to its sentence, while sinVeredicto crosses from any row, so ondal_tarifas answers
  // with that flag and no code.
  struct Caso {
    const char* que;
    const char* comando;
    std::string codigo;
    bool sin_veredicto;
    json respuesta;
  } casos[] = {
      {"un código de su fila", "stream_remoto", ondal::kCodigoMedioRetirado, false,
       {{"error", "No se pudo."}, {"codigo", ondal::kCodigoMedioRetirado}}},
      {"con el servidor sin veredicto", "stream_remoto", ondal::kCodigoMedioRetirado, true,
       {{"error", "No se pudo."}, {"codigo", ondal::kCodigoMedioRetirado}, {"sinVeredicto", true}}},
      {"un código de otra fila", "stream_remoto", kCodigoColaGrande, false, "No se pudo."},
      {"de una fila que no nombra ninguno", "ondal_tarifas", ondal::kCodigoMedioRetirado, false, "No se pudo."},
      {"sin veredicto, de una fila que no lo nombra", "ondal_tarifas", ondal::kCodigoMedioRetirado, true,
       {{"error", "No se pudo."}, {"sinVeredicto", true}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    // The body changes but the row's list of codes does not, so each case tests that list.
    despachador_->cuerpo(c.comando, con_codigo(c.codigo, c.sin_veredicto));
    auto respuesta = llamar(c.comando, {{"ruta", "/player/media?f=1"}}).esperar();
    EXPECT_FALSE(respuesta.ok);
    EXPECT_EQ(respuesta.valor, c.respuesta);
  }
}

// The account-server client's codes reach the page from any command with no row naming them,
// and a command's own codes from its row, from the real client and the real commands.
TEST_F(Despacho, LosCodigosDelClienteLleganDeCualquierComando) {
  pruebas::CuentaFalsa falsa;
  app_->ajustes.token = "token-bar";
  // A port with no listener makes the connection fail at once, which yields the client's own code
  // and not a server reply.
  app_->ajustes.servidor = "http://127.0.0.1:" + std::to_string(pruebas::puerto_cerrado());
  auto r = llamar("ondal_tarifas", json::object()).esperar();
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.valor.value("codigo", ""), ondal::kCodigoSinConexion) << r.valor;
  // A prefix test: rfind from position 0 gives 0 only when the text starts with the constant, so
  // further detail may follow it.
  EXPECT_EQ(r.valor.value("error", "").rfind(ondal::kTextoSinConexion, 0), 0u) << r.valor;

  app_->ajustes.servidor = falsa.base();
  // The reply has no body to take a sentence from, so the text is built from the status number.
  falsa.control("POST", "/reglas", {{"ruta", "/api/cantarel/tarifas"}, {"estado", 500}, {"cuerpo", ""}});
  EXPECT_EQ(llamar("ondal_tarifas", json::object()).esperar().valor,
            json({{"error", "El servidor respondió 500."}, {"codigo", ondal::kCodigoRespuestaInesperada}}));
  falsa.control("POST", "/reglas",
                {{"ruta", "/api/cantarel/entrada"}, {"estado", 409}, {"cuerpo", R"({"error":"Monedas deshabilitadas."})"}});
  // Here the server did send a sentence. It is kept as it came, and the command adds its own code
  // beside it.
  EXPECT_EQ(llamar("ondal_moneda_teclado", {{"canal", 1}, {"solicitud", "propia"}}).esperar().valor,
            json({{"error", "Monedas deshabilitadas."}, {"codigo", kCodigoMonedaRechazada}}));

  // With an empty role, the refusal and its code come from the download command itself.
  app_->ajustes.rol = "";
  EXPECT_EQ(llamar("descargar_pista", {{"ruta", "/player/media?f=1"}, {"titulo", "t"}, {"artista", "a"}, {"genero", ""}})
                .esperar()
                .valor,
            json({{"error", kTextoRolDescarga}, {"codigo", kCodigoRolDescarga}}));
}

TEST_F(Despacho, CuerpoCanceladoAlApagar) {
  // One blocking thread only, so the second body waits in the queue when the runtime stops.
  Tareas estrecho(Tareas::Opciones{1, 1, 2000ms});
  // A second dispatcher over the same providers but with its own runtime, so stopping that runtime
  // leaves the fixture's dispatcher running.
  Despachador d(OpcionesDespacho{prov_, &estrecho});
  Compuerta compuerta;
  // Fulfilled from inside the first body, which proves that the only blocking thread is taken.
  std::promise<void> empezo;
  d.cuerpo("ondal_tarifas", CuerpoAsincrono([&](const Argumentos&, const shell::Llamada&) {
             return std::variant<Contestacion, CuerpoBloqueante>(CuerpoBloqueante([&] {
               empezo.set_value();
               compuerta.esperar();
               return Contestacion::ok(1);
             }));
           }));
  d.cuerpo("version_descargar", CuerpoAsincrono([](const Argumentos& a, const shell::Llamada&) {
             // The flag is taken in the asynchronous step, before the blocking body is queued. If
             // that body is dropped it cannot release the flag, so the cancellation path has to.
             a.actualizador()->descargando = true;
             return std::variant<Contestacion, CuerpoBloqueante>(CuerpoBloqueante([] { return Contestacion::ok(nullptr); }));
           }));
  d.cuerpo("ondal_cola", CuerpoAsincrono([](const Argumentos&, const shell::Llamada&) {
             return std::variant<Contestacion, CuerpoBloqueante>(CuerpoBloqueante([] { return Contestacion::ok(2); }));
           }));

  // Builds the call by hand because it must go to the local dispatcher. The answer holds its own
  // reference to the promise, so it can arrive after this function returns.
  auto hacer = [&](const std::string& comando, json args) {
    Envio e;
    auto promesa = e.promesa;
    shell::Llamada l;
    l.comando = comando;
    l.args = std::move(args);
    l.ventana = "main";
    l.respuesta = shell::Respuesta([promesa](bool ok, json v) { promesa->set_value({ok, std::move(v), {}}); });
    d.despachar(std::move(l));
    return e;
  };
  auto primero = hacer("ondal_tarifas", json::object());
  // Without this wait, one of the next two bodies could take the single thread first and run
  // instead of being cancelled.
  empezo.get_future().wait();
  auto descarga = hacer("version_descargar", {{"onProgress", "__CHANNEL__:1"}});
  auto cola = hacer("ondal_cola", json::object());
  // Both tasks have handed their bodies over once the workers are idle; then stop.
  std::thread apagado([&] { estrecho.apagar(); });
  // Both answers are collected while the first body is still held at the gate, so they can only
  // come from the cancellation and not from the queued bodies running.
  auto rd = descarga.esperar();
  auto rc = cola.esperar();
  compuerta.abrir();
  apagado.join();
  // The download has its own sentence for a dropped body and must also release its flag. Other
  // commands get the general text, whose task number varies and is matched by pattern.
  EXPECT_EQ(rd.valor, "La descarga no pudo completarse");
  EXPECT_FALSE(upd_->descargando.load());
  EXPECT_FALSE(rc.ok);
  EXPECT_TRUE(std::regex_match(rc.valor.get<std::string>(), std::regex("task [0-9]+ was cancelled"))) << rc.valor;
  // A body that had already started is not cut off: it finishes once the gate opens and its answer
  // is delivered.
  EXPECT_EQ(primero.esperar().valor, 1);
}

TEST_F(Despacho, ComandosInternos) {
  const std::string base = "http://127.0.0.1:4321/0123456789abcdef01234567";
  // The path is always joined to the base with one slash, so an empty path gives the base and a
  // slash, and a path that starts with a slash gives two.
  EXPECT_EQ(llamar("url_local", {{"ruta", ""}}).esperar().valor, base + "/");
  EXPECT_EQ(llamar("url_local", {{"ruta", "/m/a b.mp3"}}).esperar().valor, base + "//m/a%20b.mp3");
  // Letters, digits, slashes and the marks ~ _ - . stay as they are, and everything else here is
  // encoded byte by byte: ñ is two bytes in UTF-8 and becomes %C3%B1.
  EXPECT_EQ(llamar("url_local", {{"ruta", "ñ/x~y_z-1.2?#%"}}).esperar().valor, base + "/%C3%B1/x~y_z-1.2%3F%23%25");

  // Its members in the record's order, not sorted.
  EXPECT_EQ(llamar("portadas_estado").esperar().texto, R"({"imagenes":0,"bytes":0,"esperaSegundos":0})");
  fs::path p = t_ / "portadas-online";
  pruebas::archivo_escribir(p / "a.jpg", "123");
  pruebas::archivo_escribir(p / "b.png", "12");
  pruebas::archivo_escribir(p / "c.webp", "1");
  // The upper-case extension and the bare .jpg below are not counted as images, but their 4 and 1
  // bytes still go into the total.
  pruebas::archivo_escribir(p / "x.JPG", "1234");
  pruebas::archivo_escribir(p / ".jpg", "1");
  pruebas::archivo_escribir(p / "registro.json", "12345");
  // The scan does not enter subfolders: this file adds nothing, and only the size of the folder
  // entry itself is counted.
  pruebas::archivo_escribir(p / "sub" / "d.jpg", "no cuenta");
  // A link is counted as an entry of its own, by its name and its own size, and is not followed to
  // the file it points to.
  fs::create_symlink("/etc/passwd", p / "enlace.png");
  // The sizes of a folder and a link depend on the file system, so they are measured here and not
  // written as numbers.
  struct stat sub{}, enlace{};
  ::lstat((p / "sub").c_str(), &sub);
  ::lstat((p / "enlace.png").c_str(), &enlace);
  // A made-up 429 reply is registered directly, so the 90 seconds of its Retry-After header become
  // the reported wait without any request.
  comun::RespuestaHttp pausa;
  pausa.estado = 429;
  pausa.cabeceras = {{"Retry-After", "90"}};
  portadas_->pausa_registrar("https://musicbrainz.org/ws/2/", pausa);
  auto r = llamar("portadas_estado").esperar().valor;
  EXPECT_EQ(r["imagenes"], 4);  // a, b, c and the link itself
  // The six plain files add up to 16 bytes, and the folder and the link add their own sizes.
  EXPECT_EQ(r["bytes"], 3 + 2 + 1 + 4 + 1 + 5 + sub.st_size + enlace.st_size);
  EXPECT_EQ(r["esperaSegundos"], 90);
}

}  // namespace
}  // namespace rk::app
