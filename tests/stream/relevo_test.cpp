// The relay of server tracks against the fake account server: every row of its decision,
// the cache it fills (and never leaves half-written), and remote-track registration.
#include "stream/relevo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <thread>

#include "cliente_crudo.h"
#include "comun/hashes.h"
#include "con_cuenta_falsa.h"
#include "disco_privado.h"
#include "stream/servidor_medios.h"
#include "support/archivos_prueba.h"
#include "support/hilos_proceso.h"

namespace rk::stream {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using prueba::cabecera;
using prueba::partir;
using pruebas::archivo_leer;

class Relevo : public prueba::ConCuentaFalsa {
 protected:
  // Tracks of about 1.2 MB: long enough for a transfer to be caught in the middle.
  virtual int segundos() const { return 300; }

  void SetUp() override {
    preparar("relevo", 3, segundos());
    carpeta_ = raiz_ / "audio";
    fs::create_directories(carpeta_);
    entorno_.carpeta_audio = carpeta_;
    entorno_.cliente = cliente();
    entorno_.registro = &registro_;
    entorno_.base = [this] { return base_; };
    arrancar();
  }
  void TearDown() override {
    servidor_.reset();
    ConCuentaFalsa::TearDown();
  }

  void arrancar() {
    OpcionesServidorMedios o;
    o.carpetas = std::vector<std::string>{};
    o.relevo = relevo_manejador(entorno_);
    o.limites = limites_;
    auto abierto = ServidorHttpMedios::abrir(std::move(o), token_);
    ASSERT_TRUE(abierto) << abierto.error();
    servidor_ = std::move(*abierto);
    base_ = url_base_texto(servidor_->estado());
  }

  // Registers the track and answers its id.
  std::string registrar(const std::string& ruta) {
    auto r = remoto_preparar(falsa_->base(), "token-bar", ruta, entorno_);
    EXPECT_TRUE(r) << r.error();
    if (!r) return "";
    return r->substr(r->rfind('/') + 1);
  }

  std::string peticion(const std::string& id, const std::string& metodo, const std::string& rango) const {
    std::string p = metodo + " /" + token_ + "/_ondal/" + id + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!rango.empty()) p += "Range: " + rango + "\r\n";
    return p + "\r\n";
  }
  prueba::Partes pedir(const std::string& id, const std::string& metodo = "GET", const std::string& rango = "") {
    auto l = prueba::pedir(servidor_->estado().puerto, peticion(id, metodo, rango));
    EXPECT_TRUE(l.cerrada);
    return partir(l.datos);
  }

  std::vector<std::string> con_extension(const std::string& ext) const {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(carpeta_))
      if (e.path().filename().string().ends_with(ext)) r.push_back(e.path().filename().string());
    return r;
  }
  RutasCacheAudio rutas(const std::string& ruta) const { return cache_audio_rutas(carpeta_, ruta); }
  // Waits for the relays still running to drop their partial files.
  bool sin_parciales(std::chrono::milliseconds limite = 10s) const {
    auto fin = std::chrono::steady_clock::now() + limite;
    while (!con_extension(".part").empty()) {
      if (std::chrono::steady_clock::now() > fin) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  fs::path carpeta_;
  RegistroMediosRemotos registro_;
  EntornoRelevo entorno_;
  LimitesConexion limites_;
  std::string token_ = comun::id_aleatorio_hex(24);
  std::string base_;
  std::unique_ptr<ServidorHttpMedios> servidor_;
};

constexpr const char* kExponer = "Content-Length, Content-Range, Accept-Ranges";

TEST_F(Relevo, TablaDeDecision) {
  const std::string ruta = pista(0);
  const std::string archivo = contenido(ruta);
  const std::string n = std::to_string(archivo.size());
  const std::string ultimo = std::to_string(archivo.size() - 1);

  enum class Cuerpo { archivo, desde5000, dos, vacio, error };
  struct Caso {
    const char* nombre;
    bool guardada;  // the entry is in the cache before the request
    std::function<void()> preparar;
    const char* metodo;
    std::string rango;
    // expected
    std::string estado_linea;
    Cuerpo cuerpo;
    bool guarda;      // the entry is in the cache afterwards
    int al_servidor;  // media requests the fake saw
    std::vector<std::pair<std::string, std::string>> cabeceras = {};
  } casos[] = {
      {"falta, 200 con longitud", false, [] {}, "GET", "", "HTTP/1.1 200 OK", Cuerpo::archivo, true, 1,
       {{"Content-Length", n}, {"Content-Type", "audio/mpeg"}, {"Accept-Ranges", "bytes"}, {"Content-Range", ""}}},
      {"falta, 206 desde el byte 0", false, [] {}, "GET", "bytes=0-", "HTTP/1.1 206 Partial Content", Cuerpo::archivo,
       true, 1, {{"Content-Range", "bytes 0-" + ultimo + "/" + n}, {"Content-Length", n}}},
      {"falta, 206 de un salto", false, [] {}, "GET", "bytes=5000-", "HTTP/1.1 206 Partial Content",
       Cuerpo::desde5000, false, 1, {{"Content-Range", "bytes 5000-" + ultimo + "/" + n}}},
      {"falta, 200 sin longitud", false, [] { regla({{"ruta", "/player/media"}, {"sin_longitud", true}}); }, "GET",
       "", "HTTP/1.1 200 OK", Cuerpo::archivo, false, 1, {{"Content-Length", ""}}},
      {"falta, 200 de longitud 0", false,
       [] {
         regla({{"ruta", "/player/media"}, {"estado", 200}, {"cuerpo", ""},
                {"cabeceras", {{"Content-Type", "audio/mpeg"}}}});
       },
       "GET", "", "HTTP/1.1 200 OK", Cuerpo::vacio, false, 1, {{"Content-Length", "0"}}},
      {"falta, HEAD", false, [] {}, "HEAD", "", "HTTP/1.1 200 OK", Cuerpo::vacio, false, 1,
       {{"Content-Length", n}, {"Content-Type", "audio/mpeg"}}},
      {"el servidor responde 416", false, [] {}, "GET", "bytes=" + n + "-", "HTTP/1.1 416 Range Not Satisfiable",
       Cuerpo::vacio, false, 1, {{"Content-Range", "bytes */" + n}}},
      {"el servidor responde 404", false, [] { regla({{"ruta", "/player/media"}, {"estado", 404}}); }, "GET", "",
       "HTTP/1.1 502 Bad Gateway", Cuerpo::error, false, 1},
      {"el servidor manda html", false,
       [] { regla({{"ruta", "/player/media"}, {"cabeceras", {{"Content-Type", "text/html; charset=utf-8"}}}}); },
       "GET", "", "HTTP/1.1 502 Bad Gateway", Cuerpo::error, false, 1},
      {"el servidor responde 500", false, [] { regla({{"ruta", "/player/media"}, {"estado", 500}}); }, "GET", "",
       "HTTP/1.1 502 Bad Gateway", Cuerpo::error, false, 1},
      {"el servidor redirige", false, [] { regla({{"ruta", "/player/media"}, {"redirigir", "misma"}}); }, "GET", "",
       "HTTP/1.1 502 Bad Gateway", Cuerpo::error, false, 1},
      {"guardada, sin rango", true, [] {}, "GET", "", "HTTP/1.1 200 OK", Cuerpo::archivo, true, 0,
       {{"Content-Length", n}, {"Content-Type", "audio/ogg"}, {"Accept-Ranges", "bytes"}, {"Content-Range", ""},
        {"Cache-Control", "no-store"}}},
      {"guardada, rango", true, [] {}, "GET", "bytes=0-1", "HTTP/1.1 206 Partial Content", Cuerpo::dos, true, 0,
       {{"Content-Range", "bytes 0-1/" + n}, {"Content-Length", "2"}}},
      {"guardada, rango imposible", true, [] {}, "GET", "bytes=" + n + "-", "HTTP/1.1 416 Range Not Satisfiable",
       Cuerpo::vacio, true, 0, {{"Content-Range", "bytes */" + n}}},
      {"guardada, HEAD", true, [] {}, "HEAD", "", "HTTP/1.1 200 OK", Cuerpo::vacio, true, 0,
       {{"Content-Length", n}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    falsa_->control("DELETE", "/reglas");
    for (const auto& e : fs::directory_iterator(carpeta_)) fs::remove(e.path());
    const auto r = rutas(ruta);
    if (c.guardada) {
      std::ofstream(r.audio, std::ios::binary) << archivo;
      std::ofstream(r.tipo) << "audio/ogg\n";
      const timespec viejo[2] = {{1000, 0}, {1000, 0}};
      ::utimensat(AT_FDCWD, r.audio.c_str(), viejo, 0);
    }
    const std::string id = registrar(ruta);
    falsa_->control("DELETE", "/registro");
    c.preparar();

    const auto p = pedir(id, c.metodo, c.rango);
    EXPECT_EQ(p.cabeza.substr(0, p.cabeza.find("\r\n")), c.estado_linea);
    for (const auto& [nombre, valor] : c.cabeceras) EXPECT_EQ(cabecera(p.cabeza, nombre), valor) << nombre;
    switch (c.cuerpo) {
      case Cuerpo::archivo: EXPECT_TRUE(p.cuerpo == archivo) << p.cuerpo.size(); break;
      case Cuerpo::desde5000: EXPECT_TRUE(p.cuerpo == archivo.substr(5000)) << p.cuerpo.size(); break;
      case Cuerpo::dos: EXPECT_EQ(p.cuerpo, archivo.substr(0, 2)); break;
      case Cuerpo::vacio: EXPECT_EQ(p.cuerpo, ""); break;
      case Cuerpo::error:
        EXPECT_EQ(p.cuerpo, "No se pudo abrir el audio en Ondal");
        EXPECT_EQ(cabecera(p.cabeza, "Content-Type"), "text/plain; charset=utf-8");
        break;
    }
    if (c.cuerpo != Cuerpo::error && c.estado_linea.find("416") == std::string::npos) {
      EXPECT_EQ(cabecera(p.cabeza, "Access-Control-Expose-Headers"), kExponer);
    }
    EXPECT_EQ(cabecera(p.cabeza, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(cabecera(p.cabeza, "Connection"), "close");
    EXPECT_EQ(cabecera(p.cabeza, "Transfer-Encoding"), "");

    const json vistos = medios_pedidos();
    ASSERT_EQ(static_cast<int>(vistos.size()), c.al_servidor) << vistos.dump();
    for (const auto& v : vistos) {
      EXPECT_EQ(v["metodo"], c.metodo);
      EXPECT_EQ(v["cabeceras"].value("range", ""), c.rango);
      EXPECT_EQ(v["cabeceras"]["user-agent"], "RukCantarel/1.1 (audio relay)");
      EXPECT_EQ(v["cabeceras"]["x-ruk-device"], "equipo-relevo");
    }
    EXPECT_EQ(fs::exists(r.audio), c.guarda);
    if (c.guarda) {
      EXPECT_TRUE(archivo_leer(r.audio) == archivo);
      struct stat info;
      ASSERT_EQ(::stat(r.audio.c_str(), &info), 0);
      EXPECT_GT(info.st_mtim.tv_sec, 1'600'000'000) << "played, so touched";
      if (!c.guardada) {
        EXPECT_EQ(archivo_leer(r.tipo), "audio/mpeg");
      }
    }
    EXPECT_TRUE(sin_parciales());
  }
}

TEST_F(Relevo, SinServidorTresIntentosY502) {
  const std::string id = registrar(pista(0));
  regla({{"ruta", "/player/media"}, {"soltar", true}, {"veces", 0}});
  const auto p = pedir(id);
  EXPECT_EQ(p.cabeza.substr(0, p.cabeza.find("\r\n")), "HTTP/1.1 502 Bad Gateway");
  EXPECT_EQ(p.cuerpo, "No se pudo abrir el audio en Ondal");
  EXPECT_EQ(*esperas_, (std::vector<long>{350, 700, 1050}));
  EXPECT_TRUE(con_extension(".part").empty());
}

TEST_F(Relevo, BloqueadoOIdDesconocido) {
  const std::string ruta = pista(1);
  const std::string id = registrar(ruta);
  EXPECT_EQ(pedir(id).cabeza.substr(0, 15), "HTTP/1.1 200 OK");
  ASSERT_TRUE(fs::exists(rutas(ruta).audio));

  auto p = pedir("0123456789abcdef01234567");
  EXPECT_EQ(p.cabeza.substr(0, 22), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(p.cuerpo, "Audio no disponible");
  EXPECT_EQ(pedir(id + "x").cuerpo, "Audio no disponible") << "the id is used as it stands";

  identidad_->disco.baneado = true;
  falsa_->control("DELETE", "/registro");
  for (const std::string& cual : {id, std::string("0123456789abcdef01234567")}) {
    p = pedir(cual);
    EXPECT_EQ(p.cabeza.substr(0, 22), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(p.cuerpo, "Equipo bloqueado");
  }
  EXPECT_TRUE(medios_pedidos().empty()) << "not even a cached track";
}

TEST_F(Relevo, ElBaneoDelServidorCierraElRelevo) {
  const std::string id = registrar(pista(0));
  falsa_->control("POST", "/banear", {{"equipo_id", "equipo-relevo"}, {"motivo", "Sin pago"}});
  auto p = pedir(id);
  EXPECT_EQ(p.cuerpo, "No se pudo abrir el audio en Ondal") << "the server's text stays in the back end";
  EXPECT_TRUE(identidad_->disco.baneado);
  EXPECT_EQ(identidad_->disco.motivo, "Sin pago");
  EXPECT_EQ(pedir(id).cuerpo, "Equipo bloqueado");
}

TEST_F(Relevo, SinTipoDelServidorSeGuardaAudioMpegYUnRangoRaroPideTodo) {
  const std::string ruta = pista(2);
  const std::string id = registrar(ruta);
  regla({{"ruta", "/player/media"}, {"quitar_cabeceras", {"Content-Type"}}});
  falsa_->control("DELETE", "/registro");
  // Not one well-formed range: nothing goes upstream, the whole file comes back and is kept.
  const auto p = pedir(id, "GET", "bytes=0-1,5-9");
  EXPECT_EQ(p.cabeza.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(cabecera(p.cabeza, "Content-Type"), "");
  EXPECT_TRUE(p.cuerpo == contenido(ruta));
  EXPECT_FALSE(medios_pedidos()[0]["cabeceras"].contains("range"));
  EXPECT_EQ(archivo_leer(rutas(ruta).tipo), "audio/mpeg");
  EXPECT_EQ(cabecera(pedir(id).cabeza, "Content-Type"), "audio/mpeg");
}

TEST_F(Relevo, SoloSeGuardaHastaElLimiteDeTamano) {
  const std::string ruta = pista(0);
  const auto tam = contenido(ruta).size();
  for (auto [limite, guarda] : {std::pair{tam - 1, false}, std::pair{tam, true}}) {
    SCOPED_TRACE(limite);
    entorno_.mayor_guardable = limite;
    arrancar();
    const std::string id = registrar(ruta);
    EXPECT_EQ(pedir(id, "GET", "bytes=0-").cuerpo.size(), tam);
    EXPECT_EQ(fs::exists(rutas(ruta).audio), guarda);
    EXPECT_TRUE(con_extension(".part").empty());
  }
}

// ---- failures leave no partial file ----

TEST_F(Relevo, CorteDelServidorNoDejaNada) {
  const std::string ruta = pista(0);
  const std::string id = registrar(ruta);
  regla({{"ruta", "/player/media"}, {"cortar_tras", 300000}});
  const auto p = pedir(id, "GET", "bytes=0-");
  EXPECT_EQ(p.cabeza.substr(0, 28), "HTTP/1.1 206 Partial Content");
  EXPECT_EQ(p.cuerpo.size(), 300000u) << "the page gets what came, then the close";
  EXPECT_TRUE(sin_parciales());
  EXPECT_FALSE(fs::exists(rutas(ruta).audio));
}

TEST_F(Relevo, LaPaginaSeVaYSuParcialSeBorra) {
  const std::string ruta = pista(0);
  const std::string id = registrar(ruta);
  regla({{"ruta", "/player/media"}, {"goteo", {{"bytes", 16384}, {"intervalo_ms", 20}}}});
  comun::Descriptor fd = prueba::conectar(servidor_->estado().puerto);
  prueba::enviar(fd.fd(), peticion(id, "GET", "bytes=0-"));
  std::string llegado;
  char buf[65536];
  while (llegado.size() < 100000) {
    ssize_t n = ::recv(fd.fd(), buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    llegado.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(con_extension(".part").size(), 1u) << "the cache fills while the page plays";
  fd.cerrar();
  EXPECT_TRUE(sin_parciales());
  EXPECT_FALSE(fs::exists(rutas(ruta).audio));
}

TEST_F(Relevo, UnSaltoDuranteLaPrimeraVueltaNoGuardaNada) {
  // The media element reads from the start, seeks, and drops its first connection.
  const std::string ruta = pista(0);
  const std::string archivo = contenido(ruta);
  const std::string id = registrar(ruta);
  regla({{"ruta", "/player/media"}, {"goteo", {{"bytes", 16384}, {"intervalo_ms", 20}}}, {"veces", 0}});
  comun::Descriptor fd = prueba::conectar(servidor_->estado().puerto);
  prueba::enviar(fd.fd(), peticion(id, "GET", "bytes=0-"));
  ASSERT_TRUE(prueba::llega_algo(fd.fd(), 10s));
  const auto salto = pedir(id, "GET", "bytes=1000000-");
  EXPECT_EQ(cabecera(salto.cabeza, "Content-Range"),
            "bytes 1000000-" + std::to_string(archivo.size() - 1) + "/" + std::to_string(archivo.size()));
  EXPECT_TRUE(salto.cuerpo == archivo.substr(1000000));
  fd.cerrar();
  EXPECT_TRUE(sin_parciales());
  EXPECT_TRUE(con_extension(".audio").empty());

  // A later play from the start to the end keeps it.
  falsa_->control("DELETE", "/reglas");
  EXPECT_TRUE(pedir(id, "GET", "bytes=0-").cuerpo == archivo);
  EXPECT_TRUE(archivo_leer(rutas(ruta).audio) == archivo);
}

TEST_F(Relevo, DosRelevosDeLaMismaPistaALaVez) {
  const std::string ruta = pista(1);
  const std::string archivo = contenido(ruta);
  const std::string id = registrar(ruta);
  falsa_->control("DELETE", "/registro");
  regla({{"ruta", "/player/media"}, {"goteo", {{"bytes", 32768}, {"intervalo_ms", 10}}}, {"veces", 0}});
  prueba::Partes a, b;
  std::thread otro([&] { b = pedir(id, "GET", "bytes=0-"); });
  a = pedir(id, "GET", "bytes=0-");
  otro.join();
  EXPECT_TRUE(a.cuerpo == archivo);
  EXPECT_TRUE(b.cuerpo == archivo);
  EXPECT_EQ(medios_pedidos().size(), 2u) << "each found the entry missing and asked on its own";
  EXPECT_TRUE(archivo_leer(rutas(ruta).audio) == archivo);
  EXPECT_EQ(archivo_leer(rutas(ruta).tipo), "audio/mpeg");
  EXPECT_TRUE(con_extension(".part").empty());
}

// A full disk: the partial file fails mid-way on a 256 KiB file system of its own (a private
// mount namespace, so nothing outside this test process sees it).
class RelevoDiscoLleno : public prueba::EnDiscoPrivado<Relevo> {
 protected:
  RelevoDiscoLleno() : EnDiscoPrivado("256k") {}
};

TEST_F(RelevoDiscoLleno, LaPaginaSeSirveEnteraYNoQuedaNada) {
  const std::string ruta = pista(0);
  const std::string archivo = contenido(ruta);
  ASSERT_GT(archivo.size(), 256u * 1024);
  const std::string id = registrar(ruta);
  const auto p = pedir(id, "GET", "bytes=0-");
  EXPECT_TRUE(p.cuerpo == archivo) << p.cuerpo.size();
  EXPECT_TRUE(con_extension(".part").empty());
  EXPECT_TRUE(con_extension(".audio").empty());
}

// ---- hostile local clients ----

// Connections from a process of its own (so they take none of this process's descriptors),
// each sending its request and never reading; they stay open until the object goes.
class Inundacion {
 public:
  Inundacion(std::uint16_t puerto, const std::vector<std::string>& peticiones) {
    int listo[2], fin[2];
    if (::pipe2(listo, O_CLOEXEC) != 0 || ::pipe2(fin, O_CLOEXEC) != 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only system calls from here on: this process has other threads.
      ::close(listo[0]);
      ::close(fin[1]);
      rlimit l{};
      ::getrlimit(RLIMIT_NOFILE, &l);
      l.rlim_cur = l.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &l);
      const int poco = 4096;  // a small window: the server's side fills up sooner
      for (const auto& p : peticiones) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) ::_exit(1);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &poco, sizeof poco);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(2);
        (void)!::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
      }
      (void)!::write(listo[1], "1", 1);
      char c;
      while (::read(fin[0], &c, 1) != 0) {
      }
      ::_exit(0);
    }
    ::close(listo[1]);
    ::close(fin[0]);
    listo_ = comun::Descriptor(listo[0]);
    fin_ = comun::Descriptor(fin[1]);
  }
  ~Inundacion() {
    fin_.cerrar();
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // Every connection made and its request sent.
  bool lista(std::chrono::milliseconds limite) {
    if (!listo_ || !prueba::llega_algo(listo_.fd(), limite)) return false;
    char c;
    return ::read(listo_.fd(), &c, 1) == 1;
  }

 private:
  pid_t pid_ = -1;
  comun::Descriptor listo_, fin_;
};

// Tracks of about 8 MB: more than a page that reads nothing leaves room for in its socket
// and the relay's ring, so such a relay stays stuck on it.
//
// A page that reads nothing would hold its relay for ten minutes here, and a request could
// wait as long for a thread: a player's request answered within a minute was not kept
// behind them, however loaded the machine is.
class RelevoHostil : public Relevo {
 protected:
  int segundos() const override { return 2000; }
  void SetUp() override {
    limites_.espera_escritura = std::chrono::minutes(10);
    limites_.espera_cola = std::chrono::minutes(10);
    Relevo::SetUp();
  }

  // The player's request for `id`: the time to its head (none past a minute) and the whole
  // reply.
  std::pair<std::optional<double>, prueba::Partes> reproducir(const std::string& id) {
    const auto t0 = std::chrono::steady_clock::now();
    comun::Descriptor fd = prueba::conectar(servidor_->estado().puerto);
    prueba::enviar(fd.fd(), peticion(id, "GET", "bytes=0-"));
    if (!prueba::llega_algo(fd.fd(), 60s)) return {};
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    auto l = prueba::leer_hasta_cierre(fd.fd(), 60s);
    EXPECT_TRUE(l.cerrada);
    return {ms, partir(l.datos)};
  }
  // Until the fake has had `n` GET requests for track `i` (the relays are under way).
  bool pedidas(int i, std::size_t n) {
    const json f = falsa_->control("GET", "/catalogo")[i]["f"];
    const auto fin = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      std::size_t vistas = 0;
      for (const auto& v : medios_pedidos()) vistas += v["metodo"] == "GET" && v["parametros"]["f"] == f;
      if (vistas >= n) return true;
      if (std::chrono::steady_clock::now() > fin) return false;
      std::this_thread::sleep_for(50ms);
    }
  }
};

// 64 pages that ask for a track that is not cached and never read hold every relay
// thread: the player's next request still gets its head at once (it took 45 to 100 s when
// they held the threads until their sends timed out one by one; here that would be ten
// minutes).
TEST_F(RelevoHostil, ElReproductorPasaEntre64RelevosQueNoLeen) {
  const std::string ajena = pista(0), propia = pista(1);
  const std::string id_ajena = registrar(ajena), id_propia = registrar(propia);
  Inundacion inundacion(servidor_->estado().puerto, std::vector<std::string>(64, peticion(id_ajena, "GET", "bytes=0-")));
  ASSERT_TRUE(inundacion.lista(30s));
  ASSERT_TRUE(pedidas(0, 32)) << medios_pedidos().size();

  auto [ms, r] = reproducir(id_propia);
  ASSERT_TRUE(ms) << "the player's request waited behind the pages that do not read";
  std::printf("cabeza del relevo del reproductor entre 64 relevos que no leen: %.0f ms\n", *ms);
  EXPECT_EQ(r.cabeza.substr(0, 28), "HTTP/1.1 206 Partial Content");
  EXPECT_TRUE(r.cuerpo == contenido(propia)) << r.cuerpo.size();
}

// 1,000 pages that never read, half of them on a cached track (served by the loops like a
// local file) and half on one that is not (relay threads), with the descriptor limit of a
// desktop session (1,024): the player's request is answered at once, and the program still
// has descriptors for its own files and the page's bridge.
TEST_F(RelevoHostil, ElReproductorPasaEntreMilRelevosQueNoLeen) {
  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &antes), 0);
  if (antes.rlim_max < 2048) GTEST_SKIP() << "the clients' process needs more than 1,024 descriptors";
  rlimit limite = antes;
  limite.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limite), 0);
  struct Restaurar {
    rlimit l;
    ~Restaurar() { ::setrlimit(RLIMIT_NOFILE, &l); }
  } restaurar{antes};
  arrancar();  // sized for this limit

  const std::string ajena = pista(0), propia = pista(1), guardada = pista(2);
  const auto r_guardada = rutas(guardada);
  pruebas::archivo_escribir(r_guardada.audio, contenido(guardada));
  const std::string id_ajena = registrar(ajena), id_propia = registrar(propia), id_guardada = registrar(guardada);
  std::vector<std::string> peticiones;
  for (int i = 0; i < 1000; ++i) peticiones.push_back(peticion(i % 2 ? id_ajena : id_guardada, "GET", "bytes=0-"));
  {
    Inundacion inundacion(servidor_->estado().puerto, peticiones);
    ASSERT_TRUE(inundacion.lista(60s));
    ASSERT_TRUE(pedidas(0, 16));

    auto [ms, r] = reproducir(id_propia);
    ASSERT_TRUE(ms) << "the player's request waited behind the pages that do not read";
    std::printf("cabeza del relevo del reproductor entre 1000 relevos que no leen: %.0f ms\n", *ms);
    EXPECT_EQ(r.cabeza.substr(0, 28), "HTTP/1.1 206 Partial Content");
    EXPECT_TRUE(r.cuerpo == contenido(propia)) << r.cuerpo.size();

    // The reserve: the program can still open its files.
    std::vector<comun::Descriptor> propios;
    for (int i = 0; i < 128; ++i) propios.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    for (const auto& d : propios) EXPECT_TRUE(d.valido());
    EXPECT_EQ(pedir(id_guardada, "GET", "bytes=0-1").cuerpo, contenido(guardada).substr(0, 2));
  }
  servidor_.reset();
}

// Closing the server ends a relay still waiting for the account server's reply (its
// settings and cache folder go with the server) instead of leaving it to the wait's limit.
TEST_F(Relevo, CerrarElServidorTerminaElRelevoQueEsperaAlServidor) {
  entorno_.inactividad = 10min;  // far beyond the test's patience
  servidor_.reset();
  arrancar();
  const std::string id = registrar(pista(0));
  regla({{"ruta", "/player/media"}, {"metodo", "GET"}, {"retraso_ms", 60000}});
  comun::Descriptor fd = prueba::conectar(servidor_->estado().puerto);
  prueba::enviar(fd.fd(), peticion(id, "GET", "bytes=0-"));
  const auto hay_relevo = [] { return pruebas::hilos_llamados("medios-relevo") > 0; };
  for (int i = 0; i < 1000 && !hay_relevo(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(hay_relevo());
  std::this_thread::sleep_for(200ms);  // its request is on the way

  auto cierre = std::async(std::launch::async, [&] { servidor_.reset(); });
  ASSERT_EQ(cierre.wait_for(30s), std::future_status::ready);
  for (int i = 0; i < 200 && hay_relevo(); ++i) std::this_thread::sleep_for(10ms);  // the thread's own exit
  EXPECT_FALSE(hay_relevo()) << "a relay outlived the server";
  EXPECT_TRUE(prueba::leer_hasta_cierre(fd.fd(), 10s).cerrada);
}

// ---- registration ----

TEST_F(Relevo, RegistrarCompruebaConHeadSalvoSiEstaGuardada) {
  const std::string ruta = pista(0);
  auto r = remoto_preparar(falsa_->base(), "token-bar", ruta, entorno_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(std::regex_match(*r, std::regex(std::regex_replace(base_, std::regex("\\."), "\\.") + "/_ondal/[0-9a-f]{24}")))
      << *r;
  json vistos = medios_pedidos();
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0]["metodo"], "HEAD");
  EXPECT_EQ(vistos[0]["parametros"]["token"], "token-bar");
  EXPECT_EQ(vistos[0]["cabeceras"]["x-ruk-session"], "sesion-relevo");

  // Gone from the server: the command answers its text and registers nothing.
  falsa_->control("DELETE", "/registro");
  regla({{"ruta", "/player/media"}, {"estado", 404}});
  auto no = remoto_preparar(falsa_->base(), "token-bar", ruta, entorno_);
  ASSERT_FALSE(no);
  EXPECT_EQ(no.error(), "El archivo de esta canción ya no está disponible en el proveedor. Elige otra canción.");

  // Cached: no request at all, so it registers with the server down.
  std::ofstream(rutas(ruta).audio) << "bytes";
  regla({{"ruta", "/player/media"}, {"soltar", true}, {"veces", 0}});
  falsa_->control("DELETE", "/registro");
  auto guardada = remoto_preparar(falsa_->base(), "token-bar", ruta + "&dl=1", entorno_);
  ASSERT_TRUE(guardada) << guardada.error();
  EXPECT_TRUE(medios_pedidos().empty());
  EXPECT_TRUE(esperas_->empty());
}

// A link planted under an entry's name, to a file outside the cache, is no entry: the track
// is checked and fetched from the server, the link replaced by the real entry, and the outside
// file neither served, touched nor changed.
TEST_F(Relevo, UnEnlacePlantadoEnLaCacheNoSeSirve) {
  const std::string ruta = pista(1);
  const std::string archivo = contenido(ruta);
  const fs::path fuera = raiz_ / "secreto.txt";
  std::ofstream(fuera) << "secreto";
  const timespec viejo[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, fuera.c_str(), viejo, 0), 0);
  fs::create_symlink(fuera, rutas(ruta).audio);

  const std::string id = registrar(ruta);
  json vistos = medios_pedidos();
  ASSERT_EQ(vistos.size(), 1u) << "not taken as cached: checked with the server";
  EXPECT_EQ(vistos[0]["metodo"], "HEAD");

  const auto p = pedir(id);
  EXPECT_EQ(p.cabeza.substr(0, p.cabeza.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_TRUE(p.cuerpo == archivo) << p.cuerpo.size();
  EXPECT_TRUE(sin_parciales());
  EXPECT_FALSE(fs::is_symlink(rutas(ruta).audio));
  EXPECT_TRUE(archivo_leer(rutas(ruta).audio) == archivo);
  EXPECT_EQ(archivo_leer(fuera), "secreto");
  struct stat info;
  ASSERT_EQ(::stat(fuera.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1000) << "the outside file was not touched";
}

TEST_F(Relevo, RutaInvalidaSeRechazaAntesDeCualquierPeticion) {
  const std::string buena = pista(0);
  std::ofstream(rutas("/otra?f=x").audio) << "guardada";  // cached or not, the check comes first
  for (std::string ruta : {std::string("/otra?f=x"), std::string("/player/media"), buena + "#frag",
                           buena + "\n", buena + "\r\nX-Otra: 1", buena + std::string(1, '\0') + "x"}) {
    auto r = remoto_preparar(falsa_->base(), "token-bar", ruta, entorno_);
    ASSERT_FALSE(r) << ruta;
    EXPECT_EQ(r.error(), "Solicitud de audio inválida.");
  }
  EXPECT_TRUE(medios_pedidos().empty());
}

TEST_F(Relevo, ElRegistroGuardaLasUltimas32) {
  const std::string ruta = pista(2);
  std::ofstream(rutas(ruta).audio) << "ya guardada";  // registrations without the network
  std::vector<std::string> ids;
  for (int i = 0; i < 33; ++i) ids.push_back(registrar(ruta));
  EXPECT_NE(ids[1], ids[2]) << "the same track twice gets two addresses";
  EXPECT_EQ(pedir(ids[0]).cuerpo, "Audio no disponible");
  for (int i : {1, 2, 32}) EXPECT_EQ(pedir(ids[i]).cuerpo, "ya guardada") << i;
}

}  // namespace
}  // namespace rk::stream
