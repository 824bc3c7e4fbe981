/*
 * Runs a local HTTP media server against real sockets and real files, and checks its replies down
 * to the byte. The fixture builds a fresh folder of media files and starts a server over it; a
 * test then sends raw request text through pedir(), which fills in the token and folder and
 * expects the server to close the connection after its reply. Tests that need partial requests,
 * silence or several clients at once work on descriptors directly. The music folders, program
 * folders and relay handler are also reachable through process-wide setters, so a test that
 * changes them puts them back before it ends. The last tests leave the fixture aside and cover the
 * process's single server, the descriptor budget and a failed start.
 */
#include "stream/servidor_medios.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>
#include <vector>

#include "cliente_crudo.h"
#include "comun/ascii.h"
#include "comun/hashes.h"
#include "stream/carpetas_servidas.h"
#include "stream/conexion.h"
#include "stream/respuestas.h"
#include "stream/ruta_url.h"

namespace rk::stream {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using prueba::cabecera;
using prueba::partir;

// Bytes of the 1000-byte test file: position i holds i % 251.
std::string patron(std::size_t n) {
  // Because 251 is prime and not a divisor of the offsets used here, a slice read from the wrong
  // place differs from the right one: position 500 holds 249 and position 900 holds 147. A reply
  // that is off by a few bytes therefore fails on content, not just on length.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

// Binary mode keeps the bytes as given, and the stream's destructor flushes and closes the file
// before the function returns, so a request sent right afterwards finds the full content.
void escribir(const fs::path& p, const std::string& datos) {
  std::ofstream f(p, std::ios::binary);
  f << datos;
}

// A folder of media files and a server of our own over it.
class ServidorMediosPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes that run at the same time out of each other's
    // folders.
    carpeta_ = fs::temp_directory_path() / ("rk-medios-" + comun::id_aleatorio_hex(16));
    // One call makes both the test folder and a directory inside it whose name ends like a media
    // file, so that a test can show that the extension alone does not get something served.
    fs::create_directories(carpeta_ / "carpeta.mp3");
    escribir(carpeta_ / "a.mp3", patron(1000));
    escribir(carpeta_ / "vacio.mp3", "");
    escribir(carpeta_ / "mi canción.mp3", "con acento");
    escribir(carpeta_ / "CANCIÓN.MP3", "mayus");
    escribir(carpeta_ / "clip.M4V", "video");
    escribir(carpeta_ / "notas.txt", "texto");
    // The percent sign is part of the name on disk. '%zz' is not a valid escape, so a request that
    // contains it has to reach this file with the text left as it is.
    escribir(carpeta_ / "x%zz.mp3", "literal");
    fs::create_symlink(carpeta_ / "a.mp3", carpeta_ / "enlace.mp3");
  }
  void TearDown() override {
    // The server is destroyed before its folder is deleted, so it is not left running over files
    // that are disappearing. The error_code overload keeps a failed deletion from throwing out of
    // the teardown.
    servidor_.reset();
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
  }

  // The test folder is the one served unless a test says otherwise.
  void arrancar(OpcionesServidorMedios opciones = {}) {
    // A list set by the test is kept, even an empty one; just an unset list is replaced. A test
    // that wants the server to follow the process-wide lists therefore cannot use this helper and
    // calls abrir() itself.
    if (!opciones.carpetas) opciones.carpetas = std::vector<std::string>{carpeta_.string()};
    auto abierto = ServidorHttpMedios::abrir(std::move(opciones), token_);
    ASSERT_TRUE(abierto) << abierto.error();
    servidor_ = std::move(*abierto);
  }
  // Valid only once arrancar() or the test itself has put a server in servidor_, since the pointer
  // is dereferenced without a check. pedir() depends on this too.
  std::uint16_t puerto() const { return servidor_->estado().puerto; }

  // {t} is the token, {d} the folder's encoded absolute path (it begins with '/').
  std::string llenar(std::string s) const {
    for (auto [marca, valor] : {std::pair<std::string, std::string>{"{t}", token_},
                                {"{d}", ruta_codificar(carpeta_.string())}}) {
      // The search starts again from the beginning after each replacement, so it ends only because
      // neither value contains its own marker. As {d} brings its own '/', "/{t}/{d}/a.mp3" becomes
      // the token followed by two slashes and the absolute path.
      for (size_t i; (i = s.find(marca)) != std::string::npos;) s.replace(i, marca.size(), valor);
    }
    return s;
  }
  // Returns the raw reply, head and body together. With cerrar_escritura the client ends its
  // sending side after the request, which lets a test finish a head without an empty line.
  std::string pedir(const std::string& peticion, bool cerrar_escritura = false) {
    auto l = prueba::pedir(puerto(), llenar(peticion), cerrar_escritura);
    EXPECT_TRUE(l.cerrada) << "the server kept the connection open";
    return l.datos;
  }

  fs::path carpeta_;
  // Fixed rather than random so that the request table can spell out near misses of it: the same
  // 24 characters in upper case, one character fewer and one more.
  std::string token_ = "0123456789abcdef01234567";
  std::unique_ptr<ServidorHttpMedios> servidor_;
};

// ---- Whole replies, byte for byte ----

TEST_F(ServidorMediosPrueba, CabezasExactasDeArchivoYErrores) {
  arrancar();
  // Whole replies are compared, so the order of the header lines counts as well as their values.
  // In the 416 case the range starts at 1000, one past the last position 999, and the reply has
  // Content-Length 0 and no body.
  const std::string a = patron(1000);
  EXPECT_EQ(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nHost: x\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: 1000\r\n"
            "Accept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n" + a);
  EXPECT_EQ(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=10-19\r\n\r\n"),
            "HTTP/1.1 206 Partial Content\r\nContent-Type: audio/mpeg\r\nContent-Length: 10\r\n"
            "Accept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n"
            "Content-Range: bytes 10-19/1000\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n" + a.substr(10, 10));
  EXPECT_EQ(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n"),
            "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\n"
            "Access-Control-Allow-Origin: *\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(pedir("POST /{t}/{d}/a.mp3 HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "Access-Control-Allow-Origin: *\r\nContent-Length: 15\r\nConnection: close\r\n\r\n"
            "Solo GET y HEAD");
  EXPECT_EQ(pedir("GET /{t} HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "Access-Control-Allow-Origin: *\r\nContent-Length: 13\r\nConnection: close\r\n\r\n"
            "No autorizado");
  EXPECT_EQ(pedir("GET /{t}/{d}/nada.mp3 HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "Access-Control-Allow-Origin: *\r\nContent-Length: 13\r\nConnection: close\r\n\r\n"
            "No encontrado");
}

// ---- The request table ----

struct CasoPeticion {
  const char* nombre;
  // Still holds the {t} and {d} markers, which pedir() replaces when the row is sent.
  std::string peticion;
  std::string estado;         // status line
  std::string rango;          // Content-Range, "" when there must be none
  std::string cuerpo;         // exact body; "@a:x-y" for bytes x..y of a.mp3
  // The default lets most rows leave the type out, and the loop then skips that check.
  std::string tipo = "";      // Content-Type when it matters
};

// Both ends are inclusive, as in an HTTP range. "@a:10-20" has its dash at index 5, giving x = 10
// and y = 20, and returns 20 - 10 + 1 = 11 bytes from position 10. Text without the "@a:" prefix
// is returned unchanged.
std::string cuerpo_esperado(const std::string& e) {
  if (!e.starts_with("@a:")) return e;
  size_t guion = e.find('-');
  auto x = std::stoul(e.substr(3, guion - 3)), y = std::stoul(e.substr(guion + 1));
  return patron(1000).substr(x, y - x + 1);
}

// The line ending is left out here and added where the status is compared, so the reason phrase
// has to end exactly where the constant does.
const std::string k200 = "HTTP/1.1 200 OK", k206 = "HTTP/1.1 206 Partial Content",
                  k403 = "HTTP/1.1 403 Forbidden", k404 = "HTTP/1.1 404 Not Found",
                  k405 = "HTTP/1.1 405 Method Not Allowed",
                  k416 = "HTTP/1.1 416 Range Not Satisfiable";

// The rows also fix the order of the checks. "PUT /malo" has both a wrong method and a wrong token
// and gets 405, so the method comes first; "GET" with no target passes the method check and gets
// 403. The token is compared exactly, with case and length counting, though extra slashes before
// it are accepted.
TEST_F(ServidorMediosPrueba, TablaDePeticiones) {
  arrancar();
  const CasoPeticion casos[] = {
      // Method: upper-cased before the check, which comes after the headers.
      {"get en minusculas", "get /{t}/{d}/a.mp3 HTTP/1.1\r\n\r\n", k200, "", "@a:0-999"},
      {"head en mezcla", "hEaD /{t}/{d}/a.mp3 HTTP/1.1\r\n\r\n", k200, "", ""},
      {"post", "POST /{t}/{d}/a.mp3 HTTP/1.1\r\n\r\n", k405, "", "Solo GET y HEAD"},
      {"head con error lleva cuerpo", "HEAD /{t}/{d}/nada HTTP/1.1\r\n\r\n", k404, "",
       "No encontrado"},
      {"metodo vacio", " \r\n\r\n", k405, "", "Solo GET y HEAD"},
      {"405 antes que el token", "PUT /malo HTTP/1.1\r\n\r\n", k405, "", "Solo GET y HEAD"},
      // Token.
      {"sin token", "GET / HTTP/1.1\r\n\r\n", k403, "", "No autorizado"},
      {"solo el token", "GET /{t} HTTP/1.1\r\n\r\n", k403, "", "No autorizado"},
      {"token y barra", "GET /{t}/ HTTP/1.1\r\n\r\n", k403, "", "No autorizado"},
      {"token en mayusculas", "GET /0123456789ABCDEF01234567/{d}/a.mp3 HTTP/1.1\r\n\r\n", k403,
       "", "No autorizado"},
      {"token corto", "GET /0123456789abcdef0123456/{d}/a.mp3 HTTP/1.1\r\n\r\n", k403, "",
       "No autorizado"},
      {"token largo", "GET /0123456789abcdef012345678/{d}/a.mp3 HTTP/1.1\r\n\r\n", k403, "",
       "No autorizado"},
      {"sin destino", "GET\r\n\r\n", k403, "", "No autorizado"},
      {"barras delante", "GET ///{t}/{d}/a.mp3 HTTP/1.1\r\n\r\n", k200, "", "@a:0-999"},
      // Paths.
      {"consulta literal", "GET /{t}/{d}/a.mp3?x=1 HTTP/1.1\r\n\r\n", k404, "", "No encontrado"},
      {"carpeta", "GET /{t}/{d}/carpeta.mp3 HTTP/1.1\r\n\r\n", k404, "", "No encontrado"},
      {"no existe", "GET /{t}/{d}/nada.mp3 HTTP/1.1\r\n\r\n", k404, "", "No encontrado"},
      {"enlace simbolico", "GET /{t}/{d}/enlace.mp3 HTTP/1.1\r\n\r\n", k200, "", "@a:0-999"},
      {"espacio y acento", "GET /{t}/{d}/mi%20canci%C3%B3n.mp3 HTTP/1.1\r\n\r\n", k200, "",
       "con acento", "audio/mpeg"},
      {"acento en minusculas hex", "GET /{t}/{d}/mi%20canci%c3%b3n.mp3 HTTP/1.1\r\n\r\n", k200,
       "", "con acento"},
      {"mayusculas con acento", "GET /{t}/{d}/CANCI%C3%93N.MP3 HTTP/1.1\r\n\r\n", k200, "",
       "mayus", "audio/mpeg"},
      {"m4v", "GET /{t}/{d}/clip.M4V HTTP/1.1\r\n\r\n", k200, "", "video", "video/mp4"},
      {"txt", "GET /{t}/{d}/notas.txt HTTP/1.1\r\n\r\n", k200, "", "texto",
       "application/octet-stream"},
      {"%2F es barra", "GET /{t}/{d}%2Fa.mp3 HTTP/1.1\r\n\r\n", k200, "", "@a:0-999"},
      {"%zz literal", "GET /{t}/{d}/x%zz.mp3 HTTP/1.1\r\n\r\n", k200, "", "literal"},
      {"%00 no corta la ruta", "GET /{t}/{d}/a.mp3%00.txt HTTP/1.1\r\n\r\n", k404, "",
       "No encontrado"},
      {"mas no es espacio", "GET /{t}/{d}/mi+canci%C3%B3n.mp3 HTTP/1.1\r\n\r\n", k404, "",
       "No encontrado"},
      // Ranges on a file of 1000 bytes.
      {"bytes=0-", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=0-\r\n\r\n", k206,
       "bytes 0-999/1000", "@a:0-999"},
      {"bytes=500-9999", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=500-9999\r\n\r\n", k206,
       "bytes 500-999/1000", "@a:500-999"},
      {"bytes=-100", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=-100\r\n\r\n", k206,
       "bytes 900-999/1000", "@a:900-999"},
      {"bytes=-5000", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=-5000\r\n\r\n", k206,
       "bytes 0-999/1000", "@a:0-999"},
      {"bytes=1000-", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n", k416,
       "bytes */1000", ""},
      {"bytes=5-3", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=5-3\r\n\r\n", k416,
       "bytes */1000", ""},
      {"bytes=-0", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=-0\r\n\r\n", k416,
       "bytes */1000", ""},
      {"bytes=abc", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=abc\r\n\r\n", k416,
       "bytes */1000", ""},
      {"varios tramos", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=0-1,5-9\r\n\r\n", k206,
       "bytes 0-1/1000", "@a:0-1"},
      {"sin unidad", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: 10-20\r\n\r\n", k206,
       "bytes 10-20/1000", "@a:10-20"},
      {"cabecera en mayusculas", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRANGE: BYTES=0-1\r\n\r\n",
       k206, "bytes 0-1/1000", "@a:0-1"},
      {"cuenta la segunda", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=0-1\r\nX: y\r\n"
       "range:   bytes=2-3  \r\n\r\n", k206, "bytes 2-3/1000", "@a:2-3"},
      {"rango con HEAD", "HEAD /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=-100\r\n\r\n", k206,
       "bytes 900-999/1000", ""},
      {"416 tambien con HEAD", "HEAD /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=2000-\r\n\r\n",
       k416, "bytes */1000", ""},
      {"range sin dos puntos no cuenta", "GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRanges: bytes=0-1\r\n"
       "\r\n", k200, "", "@a:0-999"},
      {"vacio sin rango", "GET /{t}/{d}/vacio.mp3 HTTP/1.1\r\n\r\n", k200, "", ""},
      {"vacio con rango", "GET /{t}/{d}/vacio.mp3 HTTP/1.1\r\nRange: bytes=0-\r\n\r\n", k416,
       "bytes */0", ""},
      // Framing: LF alone, blanks of any kind between the words.
      {"solo LF", "GET /{t}/{d}/a.mp3 HTTP/1.1\nRange: bytes=0-1\n\n", k206, "bytes 0-1/1000",
       "@a:0-1"},
      {"tabuladores", "GET\t\t/{t}/{d}/a.mp3\tHTTP/1.1\r\n\r\n", k200, "", "@a:0-999"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each row goes out on a connection of its own to the one server started above, so a row
    // cannot depend on what an earlier one left in a socket.
    auto [cabeza, cuerpo] = partir(pedir(c.peticion));
    EXPECT_TRUE(cabeza.starts_with(c.estado + "\r\n")) << cabeza;
    // The expected value is "" for rows without a range, so this also checks that a plain 200 or
    // an error carries no Content-Range.
    EXPECT_EQ(cabecera(cabeza, "Content-Range"), c.rango);
    EXPECT_EQ(cuerpo, cuerpo_esperado(c.cuerpo));
    // The announced length is the body's; a HEAD of a file announces the file's length instead.
    bool cabeza_de_archivo = comun::ascii_mayusculas(c.peticion.substr(0, 4)) == "HEAD" &&
                             (c.estado == k200 || c.estado == k206);
    if (!cabeza_de_archivo) {
      EXPECT_EQ(cabecera(cabeza, "Content-Length"), std::to_string(cuerpo.size()));
    }
    if (!c.tipo.empty()) {
      EXPECT_EQ(cabecera(cabeza, "Content-Type"), c.tipo);
    }
  }
}

TEST_F(ServidorMediosPrueba, HeadDaLaMismaCabezaQueGetSinCuerpo) {
  arrancar();
  // The range text brings its own line ending, so the same concatenation gives a well-formed head
  // with and without it, covering the 200 and the 206 reply.
  for (std::string rango : {"", "Range: bytes=100-199\r\n"}) {
    auto get = partir(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\n" + rango + "\r\n"));
    auto head = pedir("HEAD /{t}/{d}/a.mp3 HTTP/1.1\r\n" + rango + "\r\n");
    // The raw HEAD reply is compared with the head of the GET reply, which works because partir()
    // leaves the closing empty line in cabeza. Content-Length is therefore the same in both,
    // although HEAD sends no body.
    EXPECT_EQ(head, get.cabeza);
    // Keeps the comparison meaningful: two empty replies would be equal too.
    EXPECT_FALSE(get.cuerpo.empty());
  }
}

// A request whose head ends with the stream instead of an empty line is still answered.
TEST_F(ServidorMediosPrueba, FinDelFlujoTerminaLasCabeceras) {
  arrancar();
  // The text stops after "bytes=0-2" with no line ending at all. The unfinished line still has to
  // count as a header, which gives positions 0 to 2, three bytes.
  auto r = partir(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=0-2", true));
  EXPECT_TRUE(r.cabeza.starts_with(k206)) << r.cabeza;
  EXPECT_EQ(r.cuerpo, patron(3));
  // A connection closed before the request line gets nothing.
  EXPECT_EQ(pedir("", true), "");
}

TEST_F(ServidorMediosPrueba, Utf8InvalidoCierraSinRespuesta) {
  arrancar();
  // 0xFF cannot occur in UTF-8. The second request has 0xC3, which opens a two-byte character,
  // followed by a carriage return instead of its second byte; it sits in a header the server has
  // no other use for, so the rule covers the whole head and not just the path.
  EXPECT_EQ(pedir("GET /{t}/{d}/a\xFF.mp3 HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nX: \xC3\r\n\r\n"), "");
}

// ---- The relay route ----

TEST_F(ServidorMediosPrueba, RutaDelRelevoPorDefectoNoTieneAudio) {
  arrancar();
  // What follows the token decides the route: "_ondal/" goes to the relay instead of being looked
  // up as a file. With no relay set, the answer is a 404 with a text different from the one for
  // files.
  auto r = partir(pedir("GET /{t}/_ondal/abc HTTP/1.1\r\n\r\n"));
  EXPECT_TRUE(r.cabeza.starts_with(k404));
  EXPECT_EQ(r.cuerpo, "Audio no disponible");
  // The token is checked before the route.
  EXPECT_EQ(partir(pedir("GET /x/_ondal/abc HTTP/1.1\r\n\r\n")).cuerpo, "No autorizado");
}

TEST_F(ServidorMediosPrueba, RelevoRecibeIdMetodoYRangoTalCual) {
  // A promise cannot be copied, while both lambdas below capture it by value, so it is held
  // through a shared_ptr. It can be fulfilled just once, which limits this test to one relay
  // request.
  auto visto = std::make_shared<std::promise<EnvioRelevo>>();
  OpcionesServidorMedios o;
  o.relevo = [visto](const EnvioRelevo& p) -> PlanRelevo {
    // Returning a job instead of a ready reply makes the server run it with the connection, and
    // the job writes the reply itself.
    return TrabajoRelevo([visto, p](Conexion& c) {
      visto->set_value(p);
      respuesta_error_escribir(c, 418, "Teapot", "relevo");
    });
  };
  arrancar(std::move(o));
  // One request mixes what is normalised with what is not. The method is upper-cased and the range
  // is trimmed and lower-cased, but the id stays undecoded, with "%20", the inner slash and the
  // query still in it. The body arrives although this is a HEAD, because
  // respuesta_error_escribir() is not told the method.
  auto r = partir(pedir("head //{t}/_ondal/a%20b/c?x=1 HTTP/1.1\r\nRange:  BYTES=5-\r\n\r\n"));
  EXPECT_EQ(r.cuerpo, "relevo");
  // The job sets the value before it writes the reply, so once the reply has been read this does
  // not have to wait.
  auto v = visto->get_future().get();
  EXPECT_EQ(v.id, "a%20b/c?x=1");
  EXPECT_EQ(v.metodo, "HEAD");
  EXPECT_EQ(v.rango, "bytes=5-");
}

// What the relay answers without a thread goes out from the loop, a file like a local one.
TEST_F(ServidorMediosPrueba, RespuestaDelRelevoSinHilo) {
  OpcionesServidorMedios o;
  const std::string ruta = (carpeta_ / "a.mp3").string();
  o.relevo = [ruta](const EnvioRelevo& p) -> PlanRelevo {
    // The file is opened anew for each request because its descriptor is moved into the plan. The
    // size is passed separately, and the 416 check below depends on it: 1000 is the first position
    // past the end.
    comun::Descriptor f(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    // The extra header text has to end with its own line break, since it goes into the head as a
    // complete line.
    return envio_archivo("audio/ogg", 1000, std::move(f), p.metodo == "HEAD", p.rango, "X-Relevo: si\r\n");
  };
  arrancar(std::move(o));
  auto r = partir(pedir("GET /{t}/_ondal/x HTTP/1.1\r\nRange: bytes=10-19\r\n\r\n"));
  EXPECT_TRUE(r.cabeza.starts_with(k206)) << r.cabeza;
  EXPECT_EQ(cabecera(r.cabeza, "X-Relevo"), "si");
  EXPECT_EQ(cabecera(r.cabeza, "Content-Type"), "audio/ogg");
  EXPECT_EQ(r.cuerpo, patron(1000).substr(10, 10));
  EXPECT_EQ(cabecera(pedir("GET /{t}/_ondal/x HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n"), "Content-Range"),
            "bytes */1000");
}

TEST_F(ServidorMediosPrueba, RanuraDelRelevoSeReemplaza) {
  arrancar();
  // The slot belongs to the process, not to one server: it is changed after the server has
  // started, and the next request already sees the new handler because arrancar() was given no
  // relay of its own.
  relevo_fijar([](const EnvioRelevo& p) -> PlanRelevo {
    // The id is copied into the job because p is just a reference, and the job runs after the
    // handler has returned.
    return TrabajoRelevo([id = p.id](Conexion& c) { respuesta_error_escribir(c, 200, "OK", "id " + id); });
  });
  EXPECT_EQ(partir(pedir("GET /{t}/_ondal/123 HTTP/1.1\r\n\r\n")).cuerpo, "id 123");
  // Leaving the handler in place would also change the answer in
  // RutaDelRelevoPorDefectoNoTieneAudio if that test ran later in the same process.
  relevo_fijar(nullptr);  // back to the default
  EXPECT_EQ(partir(pedir("GET /{t}/_ondal/123 HTTP/1.1\r\n\r\n")).cuerpo, "Audio no disponible");
}

// ---- Time-outs, closed clients, limits ----

TEST_F(ServidorMediosPrueba, ClienteCalladoSeCierraSinRespuesta) {
  OpcionesServidorMedios o;
  o.limites.espera_lectura = 200ms;
  arrancar(o);
  comun::Descriptor callado = prueba::conectar(puerto());
  comun::Descriptor a_medias = prueba::conectar(puerto());
  // The head stops in the middle of a header, but the sending side stays open. The server cannot
  // take this as the end of the request, as it does in FinDelFlujoTerminaLasCabeceras, so it waits
  // for the time-out and closes without a reply.
  prueba::enviar(a_medias.fd(), llenar("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: by"));
  for (comun::Descriptor* fd : {&callado, &a_medias}) {
    auto l = prueba::leer_hasta_cierre(fd->fd());
    EXPECT_TRUE(l.cerrada);
    EXPECT_EQ(l.datos, "");
    fd->cerrar();
  }
}

// Each read may be short of the time-out, but the whole head has a deadline of its own.
TEST_F(ServidorMediosPrueba, ClienteQueGoteaSeCierraAlPlazoDeLaCabeza) {
  OpcionesServidorMedios o;
  // The read time-out is much longer than the 50 ms between lines, so it does not expire here and
  // the close has to come from the 300 ms deadline. That takes about 6 rounds, well under the
  // limit of 100 headers that would also end the connection.
  o.limites.espera_lectura = 2s;
  o.limites.plazo_cabeza = 300ms;
  arrancar(o);
  comun::Descriptor fd = prueba::conectar(puerto());
  bool cerrada = false;
  for (int i = 0; i < 100 && !cerrada; ++i) {  // at most 5 s
    prueba::enviar(fd.fd(), "X-Relleno: a\r\n");
    // The wait also paces the loop. It reports the end of the stream as well as data, which is how
    // the close is noticed, and the read below confirms that no bytes came with it.
    cerrada = prueba::llega_algo(fd.fd(), 50ms);
  }
  EXPECT_TRUE(cerrada);
  auto l = prueba::leer_hasta_cierre(fd.fd());
  EXPECT_EQ(l.datos, "");
  fd.cerrar();
}

// Creates a 64 MiB file by setting its length, without writing any content. The size is meant to
// exceed what the socket buffers take in, so a client that stops reading leaves the server in
// mid-body. The result still contains {t} and has to go through llenar().
std::string archivo_grande(const fs::path& carpeta) {
  auto ruta = carpeta / "grande.mp4";
  comun::Descriptor fd(::open(ruta.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  EXPECT_EQ(::ftruncate(fd.fd(), 64 << 20), 0);
  return "/{t}" + ruta_codificar("/" + ruta.string());
}

// A page that drops the connection mid-body only ends that connection: no SIGPIPE (which
// would kill this test process), and its slot is free again for the next request.
TEST_F(ServidorMediosPrueba, ClienteQueCierraAMitadDelCuerpo) {
  OpcionesServidorMedios o;
  o.hilos = 1;
  // With a single slot, the second round and the last request can be answered only if the broken
  // connection before them has been released.
  o.max_conexiones = 1;
  arrancar(o);
  std::string destino = archivo_grande(carpeta_);
  for (bool reinicio : {false, true}) {
    comun::Descriptor fd = prueba::conectar(puerto());
    prueba::enviar(fd.fd(), llenar("GET " + destino + " HTTP/1.1\r\n\r\n"));
    char buf[4096];
    // Waits for the full 4096 bytes, far more than the head, so the body is under way when the
    // client closes.
    ASSERT_GT(::recv(fd.fd(), buf, sizeof buf, MSG_WAITALL), 0);
    if (reinicio) {
      // Lingering for zero seconds makes close() drop the connection with a reset instead of an
      // orderly end, so the server meets both kinds of failure while writing.
      linger l{1, 0};
      ::setsockopt(fd.fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    fd.cerrar();
  }
  auto r = partir(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=0-3\r\n\r\n"));
  EXPECT_EQ(r.cuerpo, patron(4));
}

// The length covers the request line and its line ending, but not the empty line, which the caller
// adds. With a 24-character token the fixed parts take 30 + 11 = 41 bytes, so 8192 gives 8151 'x'
// characters. A length below 41 would make the unsigned subtraction wrap around.
std::string peticion_de_largo(const std::string& token, std::size_t largo) {
  std::string cabeza = "GET /" + token + "/", cola = " HTTP/1.1\r\n";
  return cabeza + std::string(largo - cabeza.size() - cola.size(), 'x') + cola;
}

TEST_F(ServidorMediosPrueba, LineasYCabecerasLimitadas) {
  arrancar();
  // 8 KiB with its line ending is read; one byte more is dropped without a reply.
  EXPECT_EQ(partir(pedir(peticion_de_largo(token_, 8192) + "\r\n")).cuerpo, "No encontrado");
  EXPECT_EQ(pedir(peticion_de_largo(token_, 8193) + "\r\n"), "");
  // "X-Larga: " has 9 characters and the line ending 2, hence the 11, so the whole line is exactly
  // 8192 bytes. It counts as read because the request gets as far as the token check, where the
  // empty path gives 403.
  std::string cabecera_larga = "X-Larga: " + std::string(8192 - 11, 'a') + "\r\n";
  EXPECT_EQ(partir(pedir("GET /{t}/ HTTP/1.1\r\n" + cabecera_larga + "\r\n")).cuerpo,
            "No autorizado");
  // The prefix joins the prepared line into one header of 10 + 8192 = 8202 bytes.
  EXPECT_EQ(pedir("GET /{t}/ HTTP/1.1\r\nX-Larga: a" + cabecera_larga + "\r\n"), "");
  // The headers X-0 to X-99 make exactly 100 and are accepted; X-100 is one too many and ends the
  // connection without a reply.
  std::string cien;
  for (int i = 0; i < 100; ++i) cien += "X-" + std::to_string(i) + ": v\r\n";
  EXPECT_EQ(partir(pedir("GET /{t}/ HTTP/1.1\r\n" + cien + "\r\n")).cuerpo, "No autorizado");
  EXPECT_EQ(pedir("GET /{t}/ HTTP/1.1\r\n" + cien + "X-100: v\r\n\r\n"), "");
}

// A line that never ends is cut at the limit instead of filling memory.
TEST_F(ServidorMediosPrueba, LineaSinFinNoLlenaLaMemoria) {
  arrancar();
  comun::Descriptor fd = prueba::conectar(puerto());
  // One chunk of 64 KiB is already eight times the line limit. The loop goes on because the close
  // may take a moment to show, and its bound keeps the test from sending without end.
  std::string trozo(64 << 10, 'a');
  bool cerrada = false;
  for (int i = 0; i < 256 && !cerrada; ++i) {  // at most 16 MiB
    prueba::enviar(fd.fd(), trozo);
    cerrada = prueba::llega_algo(fd.fd(), 0ms);
  }
  auto l = prueba::leer_hasta_cierre(fd.fd());
  EXPECT_TRUE(l.cerrada);
  EXPECT_EQ(l.datos, "");
  fd.cerrar();
}

// At the cap, a new connection displaces the one that has waited longest for its head,
// instead of waiting behind it.
TEST_F(ServidorMediosPrueba, AlLimiteUnaConexionNuevaDesplazaALaMasVieja) {
  OpcionesServidorMedios o;
  o.hilos = 1;
  o.max_conexiones = 2;
  arrancar(o);
  comun::Descriptor vieja = prueba::conectar(puerto());
  // The pauses give the two waiting connections clearly different ages, so which of them is the
  // oldest does not depend on how quickly they were accepted.
  std::this_thread::sleep_for(50ms);
  comun::Descriptor otra = prueba::conectar(puerto());
  std::this_thread::sleep_for(50ms);
  // This is the third connection with a cap of two, so it gets its byte only if one of the waiting
  // ones is closed.
  auto r = partir(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=0-0\r\n\r\n"));
  EXPECT_EQ(r.cuerpo, patron(1));
  auto l = prueba::leer_hasta_cierre(vieja.fd(), 2s);
  EXPECT_TRUE(l.cerrada);
  EXPECT_EQ(l.datos, "");
  // A closed connection would also report something here, so silence shows that this one is still
  // open.
  EXPECT_FALSE(prueba::llega_algo(otra.fd(), 0ms));  // the younger one is still waiting
  vieja.cerrar();
  otra.cerrar();
}

TEST_F(ServidorMediosPrueba, PeticionesEnParalelo) {
  OpcionesServidorMedios o;
  o.hilos = 3;
  arrancar(o);
  std::vector<std::future<std::string>> respuestas;
  for (int i = 0; i < 32; ++i) {
    respuestas.push_back(std::async(std::launch::async, [this, i] {
      // Client i asks for ten bytes from position i * 10, up to 310-319 for the last one. The
      // slices all differ, so a reply sent to the wrong connection would show in the body.
      return pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=" + std::to_string(i * 10) +
                   "-" + std::to_string(i * 10 + 9) + "\r\n\r\n");
    }));
  }
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(partir(respuestas[i].get()).cuerpo, patron(1000).substr(i * 10, 10));
  }
}

// A client that stops reading is dropped once its reply has made no progress for the write
// time-out; it never holds more than its own connection.
TEST_F(ServidorMediosPrueba, ClienteQueNoLeeSeCierraAlPlazoDeEscritura) {
  OpcionesServidorMedios o;
  o.limites.espera_escritura = 300ms;
  arrancar(o);
  std::string destino = archivo_grande(carpeta_);
  comun::Descriptor fd = prueba::conectar(puerto());
  prueba::enviar(fd.fd(), llenar("GET " + destino + " HTTP/1.1\r\n\r\n"));
  // The client reads nothing for five times the write time-out. What it reads afterwards is just
  // what had been buffered before the server gave up.
  std::this_thread::sleep_for(1500ms);
  auto l = prueba::leer_hasta_cierre(fd.fd(), 5s);
  EXPECT_TRUE(l.cerrada) << l.datos.size();
  // Fewer bytes than the file has, even with the head counted, show that the reply was cut and not
  // finished late.
  EXPECT_LT(l.datos.size(), std::size_t{64} << 20);
  EXPECT_TRUE(l.datos.starts_with(k200)) << l.datos.substr(0, 40);
  fd.cerrar();
}

// A relay request that takes its time runs beside the loops: file replies go on meanwhile.
TEST_F(ServidorMediosPrueba, RelevoLentoNoDetieneLosArchivos) {
  auto suelta = std::make_shared<std::promise<void>>();
  // A shared future can be copied, which the nested lambdas need, while a plain one can only be
  // moved.
  auto soltado = suelta->get_future().share();
  OpcionesServidorMedios o;
  // With a single loop, a relay job running on it would hold up the file request below, and that
  // request would get no reply while the job waits.
  o.hilos = 1;
  o.relevo = [soltado](const EnvioRelevo&) -> PlanRelevo {
    return TrabajoRelevo([soltado](Conexion& c) {
      soltado.wait();
      respuesta_error_escribir(c, 404, "Not Found", "tarde");
    });
  };
  arrancar(o);
  comun::Descriptor relevo = prueba::conectar(puerto());
  prueba::enviar(relevo.fd(), llenar("GET /{t}/_ondal/x HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(partir(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\nRange: bytes=0-3\r\n\r\n")).cuerpo,
            patron(4));
  // The job is released only after the file has been served, which proves the two overlapped. The
  // release also has to come before the read below, since the relay reply is written after the
  // wait.
  suelta->set_value();
  EXPECT_EQ(partir(prueba::leer_hasta_cierre(relevo.fd()).datos).cuerpo, "tarde");
  relevo.cerrar();
}

// ---- Hostile local clients ----

// Descriptors for both ends of every connection of this process.
void descriptores_de_sobra() {
  // A process may raise its soft limit up to the hard one without privileges. With both ends here,
  // 750 clients and the player need at least 751 * 2 = 1502 sockets, more than a soft limit of
  // 1024 allows. The change lasts for the rest of the process.
  rlimit l{};
  ::getrlimit(RLIMIT_NOFILE, &l);
  l.rlim_cur = l.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &l);
}

// 500 clients that drip a header line now and then, 200 that say nothing and 50 that ask
// for a big file and never read: the player's ranged request is still answered at once.
TEST_F(ServidorMediosPrueba, ElReproductorPasaEntreClientesHostiles) {
  descriptores_de_sobra();
  arrancar();
  std::string grande = archivo_grande(carpeta_);
  std::vector<comun::Descriptor> goteo, callados, sin_leer;
  for (int i = 0; i < 500; ++i) {
    goteo.push_back(prueba::conectar(puerto()));
    // Sends the request line alone, so these heads stay open and the thread below can keep adding
    // headers to them.
    prueba::enviar(goteo.back().fd(), llenar("GET /{t}/{d}/a.mp3 HTTP/1.1\r\n"));
  }
  for (int i = 0; i < 200; ++i) callados.push_back(prueba::conectar(puerto()));
  for (int i = 0; i < 50; ++i) {
    sin_leer.push_back(prueba::conectar(puerto()));
    prueba::enviar(sin_leer.back().fd(), llenar("GET " + grande + " HTTP/1.1\r\n\r\n"));
  }
  std::atomic<bool> fin{false};
  // The thread uses goteo and fin by reference. The vector is no longer changed once it starts, so
  // it needs no lock, and fin is atomic because the main thread sets it while the loop reads it.
  std::thread gotero([&] {
    for (int vuelta = 0; !fin; ++vuelta) {
      for (const auto& fd : goteo) prueba::enviar(fd.fd(), "X-Goteo: " + std::to_string(vuelta) + "\r\n");
      std::this_thread::sleep_for(100ms);
    }
  });
  // Lets the dripping and the large replies get going before the clock starts.
  std::this_thread::sleep_for(300ms);

  auto t0 = std::chrono::steady_clock::now();
  comun::Descriptor fd = prueba::conectar(puerto());
  // The range covers 1262143 - 1000000 + 1 = 262144 bytes, the size checked at the end.
  prueba::enviar(fd.fd(), llenar("GET " + grande + " HTTP/1.1\r\nRange: bytes=1000000-1262143\r\n\r\n"));
  auto l = prueba::leer_hasta_cierre(fd.fd(), 20s);
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  fd.cerrar();
  // The flag is set before the join, or the loop would not stop. The join has to come before the
  // function returns, because destroying a running std::thread ends the process.
  fin = true;
  gotero.join();
  // The time is printed and not checked, so a slow machine does not fail the test; the 20 s given
  // to the read is the only bound.
  std::printf("petición del reproductor entre 750 conexiones hostiles: %.1f ms\n", ms);
  EXPECT_TRUE(l.cerrada);
  auto r = partir(l.datos);
  EXPECT_TRUE(r.cabeza.starts_with(k206)) << r.cabeza;
  EXPECT_EQ(r.cuerpo.size(), 262144u);
}

// ---- What is served ----

struct CasoRechazo {
  const char* nombre;
  std::string destino;  // {t} token, {d} the served folder (encoded, with its leading '/')
};

TEST_F(ServidorMediosPrueba, SoloArchivosRegularesDentroDeLasCarpetas) {
  // Only "m" will be served. "m2" begins with the same letters, so it would slip through if paths
  // were compared as plain text instead of by whole components.
  fs::create_directories(carpeta_ / "m");
  fs::create_directories(carpeta_ / "m2");
  escribir(carpeta_ / "m" / "dentro.mp3", "dentro");
  escribir(carpeta_ / "m2" / "vecina.mp3", "vecina");
  escribir(carpeta_ / "fuera.mp3", "fuera");
  fs::create_symlink("/etc/hostname", carpeta_ / "m" / "hostname.mp3");
  fs::create_symlink(carpeta_ / "fuera.mp3", carpeta_ / "m" / "a-fuera.mp3");
  // Points back to the parent of the served folder, so "m/arriba/fuera.mp3" begins inside and ends
  // outside once the link is followed.
  fs::create_symlink(carpeta_, carpeta_ / "m" / "arriba");
  fs::create_symlink(carpeta_ / "m" / "dentro.mp3", carpeta_ / "m" / "a-dentro.mp3");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here, so it has to be refused without holding up the server.
  ASSERT_EQ(::mkfifo((carpeta_ / "m" / "tubo.mp3").c_str(), 0600), 0);
  OpcionesServidorMedios o;
  o.carpetas = std::vector<std::string>{(carpeta_ / "m").string()};
  arrancar(o);

  // Several rows climb with more '..' than the path has levels, which ends at the root because the
  // root is its own parent. The encoded row shows that '%2E%2E' is decoded before the path is
  // judged.
  const CasoRechazo rechazos[] = {
      {"puntos sin barra inicial", "/{t}/../../etc/passwd"},
      {"puntos con barra inicial", "/{t}/{d}/m/../../../../../etc/passwd"},
      {"puntos codificados", "/{t}/{d}/m/%2E%2E/%2E%2E/%2E%2E/%2E%2E/etc/passwd"},
      {"salir a la carpeta vecina", "/{t}/{d}/m/../fuera.mp3"},
      {"prefijo que no es la carpeta", "/{t}/{d}/m2/vecina.mp3"},
      {"etc hostname", "/{t}//etc/hostname"},
      {"relativa", "/{t}/etc/hostname"},
      {"proc environ", "/{t}//proc/self/environ"},
      {"enlace a un archivo de fuera", "/{t}/{d}/m/hostname.mp3"},
      {"enlace a la carpeta vecina", "/{t}/{d}/m/a-fuera.mp3"},
      {"enlace hacia arriba", "/{t}/{d}/m/arriba/fuera.mp3"},
      {"fifo", "/{t}/{d}/m/tubo.mp3"},
      {"la carpeta misma", "/{t}/{d}/m"},
  };
  for (const auto& c : rechazos) {
    SCOPED_TRACE(c.nombre);
    for (const char* metodo : {"GET", "HEAD"}) {
      // The text is the same 404 as for a file that does not exist, so the reply does not tell
      // whether something is there. HEAD is compared with the same text because error replies keep
      // their body.
      EXPECT_EQ(pedir(std::string(metodo) + " " + c.destino + " HTTP/1.1\r\n\r\n"),
                "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\n"
                "Access-Control-Allow-Origin: *\r\nContent-Length: 13\r\nConnection: close\r\n"
                "\r\nNo encontrado");
    }
  }
  // Inside, through '..' or a link that stays inside, is served.
  for (const char* destino : {"/{t}/{d}/m/dentro.mp3", "/{t}/{d}/m/../m/dentro.mp3",
                              "/{t}/{d}/m/a-dentro.mp3", "/{t}/{d}//m///dentro.mp3"}) {
    SCOPED_TRACE(destino);
    // The rule is about where the path ends up and not how it is written: '..', repeated slashes
    // and an inner link are accepted when the result lies in the folder.
    EXPECT_EQ(partir(pedir(std::string("GET ") + destino + " HTTP/1.1\r\n\r\n")).cuerpo, "dentro");
  }
}

// A music folder that is itself a link is served through either name.
TEST_F(ServidorMediosPrueba, CarpetaQueEsUnEnlace) {
  fs::create_directories(carpeta_ / "disco" / "musica");
  escribir(carpeta_ / "disco" / "musica" / "t.mp3", "tema");
  fs::create_symlink(carpeta_ / "disco" / "musica", carpeta_ / "Musica");
  OpcionesServidorMedios o;
  // Just the link is configured, yet the real path below works too, so both the folder and the
  // requested path are compared after links are resolved. a.mp3 lies above the folder and stays
  // out.
  o.carpetas = std::vector<std::string>{(carpeta_ / "Musica").string()};
  arrancar(o);
  EXPECT_EQ(partir(pedir("GET /{t}/{d}/Musica/t.mp3 HTTP/1.1\r\n\r\n")).cuerpo, "tema");
  EXPECT_EQ(partir(pedir("GET /{t}/{d}/disco/musica/t.mp3 HTTP/1.1\r\n\r\n")).cuerpo, "tema");
  EXPECT_EQ(partir(pedir("GET /{t}/{d}/a.mp3 HTTP/1.1\r\n\r\n")).cuerpo, "No encontrado");
}

// A home folder chosen as a music folder holds the configuration folder: the settings (the
// account's token) and the identity (the device key) never go out, by any path; the
// imported images beside them and the cache do.
TEST_F(ServidorMediosPrueba, LaConfiguracionNuncaSeSirve) {
  const fs::path home = carpeta_ / "home";
  const fs::path config = home / ".config" / "rk";
  const fs::path cache = home / ".cache" / "rk";
  for (const auto& p : {config / "publicidad", config / "fondos", cache / "caratulas"}) fs::create_directories(p);
  escribir(config / "ajustes.json", "{\"token\":\"secreto\"}");
  escribir(config / "equipo.json", "{\"clave\":\"secreta\"}");
  // A leftover temporary copy holds the same content as the settings, so protecting just the two
  // final names would not be enough.
  escribir(config / ".ajustes.json.0123456789abcdef.tmp", "secreto");
  escribir(config / "publicidad" / "anuncio.png", "png");
  escribir(config / "fondos" / "fondo.jpg", "jpg");
  escribir(cache / "caratulas" / "c.jpg", "caratula");
  escribir(home / "tema.mp3", "tema");
  // The two links give other routes to the same files, one straight to the configuration and one
  // through the whole home folder.
  fs::create_symlink(config, home / "atajo");
  fs::create_symlink(home, carpeta_ / "casa");
  carpetas_programa_fijar(cache, config);
  // The options are left unset on purpose. arrancar() would fix the list to carpeta_, and the
  // changes made in the loop would not reach the server.
  auto abierto = ServidorHttpMedios::abrir({}, token_);  // the process-wide lists
  ASSERT_TRUE(abierto) << abierto.error();
  servidor_ = std::move(*abierto);
  // Builds the path from the argument as it stands, so a '..' in it is sent to the server and not
  // resolved here.
  auto cuerpo = [&](const fs::path& p) {
    return partir(pedir("GET /{t}" + ruta_codificar("/" + p.string()) + " HTTP/1.1\r\n\r\n")).cuerpo;
  };

  // Just the answer for tema.mp3 depends on the music folders. The protected files are refused and
  // the program's images served in every row, including the one with no music folder at all.
  struct Caso {
    const char* nombre;
    std::vector<std::string> musica;
    bool tema;  // home/tema.mp3 is served
  } casos[] = {
      {"la carpeta personal", {home.string()}, true},
      {"la carpeta personal por un enlace", {(carpeta_ / "casa").string()}, true},
      {"la raíz", {"/"}, true},
      {"la configuración misma", {config.string()}, false},
      {"ninguna", {}, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Takes effect on the running server, so the rows share one server and the list is replaced
    // between them.
    carpetas_musica_fijar(c.musica);
    for (const fs::path& secreto :
         {config / "ajustes.json", config / "equipo.json", config / ".ajustes.json.0123456789abcdef.tmp",
          home / "atajo" / "ajustes.json", config / "publicidad" / ".." / "equipo.json",
          carpeta_ / "casa" / ".config" / "rk" / "ajustes.json"}) {
      EXPECT_EQ(cuerpo(secreto), "No encontrado") << secreto;
    }
    EXPECT_EQ(cuerpo(config / "publicidad" / "anuncio.png"), "png");
    EXPECT_EQ(cuerpo(home / "atajo" / "fondos" / "fondo.jpg"), "jpg");
    EXPECT_EQ(cuerpo(cache / "caratulas" / "c.jpg"), "caratula");
    EXPECT_EQ(cuerpo(home / "tema.mp3"), c.tema ? "tema" : "No encontrado");
  }
  // Both lists outlive this server, so they are emptied for the tests that follow.
  carpetas_programa_fijar({}, {});
  carpetas_musica_fijar({});
}

// ---- The process's server ----

TEST(ServidorDelProceso, UnoSoloConBaseYDireccionesDeArchivo) {
  // Eight threads and the main one ask for the server at about the same time. Equal addresses show
  // that the first calls did not create more than one.
  std::vector<std::future<const ServidorMedios*>> llamadas;
  for (int i = 0; i < 8; ++i) {
    llamadas.push_back(std::async(std::launch::async, [] { return &servidor_medios_obtener(); }));
  }
  const ServidorMedios* primero = &servidor_medios_obtener();
  for (auto& l : llamadas) EXPECT_EQ(l.get(), primero);
  EXPECT_NE(primero->puerto, 0);
  EXPECT_THAT(primero->token, ::testing::MatchesRegex("[0-9a-f]{24}"));
  const std::string base = url_base_local();
  EXPECT_EQ(base, "http://127.0.0.1:" + std::to_string(primero->puerto) + "/" + primero->token);

  auto carpeta = fs::temp_directory_path() / ("rk-proceso-" + comun::id_aleatorio_hex(16));
  fs::create_directories(carpeta / "mú sica");
  auto ruta = carpeta / "mú sica" / "ñ 1.ogg";
  escribir(ruta, "ogg");
  std::string url = url_local(ruta.string());
  // The base has no final slash. One slash separates it from the path and the absolute path brings
  // its own, hence the two.
  ASSERT_TRUE(url.starts_with(base + "//"));
  // Cuts the URL down to a request target in two steps: first the scheme and host go, leaving the
  // port in front, and then everything before the next '/' goes, which leaves the token and the
  // path.
  std::string destino = url.substr(std::string("http://127.0.0.1:").size());
  destino = destino.substr(destino.find('/'));
  auto cuerpo = [&] {
    return partir(prueba::pedir(primero->puerto, "GET " + destino + " HTTP/1.1\r\n\r\n").datos);
  };
  // Served only while its folder is one of the program's; the lists change at run time.
  carpetas_programa_fijar({}, {});
  // Starts from empty lists whatever ran before. The same URL is then requested after each change,
  // so the replies differ only because of the lists.
  carpetas_musica_fijar({});
  EXPECT_EQ(cuerpo().cuerpo, "No encontrado");
  carpetas_musica_fijar({(carpeta / "mú sica").string()});
  auto r = cuerpo();
  EXPECT_EQ(cabecera(r.cabeza, "Content-Type"), "audio/ogg");
  EXPECT_EQ(r.cuerpo, "ogg");
  carpetas_musica_fijar({"/otra"});
  EXPECT_EQ(cuerpo().cuerpo, "No encontrado");
  carpetas_programa_fijar(carpeta, {});
  EXPECT_EQ(cuerpo().cuerpo, "ogg");
  carpetas_programa_fijar({}, {});
  fs::remove_all(carpeta);
}

// Whatever the limit, the loops' connections (a socket and a file each) and the relay's
// (a few descriptors running, one waiting) leave the program 256 of its own.
TEST(PresupuestoDescriptores, SiempreQuedaLaReserva) {
  // At 1024 the smallest allowed counts need 2 * 64 + 9 * 16 + 256 = 528 descriptors, so they fit.
  // The largest need 2 * 4096 + 9 * 64 + 256 = 9024, so for the big limits it is the upper bounds
  // that matter.
  for (std::uint64_t limite : {1024ull, 2048ull, 4096ull, 65536ull, 1ull << 20, 1ull << 62}) {
    SCOPED_TRACE(limite);
    const auto p = presupuesto_descriptores(limite);
    EXPECT_LE(2 * p.conexiones + 9 * p.relevos + 256, limite);
    EXPECT_GE(p.conexiones, 64u);
    EXPECT_GE(p.relevos, 16u);
    EXPECT_LE(p.relevos, 64u);
    EXPECT_LE(p.conexiones, 4096u);
  }
}

// With a limit of zero no new descriptor can be opened, so creating the server's socket fails. An
// unprivileged process cannot raise a lowered hard limit again, so this may run only in the child
// of a death test.
void iniciar_sin_descriptores() {
  rlimit ninguno{0, 0};
  ::setrlimit(RLIMIT_NOFILE, &ninguno);
  servidor_medios_iniciar();
}

TEST(ServidorDelProcesoMuerte, SinPuertoElProcesoSeDetiene) {
  // This style starts the test program again for the child instead of just forking it. The child
  // runs this test alone, without the threads or the already running server that earlier tests may
  // have left in the parent, so the start is really attempted.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      iniciar_sin_descriptores(),
      "no se pudo abrir el puerto local del reproductor: .*os error");
}

}  // namespace
}  // namespace rk::stream
