// Offline downloads against the fake account server: every failure text and what it leaves
// behind, the 12 GB boundaries, the list file (damaged, moved aside, rewritten), deletion
// with its orphans, and a process killed in the middle of downloads.
#include "stream/descargas.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "con_cuenta_falsa.h"
#include "disco_privado.h"
#include "support/archivos_prueba.h"

extern char** environ;

namespace rk::stream {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using pruebas::archivo_escribir;
using pruebas::archivo_leer;

class Descargas : public prueba::ConCuentaFalsa {
 protected:
  void SetUp() override {
    preparar("descargas", 3, 60);
    carpeta_ = raiz_ / "audio";
    fs::create_directories(carpeta_);
    entorno_.carpeta_audio = carpeta_;
    entorno_.cliente = cliente();
    entorno_.ahora = [this] { return reloj_; };
  }

  // A table's next row: the fake as new and an empty audio folder.
  void de_nuevo() {
    resembrar();
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
    fs::create_directories(carpeta_);
  }

  // The media reply replaced by these bytes (with a media type).
  static void medio_de(const std::string& cuerpo) {
    regla({{"ruta", "/player/media"}, {"estado", 200}, {"cuerpo", cuerpo}, {"cabeceras", {{"Content-Type", "audio/mpeg"}}}});
  }

  comun::Resultado<std::uint64_t> descargar(const std::string& ruta, const std::string& titulo = "Título",
                                            const std::string& artista = "Artista", const std::string& genero = "Género") {
    return descarga_ejecutar({falsa_->base(), "token-bar", ruta, titulo, artista, genero}, entorno_);
  }

  RutasCacheAudio rutas(const std::string& ruta) const { return cache_audio_rutas(carpeta_, ruta); }
  fs::path fija(const std::string& ruta) const { return cache_audio_hermano(rutas(ruta).audio, "fija"); }
  fs::path lista_ruta() const { return carpeta_ / kArchivoDescargas; }

  // A stored download with a recorded size of `bytes` (its file holds one byte).
  Descarga sembrar(const std::string& ruta, std::uint64_t bytes, std::uint64_t fecha = 1) {
    archivo_escribir(rutas(ruta).audio, "x");
    archivo_escribir(fija(ruta), "");
    return Descarga{ruta, "t " + ruta, "a", "g", bytes, fecha};
  }
  void lista_escribir(const std::vector<Descarga>& l) { archivo_escribir(lista_ruta(), comun::json_escribir(l)); }

  // Names in the audio folder that end with the text.
  std::vector<std::string> con_final(const std::string& final) const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta_))
      if (e.path().filename().string().ends_with(final)) r.push_back(e.path().filename().string());
    return r;
  }
  std::vector<std::string> apartadas() const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta_))
      if (e.path().filename().string().starts_with("descargas.json.danado-")) r.push_back(e.path().filename().string());
    return r;
  }

  fs::path carpeta_;
  EntornoDescargas entorno_;
  std::uint64_t reloj_ = 1'700'000'000;
};

TEST_F(Descargas, UnaPistaQuedaFijadaListadaYConSusBytes) {
  const std::string ruta = pista(0);
  const std::string archivo = contenido(ruta);
  auto r = descargar(ruta + "&dl=1&dl=1", std::string(250, 'x'), "José", "Ranchera");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, archivo.size());
  EXPECT_EQ(archivo_leer(rutas(ruta).audio), archivo);
  EXPECT_EQ(archivo_leer(rutas(ruta).tipo), "audio/mpeg");
  EXPECT_TRUE(fs::exists(fija(ruta)));
  EXPECT_TRUE(con_final(".part").empty());

  // One request, with exactly one "&dl=1", the token and the identity headers.
  auto pedidos = medios_pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  const std::string consulta = pedidos[0]["consulta"];
  EXPECT_EQ(pedidos[0]["metodo"], "GET");
  EXPECT_TRUE(consulta.ends_with("&dl=1&token=token-bar")) << consulta;
  EXPECT_EQ(consulta.find("&dl=1"), consulta.rfind("&dl=1"));
  EXPECT_EQ(pedidos[0]["cabeceras"]["x-ruk-device"], "equipo-descargas");
  EXPECT_EQ(pedidos[0]["cabeceras"]["accept-encoding"], "identity");

  // Stored without "&dl=1", the title cut to 200 characters, the fecha of now.
  const Descarga esperada{ruta, std::string(200, 'x'), "José", "Ranchera", archivo.size(), reloj_};
  EXPECT_EQ(descargas_listar(entorno_), std::vector<Descarga>{esperada});
  EXPECT_EQ(archivo_leer(lista_ruta()), comun::json_escribir(std::vector<Descarga>{esperada}));

  // Again: the record moves to the end with a new fecha; an already cached track needs no request.
  ASSERT_TRUE(descargar(pista(1)));
  reloj_ += 60;
  ASSERT_TRUE(descargar(ruta, "Otra vez"));
  auto lista = descargas_listar(entorno_);
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[1].ruta, ruta);
  EXPECT_EQ(lista[1].titulo, "Otra vez");
  EXPECT_EQ(lista[1].fecha, reloj_);
  EXPECT_EQ(medios_pedidos().size(), 2u);
}

TEST_F(Descargas, LosTextosSeCortanPorCaracteres) {
  // "ñ" is two bytes and "𝄞" four: a cut by bytes would split them.
  std::string titulo;
  for (int i = 0; i < 250; ++i) titulo += i % 2 ? "ñ" : "𝄞";
  const std::string artista(130, 'a');
  ASSERT_TRUE(descargar(pista(0), titulo, artista, std::string(81, 'g')));
  const Descarga d = descargas_listar(entorno_).at(0);
  std::string esperado;
  for (int i = 0; i < 200; ++i) esperado += i % 2 ? "ñ" : "𝄞";
  EXPECT_EQ(d.titulo, esperado);
  EXPECT_EQ(d.artista, std::string(120, 'a'));
  EXPECT_EQ(d.genero, std::string(80, 'g'));
}

// Every way a download fails: its text, what reached the server, and that nothing is left
// (no partial file, no entry, no record, the list as it was).
TEST_F(Descargas, CadaFalloConSuTextoYSinRestos) {
  const std::string listada = pista(2);
  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
    std::string ruta;  // empty: pista(0)
    std::string texto;
    bool prefijo;      // the text only begins so (the transport's words follow)
    std::size_t pedidos;
    std::uint64_t mayor = kMayorMedioGuardable;
  } casos[] = {
      {"sin el prefijo de medios", [] {}, "/otra/media?f=x", ondal::kTextoSolicitudInvalida, false, 0},
      {"con # en la ruta", [] {}, "/player/media?f=a#b", ondal::kTextoSolicitudInvalida, false, 0},
      {"con salto de línea", [] {}, "/player/media?f=a\r\nX-Otra: 1", ondal::kTextoSolicitudInvalida, false, 0},
      {"el servidor ya no la tiene", [] { regla({{"ruta", "/player/media"}, {"estado", 404}}); }, "",
       ondal::kTextoMedioRetirado, false, 1},
      {"el servidor manda html",
       [] { regla({{"ruta", "/player/media"}, {"cabeceras", {{"Content-Type", "text/html; charset=utf-8"}}}}); }, "",
       ondal::kTextoNoMultimedia, false, 1},
      {"el servidor se niega con su texto",
       [] { regla({{"ruta", "/player/media"}, {"estado", 403}, {"cuerpo", R"({"error":"Canción bloqueada."})"}}); },
       "", "Canción bloqueada.", false, 1},
      {"el servidor redirige", [] { regla({{"ruta", "/player/media"}, {"redirigir", "misma"}}); }, "",
       ondal::kTextoSinAudioDirecto, false, 1},
      {"sin longitud", [] { regla({{"ruta", "/player/media"}, {"sin_longitud", true}}); }, "",
       kTextoIncompletaOGrande, false, 1},
      {"vacía", [] { medio_de(""); }, "", kTextoIncompletaOGrande, false, 1},
      {"más grande que lo guardable", [] { medio_de(std::string(1001, 'a')); }, "", kTextoIncompletaOGrande, false,
       1, 1000},
      {"cortada antes de su longitud", [] { regla({{"ruta", "/player/media"}, {"cortar_tras", 5000}}); }, "",
       kTextoDescargaIncompleta, false, 1},
      // The transport averages its speed over a few seconds: this one takes about six.
      {"el servidor se calla a media descarga",
       [] { regla({{"ruta", "/player/media"}, {"goteo", {{"bytes", 4096}, {"intervalo_ms", 60000}}}}); }, "",
       kPrefijoCorte, true, 1},
      {"no hay servidor", [] { regla({{"soltar", true}, {"veces", 0}}); }, "", ondal::kTextoSinConexion, true, 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    de_nuevo();
    const std::vector<Descarga> antes{sembrar(listada, 10)};
    lista_escribir(antes);
    const std::string texto_antes = archivo_leer(lista_ruta());
    c.preparar();
    entorno_.mayor_guardable = c.mayor;
    entorno_.inactividad = 1s;
    const std::string ruta = c.ruta.empty() ? pista(0) : c.ruta;

    auto r = descargar(ruta);
    ASSERT_FALSE(r);
    if (c.prefijo)
      EXPECT_TRUE(r.error().starts_with(c.texto)) << r.error();
    else
      EXPECT_EQ(r.error(), c.texto);
    EXPECT_EQ(falsa_->registro().size(), c.pedidos);
    EXPECT_TRUE(con_final(".part").empty());
    EXPECT_FALSE(fs::exists(rutas(ruta).audio));
    EXPECT_FALSE(fs::exists(fija(ruta)));
    EXPECT_EQ(archivo_leer(lista_ruta()), texto_antes);
    EXPECT_EQ(descargas_listar(entorno_), antes);
  }
}

TEST_F(Descargas, SinCarpetaDeAudioNoHayAlmacenamiento) {
  EntornoDescargas sin;
  sin.carpeta_audio.reset();  // and none fixed for the process in this test program
  auto r = descarga_ejecutar({falsa_->base(), "token-bar", pista(0), "t", "a", "g"}, sin);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kTextoSinAlmacenamiento);
  EXPECT_TRUE(descargas_listar(sin).empty());
  EXPECT_EQ(descargas_borrar({}, sin), 0u);
  EXPECT_TRUE(medios_pedidos().empty());
}

// The 12 GB limit counts the recorded sizes of the listed downloads.
TEST_F(Descargas, LimitesDelEspacio) {
  struct Caso {
    const char* nombre;
    std::uint64_t listados;
    std::string cuerpo;  // empty: the fake's own track (already cached when `guardada`)
    bool guardada;
    std::optional<std::string> error;  // none: accepted
    std::size_t pedidos;
  } casos[] = {
      {"lleno: ni se pide", kLimiteDescargas, "a", false, kTextoLimiteLleno, 0},
      {"lleno de más", kLimiteDescargas + 5, "a", false, kTextoLimiteLleno, 0},
      {"un byte libre, un byte", kLimiteDescargas - 1, "a", false, std::nullopt, 1},
      {"un byte libre, dos bytes", kLimiteDescargas - 1, "ab", false, kTextoNoCabe, 1},
      {"dos libres, dos bytes", kLimiteDescargas - 2, "ab", false, std::nullopt, 1},
      {"lleno, pero ya en la caché", kLimiteDescargas + 5, "", true, std::nullopt, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    de_nuevo();
    lista_escribir({sembrar(pista(2), c.listados)});
    const std::string ruta = pista(0);
    if (c.guardada) archivo_escribir(rutas(ruta).audio, "guardada");
    if (!c.cuerpo.empty()) medio_de(c.cuerpo);

    auto r = descargar(ruta);
    EXPECT_EQ(medios_pedidos().size(), c.pedidos);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), *c.error);
      EXPECT_EQ(descargas_listar(entorno_).size(), 1u);
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, c.guardada ? 8u : c.cuerpo.size());
      EXPECT_EQ(descargas_listar(entorno_).size(), 2u);
      EXPECT_TRUE(fs::exists(fija(ruta)));
    }
  }
}

// Only records whose pin marker and media are there are listed and counted.
TEST_F(Descargas, SoloCuentanLasQueEstan) {
  const std::string a = pista(0), b = pista(1), c = pista(2);
  Descarga da = sembrar(a, kLimiteDescargas), db = sembrar(b, 5), dc = sembrar(c, 7);
  fs::remove(rutas(a).audio);                 // media gone
  archivo_escribir(rutas(b).audio, "");       // media empty
  lista_escribir({da, db, dc});
  EXPECT_EQ(descargas_listar(entorno_), std::vector<Descarga>{dc});
  fs::remove(fija(c));                        // unpinned: an ordinary cache entry
  EXPECT_TRUE(descargas_listar(entorno_).empty());
  // The big unlisted record does not count: a new track still fits.
  medio_de("abc");
  ASSERT_TRUE(descargar(a));
}

// A link planted under an entry's name, to a file outside the cache, is no download: a
// record over it is not listed, and downloading the track fetches it from the server, with
// its own size, over the link; the outside file stays as it was.
TEST_F(Descargas, UnEnlacePlantadoNoCuentaComoDescargado) {
  const std::string ruta = pista(0);
  const std::string archivo = contenido(ruta);
  const fs::path fuera = raiz_ / "secreto.bin";
  archivo_escribir(fuera, std::string(5000, 's'));
  Descarga d = sembrar(ruta, 5000);
  fs::remove(rutas(ruta).audio);
  fs::create_symlink(fuera, rutas(ruta).audio);
  lista_escribir({d});
  EXPECT_TRUE(descargas_listar(entorno_).empty());

  auto r = descargar(ruta);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, archivo.size());
  EXPECT_EQ(medios_pedidos().size(), 1u);
  EXPECT_FALSE(fs::is_symlink(rutas(ruta).audio));
  EXPECT_EQ(archivo_leer(rutas(ruta).audio), archivo);
  EXPECT_EQ(archivo_leer(fuera), std::string(5000, 's'));
  auto lista = descargas_listar(entorno_);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].bytes, archivo.size());
}

// A list that cannot be read is kept aside, never silently replaced: its records are the
// only names of their pinned files.
TEST_F(Descargas, UnaListaIlegibleSeAparta) {
  const std::string dañadas[] = {"{}", R"([{"ruta":"/player/media?f=a","titulo":"t","artista":"a","genero":"g","bytes":1}])",
                                 "[] x", "[{\"ruta\":1}]", "\xff\xfe"};
  for (const auto& texto : dañadas) {
    SCOPED_TRACE(texto);
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
    fs::create_directories(carpeta_);
    archivo_escribir(lista_ruta(), texto);
    EXPECT_TRUE(descargas_listar(entorno_).empty());
    ASSERT_EQ(apartadas().size(), 1u);
    EXPECT_EQ(archivo_leer(carpeta_ / apartadas()[0]), texto);
    // The next registration writes a list holding only the new record.
    medio_de("abc");
    ASSERT_TRUE(descargar(pista(0)));
    auto nueva = comun::json_leer<std::vector<Descarga>>(archivo_leer(lista_ruta()));
    ASSERT_TRUE(nueva) << nueva.error();
    EXPECT_EQ(nueva->size(), 1u);
    falsa_->control("DELETE", "/reglas");
  }
  // An array of the six values reads as a record.
  fs::remove_all(carpeta_);
  fs::create_directories(carpeta_);
  sembrar(pista(1), 3);
  archivo_escribir(lista_ruta(), R"([[")" + pista(1) + R"(","t","a","g",3,9]])");
  EXPECT_EQ(descargas_listar(entorno_).size(), 1u);
  EXPECT_TRUE(apartadas().empty());
}

TEST_F(Descargas, AlArrancarSeApartaLaListaDañadaYSeQuitanTemporales) {
  archivo_escribir(lista_ruta(), "[");
  archivo_escribir(carpeta_ / ".descargas.json.0123456789abcdef.tmp", "[{");
  auto copia = descargas_revisar(carpeta_);
  ASSERT_TRUE(copia);
  EXPECT_EQ(archivo_leer(*copia), "[");
  EXPECT_FALSE(fs::exists(lista_ruta()));
  EXPECT_FALSE(fs::exists(carpeta_ / ".descargas.json.0123456789abcdef.tmp"));
  // A good list, or none, stays where it is.
  EXPECT_FALSE(descargas_revisar(carpeta_));
  lista_escribir({sembrar(pista(0), 1)});
  EXPECT_FALSE(descargas_revisar(carpeta_));
  EXPECT_TRUE(fs::exists(lista_ruta()));
}

TEST_F(Descargas, BorrarQuitaArchivosYRegistros) {
  const std::string a = pista(0), b = pista(1);
  // On an empty store: 0, and the list is written.
  EXPECT_EQ(descargas_borrar({}, entorno_), 0u);
  EXPECT_EQ(archivo_leer(lista_ruta()), "[]");

  const Descarga da = sembrar(a, 1), db = sembrar(b, 1);
  archivo_escribir(rutas(a).tipo, "audio/mpeg");
  lista_escribir({da, db});
  const std::string antes = archivo_leer(lista_ruta());
  EXPECT_EQ(descargas_borrar({"/player/media?f=otra"}, entorno_), 0u);
  EXPECT_EQ(archivo_leer(lista_ruta()), antes);

  // Found with or without "&dl=1"; its three files go, the others stay.
  EXPECT_EQ(descargas_borrar({a + "&dl=1"}, entorno_), 1u);
  EXPECT_FALSE(fs::exists(rutas(a).audio));
  EXPECT_FALSE(fs::exists(rutas(a).tipo));
  EXPECT_FALSE(fs::exists(fija(a)));
  EXPECT_TRUE(fs::exists(rutas(b).audio));
  EXPECT_EQ(descargas_listar(entorno_), std::vector<Descarga>{db});

  // A record whose files are gone is not listed, but deleting everything drops it too.
  fs::remove(rutas(b).audio);
  EXPECT_EQ(descargas_borrar({}, entorno_), 1u);
  EXPECT_EQ(archivo_leer(lista_ruta()), "[]");
}

// Pinned entries that no record names: removed with "delete every download", but never
// while a moved-aside list is there that may still name them.
TEST_F(Descargas, HuerfanasSoloSinListaApartada) {
  const std::string a = pista(0), b = pista(1);
  sembrar(a, 1);
  sembrar(b, 1);
  archivo_escribir(lista_ruta(), "dañada");
  EXPECT_TRUE(descargas_listar(entorno_).empty());  // moved aside now
  ASSERT_EQ(apartadas().size(), 1u);
  EXPECT_EQ(descargas_borrar({}, entorno_), 0u);
  EXPECT_TRUE(fs::exists(rutas(a).audio));
  EXPECT_TRUE(fs::exists(fija(b)));

  // Once the operator has dealt with the old list, they go; an unpinned entry stays.
  fs::remove(carpeta_ / apartadas()[0]);
  archivo_escribir(carpeta_ / (std::string(64, 'c') + ".audio"), "cache");
  EXPECT_EQ(descargas_borrar({}, entorno_), 0u);
  EXPECT_FALSE(fs::exists(rutas(a).audio));
  EXPECT_FALSE(fs::exists(fija(a)));
  EXPECT_FALSE(fs::exists(rutas(b).audio));
  EXPECT_TRUE(fs::exists(carpeta_ / (std::string(64, 'c') + ".audio")));
}

// A full or read-only disk: the texts of a partial file that cannot be made or written.
class DescargasDiscoPropio : public prueba::EnDiscoPrivado<Descargas> {
 protected:
  DescargasDiscoPropio() : EnDiscoPrivado("256k") {}
};

TEST_F(DescargasDiscoPropio, DiscoLlenoOSoloLectura) {
  // The track (about 240 KB) does not fit beside what is already there.
  archivo_escribir(carpeta_ / "relleno", std::string(100 * 1024, 'r'));
  auto r = descargar(pista(0));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(kPrefijoEscritura)) << r.error();
  EXPECT_NE(r.error().find("(os error 28)"), std::string::npos) << r.error();
  EXPECT_TRUE(con_final(".part").empty());

  ASSERT_EQ(::mount(nullptr, punto_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  r = descargar(pista(0));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::string(kPrefijoSinEspacio) + "Read-only file system (os error 30)");
}

// The track is already cached and the disk is full: its pin marker can be made (an empty
// file) but the list cannot be written. The failure is answered and the pin goes with it,
// so the track does not stay pinned, unlisted and never evicted; a download that was listed
// before keeps its pin and its record.
TEST_F(DescargasDiscoPropio, DiscoLlenoConLaPistaGuardadaNoDejaNadaFijado) {
  const std::string nueva = pista(0), vieja = pista(1);
  archivo_escribir(rutas(nueva).audio, "guardada");
  lista_escribir({sembrar(vieja, 1)});
  // Every page of the disk taken.
  {
    std::ofstream relleno(carpeta_ / "relleno", std::ios::binary);
    const std::string mega(1 << 20, 'r');
    for (int i = 0; i < 4 && relleno; ++i) relleno.write(mega.data(), static_cast<std::streamsize>(mega.size()));
  }
  const std::string lista_antes = archivo_leer(lista_ruta());
  for (const std::string& ruta : {nueva, vieja}) {
    SCOPED_TRACE(ruta);
    auto r = descargar(ruta);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(kPrefijoLista)) << r.error();
    EXPECT_NE(r.error().find("(os error 28)"), std::string::npos) << r.error();
    EXPECT_TRUE(medios_pedidos().empty()) << "cached: no request";
  }
  EXPECT_FALSE(fs::exists(fija(nueva))) << "the pin made for it went";
  EXPECT_TRUE(fs::exists(rutas(nueva).audio)) << "still an ordinary cache entry";
  EXPECT_TRUE(fs::exists(fija(vieja)));
  EXPECT_EQ(archivo_leer(lista_ruta()), lista_antes);
  ASSERT_EQ(descargas_listar(entorno_).size(), 1u);
  EXPECT_EQ(descargas_listar(entorno_)[0].ruta, vieja);
  EXPECT_TRUE(con_final(".tmp").empty());

  // Room again: the same call pins and lists it.
  fs::remove(carpeta_ / "relleno");
  ASSERT_TRUE(descargar(nueva));
  EXPECT_TRUE(fs::exists(fija(nueva)));
  EXPECT_EQ(descargas_listar(entorno_).size(), 2u);
}

// ---- a process killed with SIGKILL while it downloads and registers ----

// The child: downloads one slow track while registering records as fast as it can, until
// it is killed. Skipped unless the parent started it.
TEST(DescargasHijo, DescargaYRegistraHastaMorir) {
  const char* carpeta = std::getenv("RK_DESCARGAS_HIJO_CARPETA");
  const char* base = std::getenv("RK_DESCARGAS_HIJO_BASE");
  const char* ruta = std::getenv("RK_DESCARGAS_HIJO_RUTA");
  if (!carpeta || !base || !ruta) GTEST_SKIP() << "only as the child of DescargasMuerte";
  EntornoDescargas e;
  e.carpeta_audio = carpeta;
  std::thread lenta([&] { (void)descarga_ejecutar({base, "token-bar", ruta, "lenta", "a", "g"}, e); });
  for (std::uint64_t i = 0;; ++i) {
    const std::string r = "/player/media?f=relleno-" + std::to_string(i % 50);
    pruebas::archivo_escribir(cache_audio_rutas(*e.carpeta_audio, r).audio, "x");
    pruebas::archivo_escribir(cache_audio_hermano(cache_audio_rutas(*e.carpeta_audio, r).audio, "fija"), "");
    (void)descarga_registrar({r, std::string(100, 't'), "a", "g", 1, i}, e);
  }
}

TEST_F(Descargas, MuerteDuranteDescargas) {
  // About 240 KB in 4 KB pieces every 40 ms: more than two seconds of transfer to die in.
  regla({{"ruta", "/player/media"}, {"goteo", {{"bytes", 4096}, {"intervalo_ms", 40}}}, {"veces", 0}});
  const std::string lenta = pista(0);
  const std::string propio = fs::read_symlink("/proc/self/exe");
  std::mt19937 azar(std::random_device{}());
  for (int vuelta = 0; vuelta < 6; ++vuelta) {
    SCOPED_TRACE(vuelta);
    std::vector<std::string> entorno_hijo;
    for (char** v = environ; *v; ++v) entorno_hijo.emplace_back(*v);
    entorno_hijo.push_back("RK_DESCARGAS_HIJO_CARPETA=" + carpeta_.string());
    entorno_hijo.push_back("RK_DESCARGAS_HIJO_BASE=" + falsa_->base());
    entorno_hijo.push_back("RK_DESCARGAS_HIJO_RUTA=" + lenta);
    std::vector<char*> envp;
    for (auto& s : entorno_hijo) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string filtro = "--gtest_filter=DescargasHijo.*";
    char* argv[] = {const_cast<char*>(propio.c_str()), filtro.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, propio.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // Killed once the slow download is under way, at a random moment of it.
    const auto limite = std::chrono::steady_clock::now() + 20s;
    while (con_final(".part").empty() && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(azar() % 800));
    ::kill(pid, SIGKILL);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    ASSERT_TRUE(WIFSIGNALED(estado));

    // The list reads whole; the interrupted track is neither an entry nor listed.
    auto lista = comun::json_leer<std::vector<Descarga>>(archivo_leer(lista_ruta()));
    ASSERT_TRUE(lista) << lista.error();
    EXPECT_TRUE(apartadas().empty());
    EXPECT_FALSE(fs::exists(rutas(lenta).audio));
    for (const auto& d : descargas_listar(entorno_)) EXPECT_NE(d.ruta, lenta);
    // What it left is only partial files, which the next start removes.
    for (const auto& n : con_final(".part")) fs::remove(carpeta_ / n);
  }
}

}  // namespace
}  // namespace rk::stream
