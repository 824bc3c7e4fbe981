// The relay's body copy on its own, over a socket pair and real partial files: every byte
// reaches the page in order (across the ring's turns), the partial file only comes back whole,
// and a page that leaves, a write that fails or a copy abandoned half-way leaves no file and
// no thread behind. Both ways of copying: on threads and on the caller's thread.
#include "stream/relevo_copia.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <filesystem>
#include <random>
#include <thread>

#include "comun/hashes.h"
#include "stream/cache_audio.h"
#include "support/archivos_prueba.h"

namespace rk::stream {
namespace {

namespace fs = std::filesystem;
using Modo = CopiaRelevo::Modo;

std::string bytes_al_azar(std::size_t n) {
  std::mt19937 azar(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(azar());
  return s;
}

// What the page side of a socket pair reads, on a thread of its own.
class Pagina {
 public:
  // Reads `tramo` bytes at a time until the end, or closes its end after `hasta` bytes.
  Pagina(comun::Descriptor fd, std::size_t tramo, std::size_t hasta = SIZE_MAX) : fd_(std::move(fd)) {
    hilo_ = std::thread([this, tramo, hasta] {
      std::string buf(tramo, '\0');
      while (recibido_.size() < hasta) {
        const ssize_t n = ::recv(fd_.fd(), buf.data(), std::min(tramo, hasta - recibido_.size()), 0);
        if (n <= 0) break;
        recibido_.append(buf.data(), static_cast<std::size_t>(n));
      }
      (void)fd_.cerrar();
    });
  }
  ~Pagina() {
    if (hilo_.joinable()) hilo_.join();
  }
  const std::string& recibido() {
    hilo_.join();
    return recibido_;
  }

 private:
  comun::Descriptor fd_;
  std::string recibido_;
  std::thread hilo_;
};

class CopiaRelevoPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    carpeta_ = fs::temp_directory_path() / ("rk-copia-" + comun::id_aleatorio_hex(16));
    fs::create_directories(carpeta_);
    par_nuevo();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
  }

  // A new connection: ours to the copy, the other end to the page.
  void par_nuevo(LimiteEnvio limite = {}) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    conexion_.emplace(comun::Descriptor(fds[0]), limite);
    otro_lado_ = comun::Descriptor(fds[1]);
  }

  std::optional<comun::ArchivoParcial> parcial() {
    auto p = cache_audio_parcial_crear(carpeta_ / "pista.audio");
    EXPECT_TRUE(p) << p.error();
    if (!p) return std::nullopt;
    return std::move(*p);
  }
  std::size_t parciales() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(carpeta_)) n += e.path().extension() == ".part";
    return n;
  }
  // The page's end: it reads what is left and sees the end.
  void cerrar_conexion() { conexion_.reset(); }

  fs::path carpeta_;
  std::optional<Conexion> conexion_;
  comun::Descriptor otro_lado_;
};

TEST_F(CopiaRelevoPrueba, LaPaginaYElArchivoRecibenCadaByteEnOrden) {
  // Pieces smaller than a byte's worth of work, the size libcurl hands over, larger than a
  // send, larger than the whole ring; the total goes round the ring a few times.
  const std::vector<std::size_t> piezas = {1, 7, 4096, 65536, CopiaRelevo::kTramo + 1, 2 * CopiaRelevo::kAnillo + 3,
                                           65536, 3, CopiaRelevo::kAnillo - 5, 100000};
  std::size_t total = 0;
  for (auto n : piezas) total += n;
  const std::string datos = bytes_al_azar(total);

  struct Caso {
    const char* nombre;
    Modo modo;
    bool con_archivo;
    std::size_t lectura;  // the page's reads: small ones fill the ring
  } casos[] = {
      {"hilos, con archivo, página lenta", Modo::hilos, true, 3000},
      {"hilos, con archivo, página rápida", Modo::hilos, true, 1 << 20},
      {"hilos, sin archivo", Modo::hilos, false, 3000},
      {"en línea, con archivo", Modo::en_linea, true, 3000},
      {"en línea, sin archivo", Modo::en_linea, false, 1 << 20},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    par_nuevo();
    Pagina pagina(std::move(otro_lado_), c.lectura);
    std::optional<comun::ArchivoParcial> lleno;
    {
      CopiaRelevo copia(*conexion_, c.con_archivo ? parcial() : std::nullopt, c.modo);
      std::string_view resto = datos;
      for (auto n : piezas) {
        ASSERT_TRUE(copia.escribir(resto.substr(0, n)));
        resto.remove_prefix(n);
      }
      lleno = copia.terminar();
    }
    cerrar_conexion();
    EXPECT_TRUE(pagina.recibido() == datos) << pagina.recibido().size() << " de " << datos.size();
    ASSERT_EQ(lleno.has_value(), c.con_archivo);
    if (lleno) {
      EXPECT_EQ(lleno->escritos(), datos.size());
      EXPECT_TRUE(pruebas::archivo_leer(lleno->ruta()) == datos);
      ASSERT_TRUE(lleno->terminar());
      EXPECT_TRUE(pruebas::archivo_leer(carpeta_ / "pista.audio") == datos);
      fs::remove(carpeta_ / "pista.audio");
    }
    EXPECT_EQ(parciales(), 0u);
  }
}

// The page closes half-way, or stops reading until the reply's wait runs out: the transfer
// is told to stop, the page got a prefix of the body, and the partial file goes.
TEST_F(CopiaRelevoPrueba, LaPaginaQueSeVaDetieneLaCopiaYBorraElParcial) {
  const std::string datos = bytes_al_azar(8 << 20);
  struct Caso {
    const char* nombre;
    Modo modo;
    bool deja_de_leer;  // else it closes after 100,000 bytes
  } casos[] = {
      {"hilos, se va", Modo::hilos, false},
      {"hilos, deja de leer", Modo::hilos, true},
      {"en línea, se va", Modo::en_linea, false},
      {"en línea, deja de leer", Modo::en_linea, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    par_nuevo({std::chrono::milliseconds(200)});
    std::optional<Pagina> pagina;
    if (!c.deja_de_leer) pagina.emplace(std::move(otro_lado_), 4096, 100000);
    {
      CopiaRelevo copia(*conexion_, parcial(), c.modo);
      std::size_t puestos = 0;
      while (puestos < datos.size() && copia.escribir(std::string_view(datos).substr(puestos, 65536))) puestos += 65536;
      EXPECT_LT(puestos, datos.size()) << "the transfer is told to stop";
      EXPECT_FALSE(copia.terminar());
    }
    EXPECT_EQ(parciales(), 0u);
    if (pagina) {
      EXPECT_TRUE(pagina->recibido() == datos.substr(0, 100000));
    }
  }
}

// A file that cannot grow (a full disk, here a file-size limit): the file goes at once, the
// page still gets every byte, and nothing comes back to be kept.
TEST_F(CopiaRelevoPrueba, UnArchivoQueFallaSoloPierdeLaCache) {
  const std::string datos = bytes_al_azar(3 << 20);
  rlimit antes;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  auto senal = ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  for (Modo modo : {Modo::hilos, Modo::en_linea}) {
    SCOPED_TRACE(modo == Modo::hilos ? "hilos" : "en línea");
    par_nuevo();
    Pagina pagina(std::move(otro_lado_), 1 << 16);
    rlimit limite = antes;
    limite.rlim_cur = 256 << 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    {
      CopiaRelevo copia(*conexion_, parcial(), modo);
      for (std::size_t i = 0; i < datos.size(); i += 65536)
        ASSERT_TRUE(copia.escribir(std::string_view(datos).substr(i, 65536)));
      EXPECT_FALSE(copia.terminar());
      EXPECT_EQ(parciales(), 0u) << "removed when the write failed, not later";
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &antes), 0);
    cerrar_conexion();
    EXPECT_TRUE(pagina.recibido() == datos) << pagina.recibido().size();
  }
  ::signal(SIGXFSZ, senal);
}

// Given up without terminar() while the sending thread is stuck on a page that reads nothing
// (and no send time-out would ever free it): the copy ends, the page sees the end of the
// connection, and the partial file goes.
TEST_F(CopiaRelevoPrueba, AbandonadaConUnEnvioBloqueadoTerminaYNoDejaNada) {
  const std::string datos = bytes_al_azar(CopiaRelevo::kAnillo);
  {
    CopiaRelevo copia(*conexion_, parcial());
    for (std::size_t i = 0; i < datos.size(); i += 65536)
      ASSERT_TRUE(copia.escribir(std::string_view(datos).substr(i, 65536)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(parciales(), 1u);
  }
  EXPECT_EQ(parciales(), 0u);
  Pagina pagina(std::move(otro_lado_), 1 << 16);
  const std::string& llegado = pagina.recibido();
  EXPECT_LT(llegado.size(), datos.size());
  EXPECT_TRUE(llegado == datos.substr(0, llegado.size())) << "what did arrive is in order";
}

}  // namespace
}  // namespace rk::stream
