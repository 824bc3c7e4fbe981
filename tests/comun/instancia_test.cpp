#include "comun/instancia.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "support/medios_temporal.h"

namespace {

using namespace std::chrono_literals;
using rk::comun::Cerrojo;
using rk::comun::Otra;
using rk::comun::Toma;

// One byte from the pipe within the limit, or 0.
char leer_aviso(int fd, std::chrono::milliseconds limite) {
  pollfd p{fd, POLLIN, 0};
  char c = 0;
  if (::poll(&p, 1, static_cast<int>(limite.count())) == 1 && ::read(fd, &c, 1) == 1) return c;
  return 0;
}

// Another process that takes the folder and then, as `modo` says: answers every request for its
// window (and tells the pipe 'P' for each), holds it without a channel, listens without ever
// answering, or dies after a moment. It tells the pipe 'L' once it holds the folder.
enum class Modo { responde, calla, escucha_y_calla, muere };

class Dueno {
 public:
  Dueno(const std::filesystem::path& carpeta, Modo modo) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(tubo[0]);
      correr(carpeta, modo, tubo[1]);
    }
    ::close(tubo[1]);
    aviso_ = tubo[0];
  }
  ~Dueno() {
    matar();
    ::close(aviso_);
  }
  Dueno(const Dueno&) = delete;
  Dueno& operator=(const Dueno&) = delete;
  int aviso() const { return aviso_; }
  // kill -9, and gone.
  void matar() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  [[noreturn]] static void correr(const std::filesystem::path& carpeta, Modo modo, int aviso) {
    auto toma = rk::comun::instancia_tomar(carpeta, std::nullopt, 0ms);
    if (!toma || !std::holds_alternative<Cerrojo>(*toma)) ::_exit(1);
    const Cerrojo& c = std::get<Cerrojo>(*toma);
    rk::comun::Descriptor escucha;
    if (modo == Modo::responde || modo == Modo::escucha_y_calla) {
      auto e = rk::comun::canal_escuchar(c.canal());
      if (!e) ::_exit(2);
      escucha = std::move(*e);
    }
    if (::write(aviso, "L", 1) != 1) ::_exit(3);
    if (modo == Modo::muere) {
      std::this_thread::sleep_for(300ms);
      ::_exit(0);
    }
    if (modo != Modo::responde) {
      for (;;) ::pause();
    }
    for (;;) {
      pollfd p{escucha.fd(), POLLIN, 0};
      ::poll(&p, 1, -1);
      while (auto llamada = rk::comun::canal_aceptar(escucha.fd())) {
        std::string leido;
        while (leido.size() < rk::comun::kPeticionPresentar.size()) {
          pollfd q{llamada->fd(), POLLIN, 0};
          if (::poll(&q, 1, 2000) != 1) break;
          char b[64];
          const ssize_t n = ::recv(llamada->fd(), b, sizeof b, 0);
          if (n <= 0) break;
          leido.append(b, static_cast<std::size_t>(n));
        }
        if (leido != rk::comun::kPeticionPresentar) continue;
        if (::write(aviso, "P", 1) != 1) ::_exit(4);
        ::send(llamada->fd(), rk::comun::kRespuestaPresentada.data(), rk::comun::kRespuestaPresentada.size(),
               MSG_NOSIGNAL);
      }
    }
  }

  pid_t pid_ = -1;
  int aviso_ = -1;
};

// A second start on a taken folder: the holder that answers brings its window forward; one that
// says nothing (no channel, or a channel that never answers) leaves it unanswered once the wait
// has passed; one that dies during the wait lets the second start take the folder.
TEST(Instancia, LaSegundaAperturaEncuentraALaPrimera) {
  struct Caso {
    const char* nombre;
    Modo modo;
    std::chrono::milliseconds espera;
    std::variant<Otra, bool> esperado;  // bool: the folder taken
  } casos[] = {
      {"responde", Modo::responde, 10s, Otra::presentada},
      {"sin canal", Modo::calla, 600ms, Otra::sin_respuesta},
      {"escucha y calla", Modo::escucha_y_calla, 600ms, Otra::sin_respuesta},
      {"muere durante la espera", Modo::muere, 10s, true},
  };
  for (const auto& c : casos) {
    rk::pruebas::CarpetaTemporal t;
    const auto carpeta = t / "config" / "com.borvane.rukcantarel";
    Dueno dueno(carpeta, c.modo);
    ASSERT_EQ(leer_aviso(dueno.aviso(), 10s), 'L') << c.nombre;
    auto toma = rk::comun::instancia_tomar(carpeta, std::nullopt, c.espera);
    ASSERT_TRUE(toma) << c.nombre << ": " << toma.error();
    if (std::holds_alternative<bool>(c.esperado)) {
      ASSERT_TRUE(std::holds_alternative<Cerrojo>(*toma)) << c.nombre;
      EXPECT_TRUE(std::get<Cerrojo>(*toma).tomado()) << c.nombre;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Otra>(*toma)) << c.nombre;
    EXPECT_EQ(std::get<Otra>(*toma), std::get<Otra>(c.esperado)) << c.nombre;
    // The holder was asked once, and neither start left anything in the folder.
    if (c.modo == Modo::responde) {
      EXPECT_EQ(leer_aviso(dueno.aviso(), 2s), 'P') << c.nombre;
    }
    EXPECT_TRUE(std::filesystem::is_empty(carpeta)) << c.nombre;
  }
}

// The lock dies with its holder: a kill -9 never blocks the next start.
TEST(Instancia, ElCerrojoSeSueltaAlMorirSuDueno) {
  rk::pruebas::CarpetaTemporal t;
  Dueno dueno(t.ruta(), Modo::calla);
  ASSERT_EQ(leer_aviso(dueno.aviso(), 10s), 'L');
  auto segundo = Cerrojo::abrir(t.ruta());
  ASSERT_TRUE(segundo) << segundo.error();
  EXPECT_FALSE(segundo->tomar());
  EXPECT_FALSE(segundo->tomado());
  dueno.matar();
  EXPECT_TRUE(segundo->tomar());
}

// No file holds the lock: taking it writes nothing in the folder (one nobody may write is
// guarded too), and whatever is removed from the folder, a second start still finds the first.
TEST(Instancia, ElCerrojoNoDependeDeNingunArchivo) {
  rk::pruebas::CarpetaTemporal t;
  const auto carpeta = t / "ajustes";
  std::filesystem::create_directories(carpeta);
  { std::ofstream(carpeta / "ajustes.json") << "{}"; }
  Dueno dueno(carpeta, Modo::calla);
  ASSERT_EQ(leer_aviso(dueno.aviso(), 10s), 'L');
  std::vector<std::string> nombres;
  for (const auto& e : std::filesystem::directory_iterator(carpeta)) nombres.push_back(e.path().filename().string());
  EXPECT_EQ(nombres, std::vector<std::string>{"ajustes.json"});
  for (const auto& e : std::filesystem::directory_iterator(carpeta)) std::filesystem::remove_all(e.path());
  auto toma = rk::comun::instancia_tomar(carpeta, std::nullopt, 300ms);
  ASSERT_TRUE(toma) << toma.error();
  ASSERT_TRUE(std::holds_alternative<Otra>(*toma));
  EXPECT_EQ(std::get<Otra>(*toma), Otra::sin_respuesta);
  EXPECT_TRUE(std::filesystem::is_empty(carpeta));
}

// The descriptor a parent hands down counts only when it is this folder's lock and holds it.
TEST(Instancia, ElCerrojoHeredadoEsElDeLaCarpeta) {
  rk::pruebas::CarpetaTemporal t;
  const auto carpeta = t / "ajustes";
  auto padre = Cerrojo::abrir(carpeta);
  ASSERT_TRUE(padre && padre->tomar());
  const auto otra_carpeta = t / "otra";
  ASSERT_TRUE(Cerrojo::abrir(otra_carpeta));
  struct Caso {
    const char* nombre;
    int fd;
    std::filesystem::path carpeta;
    bool reconocido;
  } casos[] = {
      {"el del padre", ::dup(padre->fd()), carpeta, true},
      {"el del padre, otra carpeta", ::dup(padre->fd()), otra_carpeta, false},
      {"la misma carpeta abierta aparte", ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY), carpeta, false},
      {"otra carpeta", ::open(otra_carpeta.c_str(), O_RDONLY | O_DIRECTORY), carpeta, false},
      {"un archivo de la carpeta", ::open((carpeta / "ajustes.json").c_str(), O_RDWR | O_CREAT, 0600), carpeta, false},
  };
  for (auto& c : casos) {
    ASSERT_GE(c.fd, 3) << c.nombre;
    auto h = Cerrojo::heredado(c.fd, c.carpeta);
    EXPECT_EQ(h.has_value(), c.reconocido) << c.nombre;
    if (h) {
      EXPECT_TRUE(h->tomado()) << c.nombre;
      EXPECT_NE(::fcntl(c.fd, F_GETFD) & FD_CLOEXEC, 0) << c.nombre;
    } else {
      ::close(c.fd);
    }
  }
}

// Anyone may call an abstract name: a caller of another user is hung up on, unheard.
TEST(Instancia, ElCanalNoAtiendeAOtroUsuario) {
  if (::getuid() != 0) GTEST_SKIP() << "hace falta root para llamar como otro usuario";
  rk::pruebas::CarpetaTemporal t;
  auto c = Cerrojo::abrir(t.ruta());
  ASSERT_TRUE(c && c->tomar());
  auto escucha = rk::comun::canal_escuchar(c->canal());
  ASSERT_TRUE(escucha) << escucha.error();
  const std::string nombre = c->canal();
  const pid_t ajeno = ::fork();
  if (ajeno == 0) {
    if (::setuid(65534) != 0) ::_exit(10);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, nombre.data(), nombre.size());
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nombre.size())) != 0)
      ::_exit(11);
    ::send(s, rk::comun::kPeticionPresentar.data(), rk::comun::kPeticionPresentar.size(), MSG_NOSIGNAL);
    pollfd p{s, POLLIN, 0};
    char b;
    // Hung up on, unheard (its request unread, so the end comes as a reset), and answered nothing.
    if (::poll(&p, 1, 5000) != 1) ::_exit(12);
    const ssize_t n = ::recv(s, &b, 1, 0);
    ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 13);
  }
  pollfd p{escucha->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_FALSE(rk::comun::canal_aceptar(escucha->fd()).has_value());
  int estado = 0;
  ::waitpid(ajeno, &estado, 0);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
}

}  // namespace
