/*
 * Checks the program's start against a temporary home: resolving directories, preparing the audio
 * folder, reading or creating the machine's identity, loading settings, clearing leftovers and
 * setting damaged files aside. Most tests lay files on disk, run inicio_ejecutar and compare the
 * returned Preparacion with what the disk then holds. Starts within one test share the same
 * folders, so a later one finds what an earlier one wrote, and several tests depend on that order.
 * The final tests take the directory rules and the private cache folder on their own, then in a
 * start without a home.
 */
#include "app/inicio.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "comun/archivo_apartar.h"
#include "ondal/pedidos_entregados.h"
#include "stream/descargas.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"
#include "support/otro_usuario.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using pruebas::archivo_escribir;
using pruebas::archivo_leer;
using pruebas::CarpetaTemporal;

// regex_match has to cover the whole string, so 63 or 65 digits fail, and so do capitals.
bool hex64(const std::string& s) { return std::regex_match(s, std::regex("[0-9a-f]{64}")); }

// The file's inode, 0 when it is not there: the same file, not one written over it.
ino_t nodo(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// lstat looks at the entry itself, so a link is never taken for the folder it leads to. The mask
// keeps the set-id and sticky bits too, so equality with 0700 rules them out. A missing entry
// gives 0.
mode_t modo(const fs::path& p) {
  struct stat st{};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// One machine: a temporary HOME, its machine id and host name; each start reads and writes there.
class Arranque : public ::testing::Test {
 protected:
  // The XDG variables are left unset, so both directories fall under the home. The name is read
  // through this, so a test may change nombre_ before a start and the start sees it.
  OpcionesInicio opciones() const {
    OpcionesInicio o;
    o.entorno.home = (t_ / "home").string();
    o.entorno.tmpdir = (t_ / "tmp").string();
    o.identidad.machine_id = t_ / "machine-id";
    o.identidad.nombre_equipo = [this] { return nombre_; };
    return o;
  }
  // Each call is a new start over the same disk: nothing passes from one to the next except
  // through the files.
  Preparacion arrancar() const { return inicio_ejecutar(opciones()); }
  fs::path config() const { return t_ / "home" / ".config" / kIdentificadorApp; }
  fs::path cache() const { return t_ / "home" / ".cache" / kIdentificadorApp; }
  // Reads the saved file with the program's own parser, so a test can compare what was written
  // with what the start returned.
  std::optional<equipo::Disco> equipo_en_disco() const {
    return equipo::disco_leer(archivo_leer(config() / "equipo.json"));
  }

  void SetUp() override {
    // The line break matters: the expected id is worked out from the text without it, so the start
    // has to trim what it reads. The home is not created here, which leaves that to the start.
    archivo_escribir(t_ / "machine-id", "5f0c0ffee\n");
    fs::create_directories(t_ / "tmp");
  }

  CarpetaTemporal t_{"rk-arranque"};
  std::optional<std::string> nombre_ = "barra";
};

TEST_F(Arranque, PrimerArranqueSinArchivos) {
  auto p = arrancar();
  EXPECT_EQ(p.directorios.config, config());
  EXPECT_EQ(p.directorios.cache, cache());
  ASSERT_TRUE(p.carpeta_audio);
  EXPECT_EQ(*p.carpeta_audio, cache() / "audio");
  EXPECT_TRUE(fs::is_directory(cache() / "audio"));

  auto d = equipo_en_disco();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->id, equipo::id_desde_maquina("5f0c0ffee"));
  EXPECT_EQ(d->tipo_id, "hardware");
  EXPECT_TRUE(hex64(d->instalacion));
  EXPECT_EQ(d->nombre, "barra");
  EXPECT_EQ(d->so, "linux");
  // Six texts joined and compared once: the sum is empty only if each of them is.
  EXPECT_EQ(d->servidor + d->cuenta + d->sesion + d->clave + d->motivo + d->version_so, "");
  EXPECT_FALSE(d->baneado);
  EXPECT_TRUE(d->estado.is_null());
  // The file can hold the session and the key, so nobody but its owner may read it.
  EXPECT_EQ(modo(config() / "equipo.json"), 0600u);
  EXPECT_EQ(p.equipo->disco, *d);
  EXPECT_EQ(p.equipo->ruta, config() / "equipo.json");

  // Missing settings are not written out: the defaults live in memory and only the path is
  // remembered.
  EXPECT_FALSE(fs::exists(config() / "ajustes.json"));
  EXPECT_EQ(p.app->ruta_ajustes, config() / "ajustes.json");
  EXPECT_EQ(p.app->carpeta_cache, cache());
  EXPECT_EQ(p.app->ajustes, comun::ajustes_predeterminados());
  EXPECT_FALSE(p.app->catalogo);
  EXPECT_FALSE(p.actualizador->comprobada || p.actualizador->descargada || p.actualizador->descargando ||
               p.actualizador->cancelar);
}

TEST_F(Arranque, IdEstableEntreArranquesEInstalacionNuevaSiSePierde) {
  auto primero = arrancar().equipo->disco;
  auto segundo = arrancar().equipo->disco;
  // The whole record is equal, the random instalacion included, because the second start reads it
  // back instead of drawing another.
  EXPECT_EQ(primero, segundo);

  // Without the file the id can be worked out again from the machine id, but instalacion cannot,
  // so a new one marks the loss.
  fs::remove(config() / "equipo.json");
  auto tercero = arrancar().equipo->disco;
  EXPECT_EQ(tercero.id, primero.id);
  EXPECT_NE(tercero.instalacion, primero.instalacion);
}

TEST_F(Arranque, SinMachineIdElIdEsAleatorioYSeConserva) {
  // A machine id of blanks counts as none, so the id is random and tipo_id says "instalacion".
  // From then on the saved file is its only source, which the last check relies on.
  archivo_escribir(t_ / "machine-id", " \n");
  auto primero = arrancar().equipo->disco;
  EXPECT_EQ(primero.tipo_id, "instalacion");
  EXPECT_TRUE(hex64(primero.id));
  EXPECT_NE(primero.id, primero.instalacion);
  EXPECT_EQ(arrancar().equipo->disco.id, primero.id);
}

TEST_F(Arranque, EquipoSoloConId) {
  // Only the gaps are filled: the given id stays, instalacion and nombre are added, and the result
  // is saved. tipo_id stays empty, since nothing tells where this id came from.
  archivo_escribir(config() / "equipo.json", R"({"id":"propio"})");
  auto d = arrancar().equipo->disco;
  EXPECT_EQ(d.id, "propio");
  EXPECT_EQ(d.tipo_id, "");
  EXPECT_TRUE(hex64(d.instalacion));
  EXPECT_EQ(d.nombre, "barra");
  EXPECT_EQ(*equipo_en_disco(), d);
}

TEST_F(Arranque, EquipoConservaBloqueoYDescartaClavesAjenas) {
  archivo_escribir(config() / "equipo.json",
                R"({"id":"i","instalacion":"n","nombre":" ","so":"windows","baneado":true,"motivo":"deuda",)"
                R"("sesion":"s","clave":"k","extra":{"a":1},"estado":{"comando":"pausa"}})");
  // A name of one space is still a name, so the host name must not replace it.
  nombre_ = "no-se-usa";
  auto d = arrancar().equipo->disco;
  EXPECT_EQ(d.nombre, " ");
  // The system is set from the running one at each start, whatever the file said.
  EXPECT_EQ(d.so, "linux");
  EXPECT_TRUE(d.baneado);
  EXPECT_EQ(d.motivo, "deuda");
  EXPECT_EQ(d.sesion, "s");
  EXPECT_EQ(d.estado, nlohmann::json::parse(R"({"comando":"pausa"})"));
  std::string texto = archivo_leer(config() / "equipo.json");
  // The file is rewritten from the known fields, so a key the program does not know disappears.
  EXPECT_EQ(texto.find("extra"), std::string::npos);
  EXPECT_EQ(*equipo_en_disco(), d);
}

TEST_F(Arranque, EquipoInvalidoSeReemplaza) {
  // A wrong type, a null, a repeated key, text after the object or no text at all spoils the whole
  // file. The id "i" is legible in most of these, yet it is not rescued: the identity is made
  // afresh.
  const char* casos[] = {R"({"id":"i","baneado":null})", R"({"id":"i","sesion":null})", R"({"id":"i","nombre":3})",
                         R"({"id":"i","id":"i"})",       R"({"id":"i"} x)",            ""};
  for (const char* c : casos) {
    archivo_escribir(config() / "equipo.json", c);
    auto d = arrancar().equipo->disco;
    EXPECT_EQ(d.id, equipo::id_desde_maquina("5f0c0ffee")) << c;
    EXPECT_EQ(d.tipo_id, "hardware") << c;
    EXPECT_TRUE(hex64(d.instalacion)) << c;
    EXPECT_EQ(*equipo_en_disco(), d) << c;
  }
}

TEST_F(Arranque, BarridoDePartes) {
  fs::path audio = cache() / "audio";
  for (const char* n : {"a.part", "b.audio", ".part", "c.PART", "d.part.tmp", "f.parts"}) archivo_escribir(audio / n, "x");
  fs::create_directories(audio / "e.part");
  archivo_escribir(audio / "sub" / "g.part", "x");  // no descent into folders
  arrancar();
  std::set<std::string> quedan;
  for (const auto& e : fs::directory_iterator(audio)) quedan.insert(e.path().filename().string());
  // Only a.part is gone. The sweep takes plain files directly in the folder whose extension is
  // exactly .part; the bare name .part has no extension, c.PART differs in case, and e.part is a
  // folder.
  EXPECT_EQ(quedan, (std::set<std::string>{"b.audio", ".part", "c.PART", "d.part.tmp", "f.parts", "e.part", "sub"}));
  EXPECT_TRUE(fs::exists(audio / "sub" / "g.part"));
}

// A kill during a settings save (or any whole-file write) leaves its temporary file; the
// next start removes them, and only them.
TEST_F(Arranque, RestosDeEscriturasSeBorranAlArrancar) {
  // Each name is a dot, the final file name, a dot, sixteen hex digits and .tmp. They are spread
  // over the folders that receive whole-file writes, so the cleaning must visit them all.
  const fs::path restos[] = {
      config() / ".ajustes.json.0123456789abcdef.tmp",
      config() / ".equipo.json.fedcba9876543210.tmp",
      config() / "publicidad" / ".anuncio.png.00112233445566ff.tmp",
      config() / "fondos" / ".fondo.jpg.0123456789abcdef.tmp",
      cache() / ".catalogo-34c1ac8871f95bf3.json.0123456789abcdef.tmp",
      cache() / "caratulas" / ".c.jpg.0123456789abcdef.tmp",
      cache() / "portadas-online" / ".0123456789abcdef.jpg.0123456789abcdef.tmp",
      cache() / "audio" / ".abc.tipo.0123456789abcdef.tmp",
  };
  for (const auto& r : restos) archivo_escribir(r, "a medias");
  // notas.tmp is the telling one: it ends like a leftover but lacks the leading dot and the
  // digits, so it is the user's and stays.
  const fs::path propios[] = {config() / "publicidad" / "anuncio.png", config() / "notas.tmp",
                              cache() / "catalogo-34c1ac8871f95bf3.json"};
  for (const auto& p : propios) archivo_escribir(p, "mío");
  arrancar();
  for (const auto& r : restos) EXPECT_FALSE(fs::exists(r)) << r;
  for (const auto& p : propios) EXPECT_EQ(archivo_leer(p), "mío") << p;
}

TEST_F(Arranque, ArchivoAudioEstorbaSinDetenerElResto) {
  // A plain file holds the name of the audio folder. It is not removed to make room: the start
  // reports no audio folder and carries on with the rest.
  archivo_escribir(cache() / "audio", "no soy carpeta");
  auto p = arrancar();
  EXPECT_FALSE(p.carpeta_audio);
  EXPECT_EQ(archivo_leer(cache() / "audio"), "no soy carpeta");
  EXPECT_TRUE(equipo_en_disco());
  ASSERT_TRUE(p.app);
}

// The copies kept aside in the configuration folder, by the file they came from.
std::vector<fs::path> apartados_de(const fs::path& config, const std::string& archivo) {
  std::vector<fs::path> v;
  // Searching backwards from position 0 can match only at the start of the name, so this is a
  // prefix test and the original file itself is not counted.
  for (const auto& e : fs::directory_iterator(config))
    if (e.path().filename().string().rfind(archivo + ".danado-", 0) == 0) v.push_back(e.path());
  return v;
}

// A file the step cannot use is kept aside with its bytes before anything can write over
// it, and the page learns where; the built-in settings are used meanwhile.
TEST_F(Arranque, AjustesInutilizablesSeApartanConSusBytes) {
  struct Caso {
    const char* nombre;
    std::string contenido;
  } casos[] = {{"no_json", "ajustes"},
               {"texto_tras_objeto", "{} x"},
               {"utf8_invalido", "{\"a\":\"\xFF\"}"},
               {"cortado", "{\"servidor\": \"https://mi.servidor\", \"token\": \"t0k3n\", \"volumen\": 0."},
               {"vacio", ""}};
  for (const auto& c : casos) {
    archivo_escribir(config() / "ajustes.json", c.contenido);
    auto p = arrancar();
    EXPECT_EQ(p.app->ajustes, comun::ajustes_predeterminados()) << c.nombre;
    EXPECT_FALSE(fs::exists(config() / "ajustes.json")) << c.nombre;
    // One entry, not one more per round: the list tells what this start moved, not what earlier
    // ones did.
    ASSERT_EQ(p.app->apartados.size(), 1u) << c.nombre;
    EXPECT_EQ(p.app->apartados[0].archivo, "ajustes.json");
    // Read straight after its own start, because later rounds may drop the oldest copies to keep
    // within the limit.
    EXPECT_EQ(archivo_leer(p.app->apartados[0].copia), c.contenido) << c.nombre;
    EXPECT_EQ(p.app->apartados[0].copia.parent_path(), config());
    // The name carries date and time to the second. These starts follow each other quickly, so a
    // further number is allowed after the time.
    EXPECT_TRUE(std::regex_match(p.app->apartados[0].copia.filename().string(),
                                 std::regex(R"(ajustes\.json\.danado-\d{4}-\d\d-\d\d-\d{6}(-\d+)?)")));
  }
  // Five starts: each copy held its own bytes when it was made; the newest few stay.
  EXPECT_EQ(apartados_de(config(), "ajustes.json").size(), static_cast<std::size_t>(comun::kCopiasApartadas));

  // No file, or a folder in its place (not a file of ours): nothing moved, nothing to tell.
  fs::create_directories(config() / "ajustes.json");
  auto p = arrancar();
  EXPECT_EQ(p.app->ajustes, comun::ajustes_predeterminados());
  EXPECT_TRUE(fs::is_directory(config() / "ajustes.json"));
  // fs::remove takes an empty folder but fails on one with content, so this also confirms that the
  // start put nothing inside.
  fs::remove(config() / "ajustes.json");
  EXPECT_TRUE(arrancar().app->apartados.empty());
}

TEST_F(Arranque, EquipoDanadoSeApartaAntesDeEscribirUnoNuevo) {
  // The last value is cut to "nul", so the text does not parse although the session and key before
  // it are legible. Once the new identity is written they exist only in the copy.
  const std::string danado = R"({"id":"i","sesion":"sesion-del-servidor","clave":"k","baneado":nul)";
  archivo_escribir(config() / "equipo.json", danado);
  archivo_escribir(config() / "ajustes.json", "{}");
  auto p = arrancar();
  ASSERT_EQ(p.app->apartados.size(), 1u);
  EXPECT_EQ(p.app->apartados[0].archivo, "equipo.json");
  EXPECT_EQ(archivo_leer(p.app->apartados[0].copia), danado);
  // The fresh identity is written as before.
  EXPECT_EQ(equipo_en_disco()->id, equipo::id_desde_maquina("5f0c0ffee"));
  // A readable file is never moved.
  EXPECT_TRUE(arrancar().app->apartados.empty());
  // Still the one copy from the first start: the second read the new file and left it in place.
  EXPECT_EQ(apartados_de(config(), "equipo.json").size(), 1u);
}

TEST_F(Arranque, ListaDeDescargasDanadaSeAparta) {
  // Its records are the only names of the pinned files beside it: kept, and told.
  archivo_escribir(config() / "ajustes.json", "{}");
  archivo_escribir(cache() / "audio" / "descargas.json", "[{\"ruta\":");
  auto p = arrancar();
  ASSERT_EQ(p.app->apartados.size(), 1u);
  EXPECT_EQ(p.app->apartados[0].archivo, "descargas.json");
  EXPECT_EQ(p.app->apartados[0].copia.parent_path(), cache() / "audio");
  EXPECT_EQ(archivo_leer(p.app->apartados[0].copia), "[{\"ruta\":");
  EXPECT_FALSE(fs::exists(cache() / "audio" / "descargas.json"));
  // An empty list is a valid one, so it must not be mistaken for damage.
  archivo_escribir(cache() / "audio" / "descargas.json", "[]");
  EXPECT_TRUE(arrancar().app->apartados.empty());
}

TEST_F(Arranque, ListaDePedidosDanadaSeApartaYSeDice) {
  // Read before the list of damaged files is fixed: the first screen tells it too.
  archivo_escribir(config() / "ajustes.json", "{}");
  archivo_escribir(config() / "pedidos.json", "[{\"id\":3,");
  auto p = arrancar();
  ASSERT_EQ(p.app->apartados.size(), 1u);
  EXPECT_EQ(p.app->apartados[0].archivo, "pedidos.json");
  EXPECT_EQ(archivo_leer(p.app->apartados[0].copia), "[{\"id\":3,");
  EXPECT_FALSE(fs::exists(config() / "pedidos.json"));
  archivo_escribir(config() / "pedidos.json", "[]");
  EXPECT_TRUE(arrancar().app->apartados.empty());

  // A pipe in its place is no list either: kept aside and told the same way; the new list saves.
  fs::remove(config() / "pedidos.json");
  // With no writer a blocking read of this pipe would never end, so the start has to notice the
  // kind of file before reading. The copy is still a pipe, which shows it was renamed and not read
  // and rewritten.
  ASSERT_EQ(::mkfifo((config() / "pedidos.json").c_str(), 0600), 0);
  p = arrancar();
  ASSERT_EQ(p.app->apartados.size(), 1u);
  EXPECT_EQ(p.app->apartados[0].archivo, "pedidos.json");
  EXPECT_TRUE(fs::is_fifo(p.app->apartados[0].copia));
  // Moving the pipe away freed the name, so noting an order now saves a regular file and leaves no
  // failed save to report.
  p.app->pedidos.anotar("https://ondal.example", 3, "sonando");
  EXPECT_FALSE(p.app->pedidos.sin_guardar_tomar());
  EXPECT_TRUE(fs::is_regular_file(config() / "pedidos.json"));

  // A folder in its place stays; that the list cannot be saved is told the same way, once.
  fs::remove(config() / "pedidos.json");
  fs::create_directories(config() / "pedidos.json");
  p = arrancar();
  ASSERT_EQ(p.app->apartados.size(), 1u);
  EXPECT_EQ(p.app->apartados[0].archivo, "pedidos.json");
  // An empty copy path with an error text means that nothing was moved and why.
  EXPECT_TRUE(p.app->apartados[0].copia.empty());
  EXPECT_FALSE(p.app->apartados[0].error.empty());
  // The failure already stands in apartados, so the list must not raise it a second time.
  EXPECT_FALSE(p.app->pedidos.sin_guardar_tomar());
  EXPECT_TRUE(fs::is_directory(config() / "pedidos.json"));
}

TEST_F(Arranque, AjustesLeidosSeUsanSinReescribirNiApartar) {
  struct Caso {
    const char* nombre;
    std::string contenido;
  } casos[] = {{"objeto_vacio", "{}"}, {"con_valores", "{\"volumen\": 0.25, \"skin\": \"brindex\"}\n"}};
  for (const auto& c : casos) {
    archivo_escribir(config() / "ajustes.json", c.contenido);
    auto p = arrancar();
    EXPECT_EQ(p.app->ajustes, *comun::ajustes_analizar(c.contenido)) << c.nombre;
    // Compared byte for byte, final line break included: parsing and saving again could keep the
    // values and still change the text.
    EXPECT_EQ(archivo_leer(config() / "ajustes.json"), c.contenido) << c.nombre;
    EXPECT_TRUE(p.app->apartados.empty()) << c.nombre;
  }
}

// A file the start reads that this user may not read (another user's on a shared home, closed
// to others) is not a damaged one: it is neither moved aside nor written over, even where the
// folder would let this user do either, and the program's check before its start names it.
TEST_F(Arranque, UnArchivoQueNoSePuedeLeerPorPermisoNoEstaDanado) {
  // Only root can take another user's identity, and the refusals have to be seen from that other
  // user, since root itself may read files closed to others.
  if (!pruebas::puede_ser_otro_usuario()) GTEST_SKIP() << "hace falta root para ser otro usuario";
  struct Caso {
    fs::path ruta;
    std::string contenido;
  } casos[] = {
      {config() / "ajustes.json", "{\"volumen\": 0.25}"},
      {config() / "equipo.json", "{\"id\":\"i\",\"sesion\":\"sesion-del-servidor\",\"clave\":\"k\"}"},
      {config() / kArchivoMonedas, "[]"},
      {config() / ondal::kArchivoPedidos, "[]"},
      {config() / kArchivoSesion, "{}"},
      {config() / kArchivoCola, "[]"},
      {cache() / "audio" / stream::kArchivoDescargas, "[]"},
  };
  std::vector<fs::path> de_ajustes;
  std::map<fs::path, ino_t> nodos;
  for (const auto& c : casos) {
    archivo_escribir(c.ruta, c.contenido);
    ASSERT_EQ(::chmod(c.ruta.c_str(), 0600), 0);
    // Taken before the start, because a file replaced by an equal one would pass the content check
    // but not this one.
    nodos[c.ruta] = nodo(c.ruta);
    // inicio_archivos_vedados is given the configuration folder alone, so the downloads list,
    // which lies in the cache, is not expected in its answer.
    if (c.ruta.parent_path() == config()) de_ajustes.push_back(c.ruta);
  }
  // Every folder on the way open to anyone, the files' own folders writable by anyone.
  for (const fs::path& d : {t_.ruta(), t_ / "home", t_ / "home" / ".config", t_ / "home" / ".cache", cache()})
    fs::permissions(d, fs::perms(0755));
  // Renaming or deleting a file depends on the folder's permissions, not the file's. With this
  // mode the system would allow it, so the files stay only if the start holds back.
  fs::permissions(config(), fs::perms(0777));
  fs::permissions(cache() / "audio", fs::perms(0777));

  // The body reports by number: 1 if the list of forbidden files differs, 2 if the start set
  // something aside, 0 if both are right.
  const int estado = pruebas::como_otro_usuario([&] {
    auto vedados = inicio_archivos_vedados(config());
    // Both lists are sorted, so the comparison does not depend on the order in which the files are
    // named.
    std::sort(vedados.begin(), vedados.end());
    std::sort(de_ajustes.begin(), de_ajustes.end());
    if (vedados != de_ajustes) return 1;
    auto o = opciones();
    // A start after a fall reads the session too.
    o.vuelta = comun::Vuelta{SIGSEGV, 1, std::chrono::steady_clock::now()};
    auto p = inicio_ejecutar(o);
    return p.app->apartados.empty() ? 0 : 2;
  });
  EXPECT_EQ(estado, 0);
  for (const auto& c : casos) {
    EXPECT_EQ(nodo(c.ruta), nodos[c.ruta]) << c.ruta;
    EXPECT_EQ(archivo_leer(c.ruta), c.contenido) << c.ruta;
    EXPECT_TRUE(apartados_de(c.ruta.parent_path(), c.ruta.filename().string()).empty()) << c.ruta;
  }
}

TEST_F(Arranque, ConfiguracionImposibleTrabajaEnMemoria) {
  // A folder cannot be made beneath a plain file, so no identity can be saved. The id still agrees
  // between starts because it comes from the machine id, while instalacion is drawn anew each
  // time.
  archivo_escribir(t_ / "bloqueo", "x");
  auto o = opciones();
  o.entorno.xdg_config = (t_ / "bloqueo" / "cfg").string();
  auto primero = inicio_ejecutar(o).equipo->disco;
  auto segundo = inicio_ejecutar(o).equipo->disco;
  EXPECT_EQ(primero.id, segundo.id);
  EXPECT_NE(primero.instalacion, segundo.instalacion);
  EXPECT_EQ(primero.nombre, "barra");
}

// Each destination adds its name when called, so the vector shows the order of delivery. The
// application state comes last, once the other three have been handed over.
TEST_F(Arranque, DestinosEnOrden) {
  std::vector<std::string> orden;
  auto o = opciones();
  o.destinos.actualizador = [&](auto) { orden.push_back("actualizador"); };
  o.destinos.carpeta_audio = [&](const fs::path&) { orden.push_back("audio"); };
  o.destinos.equipo = [&](auto e) {
    orden.push_back("equipo");
    EXPECT_TRUE(fs::exists(e->ruta));  // published after it was written
  };
  o.destinos.app = [&](auto) { orden.push_back("app"); };
  inicio_ejecutar(o);
  EXPECT_EQ(orden, (std::vector<std::string>{"actualizador", "audio", "equipo", "app"}));
}

// Directories from the environment.
struct CasoDirectorios {
  const char* nombre;
  // Unset and empty are different inputs, so these are optionals: nullopt is a variable that does
  // not exist, "" one that exists with no text.
  std::optional<std::string> home, xdg_config, xdg_cache;
  std::string config, cache;  // "" for cache: the private folder in the temporary directory
};
// GoogleTest finds this by the argument's type and prints the case name on a failure instead of
// the raw bytes of the struct.
void PrintTo(const CasoDirectorios& c, std::ostream* os) { *os << c.nombre; }

class Directorios_ : public ::testing::TestWithParam<CasoDirectorios> {};

TEST_P(Directorios_, ReglasYRespaldos) {
  const auto& c = GetParam();
  CarpetaTemporal t;
  // The temporary directory is a real one because the fallback cache is created while resolving,
  // and its mode is checked below.
  EntornoDirectorios e{c.home, c.xdg_config, c.xdg_cache, t.ruta().string()};
  auto d = directorios_resolver(e);
  EXPECT_EQ(d.config, fs::path(c.config));
  if (c.cache.empty()) {
    // The user id is part of the name, so two users sharing a temporary directory do not want the
    // same folder.
    EXPECT_EQ(d.cache, t.ruta() / (std::string(kIdentificadorApp) + "-" + std::to_string(::getuid())));
    EXPECT_EQ(modo(d.cache), 0700u);
  } else {
    EXPECT_EQ(d.cache, fs::path(c.cache));
  }
}

// An absolute XDG path wins; a relative or empty one counts as unset, so "rel" with home /h still
// gives a folder under /h/.config. With neither a home nor an absolute path, the configuration
// falls to the current directory and the cache to the private folder.
INSTANTIATE_TEST_SUITE_P(
    Casos, Directorios_,
    ::testing::Values(
        CasoDirectorios{"home", "/h", std::nullopt, std::nullopt, "/h/.config/com.borvane.rukcantarel",
                        "/h/.cache/com.borvane.rukcantarel"},
        CasoDirectorios{"xdg_absolutos", "/h", "/c", "/k", "/c/com.borvane.rukcantarel", "/k/com.borvane.rukcantarel"},
        CasoDirectorios{"xdg_relativos", "/h", "rel", "rel", "/h/.config/com.borvane.rukcantarel",
                        "/h/.cache/com.borvane.rukcantarel"},
        CasoDirectorios{"xdg_vacios", "/h", "", "", "/h/.config/com.borvane.rukcantarel",
                        "/h/.cache/com.borvane.rukcantarel"},
        CasoDirectorios{"sin_home", std::nullopt, std::nullopt, std::nullopt, ".", ""},
        CasoDirectorios{"sin_home_con_xdg", std::nullopt, "/c", "/k", "/c/com.borvane.rukcantarel",
                        "/k/com.borvane.rukcantarel"},
        CasoDirectorios{"sin_home_xdg_relativo", std::nullopt, "c", "k", ".", ""}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(CacheTemporal, SoloUnaCarpetaPropiaYCerrada) {
  CarpetaTemporal t;
  fs::path propia = t.ruta() / (std::string(kIdentificadorApp) + "-" + std::to_string(::getuid()));

  // Ours but open to others (an older run, a careless umask): closed and kept.
  fs::create_directories(propia);
  fs::permissions(propia, fs::perms::all);
  auto r = cache_temporal_privada(t.ruta());
  EXPECT_EQ(r, propia);
  EXPECT_EQ(modo(r), 0700u);

  // Someone else's folder on our name (only root can stage that here).
  if (::getuid() == 0) {
    ASSERT_EQ(::chown(propia.c_str(), 65534, 65534), 0);
    // The mode is put right on purpose, so the owner is the only thing wrong and the refusal has
    // to come from checking it.
    fs::permissions(propia, fs::perms::owner_all);
    r = cache_temporal_privada(t.ruta());
    EXPECT_NE(r, propia);
    // A refusal is not a failure: another folder, just as closed, is given instead.
    EXPECT_EQ(modo(r), 0700u);
    fs::remove(propia);
  }

  // A link on our name (someone pointing us at their folder): not followed.
  fs::remove(propia);  // no-op when already gone
  fs::create_directories(t.ruta() / "ajena");
  // The target is ours and closed, so it would pass both checks if the link were followed. Only a
  // look at the link itself can turn it down.
  fs::permissions(t.ruta() / "ajena", fs::perms::owner_all);
  fs::create_directory_symlink(t.ruta() / "ajena", propia);
  r = cache_temporal_privada(t.ruta());
  EXPECT_NE(r, propia);
  EXPECT_NE(r, t.ruta() / "ajena");
  EXPECT_EQ(modo(r), 0700u);
}

TEST(CacheTemporal, SinHomeElAudioVaEnLaCarpetaPrivada) {
  CarpetaTemporal t;
  OpcionesInicio o;
  o.entorno.tmpdir = t.ruta().string();
  o.identidad.machine_id = t / "no-existe";
  o.identidad.nombre_equipo = [] { return std::optional<std::string>("x"); };
  auto anterior = fs::current_path();
  // Without a home the configuration is ".", so the start writes into the current directory. It is
  // moved into the temporary folder to keep equipo.json there, and put back at once, before any
  // check can leave the test early.
  fs::current_path(t.ruta());
  auto p = inicio_ejecutar(o);
  fs::current_path(anterior);
  EXPECT_EQ(p.directorios.config, fs::path("."));
  EXPECT_TRUE(fs::exists(t / "equipo.json"));
  ASSERT_TRUE(p.carpeta_audio);
  // The audio folder lies inside the private folder, which lies in the temporary directory, so two
  // steps up must lead back to it.
  EXPECT_EQ(p.carpeta_audio->parent_path().parent_path(), t.ruta());
  EXPECT_EQ(modo(p.carpeta_audio->parent_path()), 0700u);
}

}  // namespace
}  // namespace rk::app
