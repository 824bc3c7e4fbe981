// Saving a copy of a track: the destination rules, local copies, downloads from the fake
// account server (exact bytes, progress, a body that ends short), and that a failure never
// leaves a partial file behind.
#include "stream/exportacion.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <future>
#include <mutex>

#include "comun/descriptor.h"
#include "con_cuenta_falsa.h"
#include "disco_privado.h"
#include "support/archivos_prueba.h"

namespace rk::stream {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using pruebas::archivo_escribir;
using pruebas::archivo_leer;

// One progress message as the test keeps it. An empty total stands for JSON null, sent when the
// length is not known yet; the defaulted comparison lets a test check a whole sequence at once,
// order included.
struct Mensaje {
  std::uint64_t actual;
  std::optional<std::uint64_t> total;
  bool operator==(const Mensaje&) const = default;
};

// Runs real exports into destino_, a folder apart from the sources in raiz_, and records the
// progress they report. The clock is the fixture's reloj_, so which messages go out depends on the
// test and not on the speed of the machine.
class Exportacion : public prueba::ConCuentaFalsa {
 protected:
  void SetUp() override {
    preparar("exportar", 2, 60);
    destino_ = raiz_ / "destino";
    fs::create_directories(destino_);
    entorno_.cliente = cliente();
    // Progress pacing on a clock that only moves when the test says.
    entorno_.reloj = [this] { return reloj_; };
  }

  // Runs one export and returns its result. The list is emptied first, so mensajes_ holds the
  // messages of the latest call alone, and an empty list after a failure means it was refused
  // before any progress was reported.
  comun::Resultado<std::string> exportar(const std::string& destino, const std::string& origen,
                                         const std::string& ruta) {
    mensajes_.clear();
    // The phase and unit are checked here on every message, so the tests need to compare just the
    // numbers. The channel writes to mensajes_ without a lock: read it after exportar has
    // returned.
    comun::CanalProgreso canal = [this](const json& m) {
      EXPECT_EQ(m["fase"], kFaseExportacion);
      EXPECT_EQ(m["unidad"], "bytes");
      std::optional<std::uint64_t> total;
      // Calling get on a null total would throw, so null is kept as an empty optional, distinct
      // from a total of 0 for an empty file.
      if (!m["total"].is_null()) total = m["total"].get<std::uint64_t>();
      mensajes_.push_back({m["actual"].get<std::uint64_t>(), total});
    };
    return exportacion_ejecutar({destino, origen, ruta, falsa_->base(), "token-bar"}, canal, entorno_);
  }

  // Hidden partial files left in a folder.
  static std::vector<std::string> parciales(const fs::path& carpeta) {
    std::vector<std::string> r;
    // Looks at the folder's own entries, not below them, and finds partial files by the prefix of
    // their hidden names. A change to that prefix in the exporter must be made here too, or these
    // checks would pass with files left behind.
    for (const auto& e : fs::directory_iterator(carpeta))
      if (e.path().filename().string().starts_with(".rukcantarel-")) r.push_back(e.path().filename().string());
    return r;
  }

  fs::path destino_;
  EntornoExportacion entorno_;
  // Starts at the clock's epoch and stands still unless a test advances it.
  std::chrono::steady_clock::time_point reloj_{};
  std::vector<Mensaje> mensajes_;
};

TEST_F(Exportacion, ReglasDelDestino) {
  const fs::path origen = raiz_ / "origen.mp3";
  archivo_escribir(origen, "musica");
  fs::create_directories(destino_ / "carpeta.mp3");
  // The link's path differs from the source's, so comparing the two texts would miss that they are
  // one file; writing through it would destroy the source.
  fs::create_symlink(origen, destino_ / "enlace.mp3");
  // A regular file where the destination's folder should be: it exists, yet must get the same
  // answer as a missing folder.
  archivo_escribir(raiz_ / "archivo", "no es carpeta");
  fs::create_directories(raiz_ / "sub");
  // "sub" has to exist for the system to resolve "sub/..", which leads back to raiz_ and so to the
  // source itself.
  const std::string relativa = (raiz_ / "sub" / ".." / "origen.mp3").string();

  struct Caso {
    const char* nombre;
    std::string destino;
    std::string origen;  // "local" or "servidor"
    std::string texto;
  } casos[] = {
      {"vacío", "", "local", kTextoSinCarpetaDestino},
      {"la raíz", "/", "local", kTextoSinCarpetaDestino},
      {"varias barras", "///", "servidor", kTextoSinCarpetaDestino},
      {"un nombre sin carpeta", "copia.mp3", "local", kTextoCarpetaNoExiste},
      {"carpeta que no existe", (raiz_ / "no" / "copia.mp3").string(), "local", kTextoCarpetaNoExiste},
      {"carpeta que es un archivo", (raiz_ / "archivo" / "copia.mp3").string(), "servidor", kTextoCarpetaNoExiste},
      {"el destino es una carpeta", (destino_ / "carpeta.mp3").string(), "local", kTextoDestinoCarpeta},
      {"el mismo archivo", origen.string(), "local", kTextoMismoArchivo},
      {"el mismo por un enlace", (destino_ / "enlace.mp3").string(), "local", kTextoMismoArchivo},
      {"el mismo por una ruta relativa", relativa, "local", kTextoMismoArchivo},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The third argument depends on the origin: a path on disk for "local", a media path of the
    // fake server for "servidor".
    auto r = exportar(c.destino, c.origen, c.origen == "local" ? origen.string() : pista(0));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.texto);
    // Not even the opening message with 0 bytes goes out, so the destination is judged before the
    // transfer begins.
    EXPECT_TRUE(mensajes_.empty());
  }
  EXPECT_EQ(archivo_leer(origen), "musica");
  EXPECT_TRUE(parciales(raiz_).empty());
  EXPECT_TRUE(parciales(destino_).empty());
  // Covers the "servidor" rows: a bad destination is refused without spending a request.
  EXPECT_TRUE(medios_pedidos().empty());
}

TEST_F(Exportacion, CopiaLocalConAvance) {
  // 300,000 bytes in five pieces; the clock stands still, so only the first and the last
  // message go out.
  std::string datos(300000, '\0');
  // As 7 is odd, each run of 256 bytes holds every byte value once, zero included, so a copy that
  // treated the data as text would not match.
  for (std::size_t i = 0; i < datos.size(); ++i) datos[i] = static_cast<char>(i * 7);
  archivo_escribir(raiz_ / "origen.flac", datos);
  archivo_escribir(destino_ / "copia.flac", "viejo");  // replaced
  auto r = exportar((destino_ / "copia.flac").string(), "local", (raiz_ / "origen.flac").string());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (destino_ / "copia.flac").string());
  EXPECT_EQ(archivo_leer(destino_ / "copia.flac"), datos);
  // 300,000 bytes are four pieces of 65,536 and one of 37,856. The messages in between are held
  // back because no time passes, but the last one goes out regardless of the clock.
  EXPECT_EQ(mensajes_, (std::vector<Mensaje>{{0, 300000}, {300000, 300000}}));
  EXPECT_TRUE(parciales(destino_).empty());

  // An empty file: (0, 0) twice.
  archivo_escribir(raiz_ / "vacio.mp3", "");
  // The origin here is "otro", and the file is still copied from disk: an origin that is neither
  // "local" nor "servidor" takes the local way.
  ASSERT_TRUE(exportar((destino_ / "vacio.mp3").string(), "otro", (raiz_ / "vacio.mp3").string()));
  // The opening and closing messages are equal here and both are still sent; the second is not
  // dropped as a duplicate.
  EXPECT_EQ(mensajes_, (std::vector<Mensaje>{{0, 0}, {0, 0}}));
  EXPECT_EQ(fs::file_size(destino_ / "vacio.mp3"), 0u);

  // A missing source: the system's text, no prefix, nothing left.
  r = exportar((destino_ / "x.mp3").string(), "local", (raiz_ / "no-existe.mp3").string());
  ASSERT_FALSE(r);
  // The text is the bare system error, so a missing source can be told from a missing destination
  // folder, which has a text of its own.
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(destino_ / "x.mp3"));
  EXPECT_TRUE(parciales(destino_).empty());
}

// A local source that is not a regular file is refused at once, with the system's words: a
// FIFO nobody writes into is never waited on, a device never read from.
TEST_F(Exportacion, OrigenQueNoEsUnArchivo) {
  // Opening a FIFO for reading normally blocks until a writer appears, which is what a careless
  // open of the source would run into.
  const fs::path fifo = raiz_ / "fifo.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(raiz_ / "carpeta.mp3");
  struct Caso {
    const char* nombre;
    std::string ruta;
    std::string texto;
  } casos[] = {
      {"un FIFO", fifo.string(), "Invalid argument (os error 22)"},
      {"un dispositivo", "/dev/null", "Invalid argument (os error 22)"},
      {"una carpeta", (raiz_ / "carpeta.mp3").string(), "Is a directory (os error 21)"},
  };
  const fs::path destino = destino_ / "copia.mp3";
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // On a thread of its own, so that an export that hangs becomes a failure after ten seconds
    // instead of stopping the whole test program.
    auto hecho = std::async(std::launch::async, [&] { return exportar(destino.string(), "local", c.ruta); });
    // Without a writer, get() below would wait for ever. The writer is opened with O_NONBLOCK, so
    // this open cannot hang either: with no reader on the FIFO it fails at once.
    if (hecho.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "the export waits on its source";
      // A writer that comes and goes ends that wait.
      comun::Descriptor escritor(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    // get() waits for the other thread to finish, and only after it may mensajes_ be read from
    // this one.
    auto r = hecho.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.texto);
    EXPECT_TRUE(mensajes_.empty());
    EXPECT_FALSE(fs::exists(destino));
    EXPECT_TRUE(parciales(destino_).empty());
  }
}

TEST_F(Exportacion, RitmoDeAvance) {
  // The pacer reads the clock once per message sent and once per piece; moving it 50 ms a
  // reading lets every second piece through: at least 100 ms apart, plus the first and last.
  const std::string datos(65536 * 5, 'a');
  archivo_escribir(raiz_ / "origen.mp3", datos);
  // The opening message reads 50 ms. Piece 1 reads 100, 50 later, and is held; piece 2 reads 150,
  // 100 later, and is sent, with a new reading of 200. Pieces 3 and 4 repeat this at 250 and 300.
  // Piece 5 comes 50 ms after the last reading, but the closing message is sent anyway.
  entorno_.reloj = [this] { return reloj_ += 50ms; };
  ASSERT_TRUE(exportar((destino_ / "c.mp3").string(), "local", (raiz_ / "origen.mp3").string()));
  const std::uint64_t n = datos.size();
  EXPECT_EQ(mensajes_, (std::vector<Mensaje>{{0, n}, {2 * 65536, n}, {4 * 65536, n}, {n, n}}));
}

TEST_F(Exportacion, DelServidorBytesExactosYCabecerasDeIdentidad) {
  const std::string ruta = pista(0);
  const std::string archivo = contenido(ruta);
  auto r = exportar((destino_ / "del servidor.mp3").string(), "servidor", ruta);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(archivo_leer(destino_ / "del servidor.mp3"), archivo);
  // Guards front() and back(), which are undefined on an empty vector. Only the two ends are
  // compared, so the number of messages between them is left open.
  ASSERT_GE(mensajes_.size(), 2u);
  EXPECT_EQ(mensajes_.front(), (Mensaje{0, archivo.size()}));
  EXPECT_EQ(mensajes_.back(), (Mensaje{archivo.size(), archivo.size()}));

  auto pedidos = medios_pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0]["metodo"], "GET");
  // The token travels as a query parameter, while the device and its key go in headers.
  EXPECT_EQ(pedidos[0]["parametros"]["token"], "token-bar");
  EXPECT_EQ(pedidos[0]["cabeceras"]["x-ruk-device"], "equipo-exportar");
  EXPECT_EQ(pedidos[0]["cabeceras"]["x-ruk-key"], "clave-exportar");
  EXPECT_EQ(pedidos[0]["cabeceras"]["user-agent"], std::string(ondal::kAgenteServidor));
  // A Range header could bring back just a part of the track, and the copy has to be the whole
  // file.
  EXPECT_FALSE(pedidos[0]["cabeceras"].contains("range"));
}

TEST_F(Exportacion, SinLongitudElUltimoAvanceDiceLoRecibido) {
  const std::string ruta = pista(1);
  const std::string archivo = contenido(ruta);
  regla({{"ruta", "/player/media"}, {"sin_longitud", true}});
  ASSERT_TRUE(exportar((destino_ / "s.mp3").string(), "servidor", ruta));
  EXPECT_EQ(archivo_leer(destino_ / "s.mp3"), archivo);
  // Without a length the total is unknown at the start. The closing message fills it in with the
  // bytes received, so a progress bar can still end full.
  EXPECT_EQ(mensajes_.front(), (Mensaje{0, std::nullopt}));
  EXPECT_EQ(mensajes_.back(), (Mensaje{archivo.size(), archivo.size()}));
}

// A redirect to another host gets no identity headers; one on the same server does.
TEST_F(Exportacion, LasRedireccionesNoLlevanLaIdentidadAOtroHost) {
  const std::string ruta = pista(0);
  for (const char* destino : {"misma", "otro"}) {
    SCOPED_TRACE(destino);
    // Empties the fake's record of requests, so that the count of two below covers this round
    // alone.
    falsa_->control("DELETE", "/registro");
    regla({{"ruta", "/player/media"}, {"redirigir", destino}});
    ASSERT_TRUE(exportar((destino_ / "r.mp3").string(), "servidor", ruta));
    EXPECT_EQ(archivo_leer(destino_ / "r.mp3"), contenido(ruta));
    auto pedidos = medios_pedidos();
    // The first request is the one answered with the redirect, the second the one that follows it.
    // The first carries the identity in both rounds; the second does so for "misma" only.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0]["cabeceras"]["x-ruk-session"], "sesion-exportar");
    EXPECT_EQ(pedidos[1]["cabeceras"].contains("x-ruk-session"), std::string(destino) == "misma");
    EXPECT_EQ(pedidos[1]["cabeceras"].contains("x-ruk-device"), std::string(destino) == "misma");
  }
}

// Every failure of a server copy: its text, what reached the server, and no partial file.
TEST_F(Exportacion, FallosDelServidorSinRestos) {
  const std::string ruta = pista(0);
  struct Caso {
    const char* nombre;
    // Plants the fake's reply for the row. It does nothing for the paths that are refused before
    // any request.
    std::function<void()> preparar;
    std::string ruta;
    std::string texto;
    // The text is compared as a beginning only, because the transport's own words follow it.
    bool prefijo;
    // Requests that reach the server: 0 when the path is refused here, 1 when the server has
    // answered, whatever it said, and 3 when the connection is dropped and tried again.
    std::size_t pedidos;
  } casos[] = {
      {"ruta sin el prefijo", [] {}, "/player/medi", kTextoRutaExportarInvalida, false, 0},
      {"ruta de otro sitio", [] {}, "/api/cantarel/estado?x=1", kTextoRutaExportarInvalida, false, 0},
      {"ruta con #", [] {}, "/player/media?f=a#", kTextoRutaExportarInvalida, false, 0},
      {"ruta con salto de línea", [] {}, "/player/media?f=a\nb", kTextoRutaExportarInvalida, false, 0},
      {"json", [] { regla({{"ruta", "/player/media"}, {"cabeceras", {{"Content-Type", "application/json"}}}}); },
       ruta, kTextoExportarNoMedio, false, 1},
      {"html", [] { regla({{"ruta", "/player/media"}, {"cabeceras", {{"Content-Type", "text/html"}}}}); }, ruta,
       kTextoExportarNoMedio, false, 1},
      {"cuerpo más corto que su longitud", [] { regla({{"ruta", "/player/media"}, {"cortar_tras", 10000}}); }, ruta,
       kTextoExportarInterrumpida, false, 1},
      {"404 sin texto", [] { regla({{"ruta", "/player/media"}, {"estado", 404}, {"cuerpo", "<html>"}}); }, ruta,
       ondal::kTextoSinApi, false, 1},
      {"500 con su texto",
       [] { regla({{"ruta", "/player/media"}, {"estado", 500}, {"cuerpo", R"({"error":"Se cayó."})"}}); }, ruta,
       "Se cayó.", false, 1},
      {"no contesta", [] { regla({{"ruta", "/player/media"}, {"soltar", true}, {"veces", 0}}); }, ruta,
       ondal::kTextoSinConexion, true, 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Clears what the row before planted and recorded; the request count is compared as an
    // absolute number.
    resembrar();
    // The destination already exists in every row, so a failed export must also leave the earlier
    // file intact. Writing straight into it would lose those contents at the first byte.
    archivo_escribir(destino_ / "previo.mp3", "previo");
    c.preparar();
    auto r = exportar((destino_ / "previo.mp3").string(), "servidor", c.ruta);
    ASSERT_FALSE(r);
    if (c.prefijo)
      EXPECT_TRUE(r.error().starts_with(c.texto)) << r.error();
    else
      EXPECT_EQ(r.error(), c.texto);
    EXPECT_EQ(medios_pedidos().size(), c.pedidos);
    EXPECT_EQ(archivo_leer(destino_ / "previo.mp3"), "previo");
    EXPECT_TRUE(parciales(destino_).empty());
    if (c.pedidos == 3) {
      // Three requests pair with three waits, each 350 longer than the one before.
      EXPECT_EQ(*esperas_, (std::vector<long>{350, 700, 1050}));
    }
  }
}

// The rename at the end fails: a name longer than the file system allows.
TEST_F(Exportacion, ElRenombreFinalFalla) {
  archivo_escribir(raiz_ / "origen.mp3", "musica");
  // The name has 304 bytes and the usual Linux limit is 255. The error carries the rename's
  // prefix, so the earlier destination checks must let such a name through, and the partial file
  // must have a shorter name of its own.
  const std::string destino = (destino_ / (std::string(300, 'n') + ".mp3")).string();
  auto r = exportar(destino, "local", (raiz_ / "origen.mp3").string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kPrefijoExportarRenombre) + "File name too long (os error 36)");
  EXPECT_TRUE(parciales(destino_).empty());
}

// A full disk under the destination: the copy's own text, the download's with its prefix,
// and nothing left behind (a private 64 KiB file system).
class ExportacionDiscoLleno : public Exportacion {
 protected:
  // The base goes first because it makes raiz_, where the small disk is mounted. Only the
  // destination lies on that disk; the sources stay outside and can be larger than it.
  void SetUp() override {
    Exportacion::SetUp();
    punto_ = raiz_ / "usb";
    // The skip returns from SetUp with montado_ still false. TearDown runs even then, and must not
    // unmount what was never mounted.
    if (!prueba::disco_privado_montar(punto_, "64k")) GTEST_SKIP() << "no private mount namespace here";
    montado_ = true;
  }
  void TearDown() override {
    // Unmounted before the base cleans up, while the folder is still there. MNT_DETACH takes the
    // mount away even if something still holds a file open on it.
    if (montado_) ::umount2(punto_.c_str(), MNT_DETACH);
    Exportacion::TearDown();
  }
  fs::path punto_;
  bool montado_ = false;
};

TEST_F(ExportacionDiscoLleno, SinEspacio) {
  // 200 KiB against a 64 KiB disk: the copy starts and fails while writing, so there is a partial
  // file to remove.
  archivo_escribir(raiz_ / "grande.mp3", std::string(200 * 1024, 'g'));
  auto r = exportar((punto_ / "copia.mp3").string(), "local", (raiz_ / "grande.mp3").string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No space left on device (os error 28)");
  // Checks the whole disk rather than the partial prefix, so a leftover under any name is caught.
  // It also means that the next export starts with all the room free and fails by its own writes.
  EXPECT_TRUE(fs::is_empty(punto_));

  r = exportar((punto_ / "copia.mp3").string(), "servidor", pista(0));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kPrefijoExportarEscritura) + "No space left on device (os error 28)");
  EXPECT_TRUE(fs::is_empty(punto_));
}

}  // namespace
}  // namespace rk::stream
