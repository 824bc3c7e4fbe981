#include "comun/instancia.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "support/medios_temporal.h"
#include "support/otro_usuario.h"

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

// `fn` in a child process of its own (a mount made there stays there): its exit status.
int en_otro_proceso(const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn());
  int estado = 0;
  ::waitpid(pid, &estado, 0);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
}

// An abstract name bound, and listened on or not; the socket stays open for good.
bool ligar_nombre(const std::string& nombre, bool escuchar) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path + 1, nombre.data(), nombre.size());
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  return s >= 0 &&
         ::bind(s, reinterpret_cast<sockaddr*>(&a),
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nombre.size())) == 0 &&
         (!escuchar || ::listen(s, 4) == 0);
}

// Another process that takes the folder and then, as `modo` says: answers every request for its
// window (and tells the pipe 'P' for each), holds it without ever answering, or dies after a
// moment. It tells the pipe 'L' once it holds the folder.
enum class Modo { responde, calla, muere };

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
    if (::write(aviso, "L", 1) != 1) ::_exit(3);
    if (modo == Modo::muere) {
      std::this_thread::sleep_for(300ms);
      ::_exit(0);
    }
    if (modo != Modo::responde) {
      for (;;) ::pause();
    }
    // On the path's channel and on the folder's, as the window's program does.
    pollfd canales[] = {{c.canal_fd(), POLLIN, 0}, {c.canal_carpeta_fd(), POLLIN, 0}};
    for (;;) {
      ::poll(canales, 2, -1);
      for (const pollfd& canal : canales)
        if (canal.fd >= 0) atender(canal.fd, aviso);
    }
  }

  // Answers every caller waiting there that asks for the window.
  static void atender(int escucha, int aviso) {
    while (auto llamada = rk::comun::canal_aceptar(escucha)) {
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

  pid_t pid_ = -1;
  int aviso_ = -1;
};

// A second start on a taken folder: the holder that answers brings its window forward; one that
// says nothing leaves it unanswered once the wait has passed; one that dies during the wait lets
// the second start take the folder.
TEST(Instancia, LaSegundaAperturaEncuentraALaPrimera) {
  struct Caso {
    const char* nombre;
    Modo modo;
    std::chrono::milliseconds espera;
    std::variant<Otra, bool> esperado;  // bool: the folder taken
  } casos[] = {
      {"responde", Modo::responde, 10s, Otra::presentada},
      {"calla", Modo::calla, 600ms, Otra::sin_respuesta},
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
  auto tomado = segundo.tomar();
  ASSERT_TRUE(tomado) << tomado.error();
  EXPECT_FALSE(*tomado);
  EXPECT_FALSE(segundo.tomado());
  dueno.matar();
  tomado = segundo.tomar();
  EXPECT_TRUE(tomado && *tomado);
  EXPECT_TRUE(segundo.tomado());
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

// The folder removed (a technician resetting the settings), made again or not, or a file in its
// place, under a running program: a second start on the same path still finds that program,
// and makes and writes nothing.
TEST(Instancia, LaCarpetaHechaDeNuevoSigueSiendoDeLaPrimera) {
  struct Caso {
    const char* nombre;
    void (*cambiar)(const std::filesystem::path&);
    bool queda_carpeta;  // false: the second start leaves it as it found it, not a folder
  } casos[] = {
      {"borrada y hecha de nuevo",
       [](const std::filesystem::path& c) {
         std::filesystem::remove_all(c);
         std::filesystem::create_directories(c);
       },
       true},
      {"borrada", [](const std::filesystem::path& c) { std::filesystem::remove_all(c); }, false},
      {"un archivo en su lugar",
       [](const std::filesystem::path& c) {
         std::filesystem::remove_all(c);
         std::ofstream(c) << "x";
       },
       false},
  };
  for (const auto& c : casos) {
    rk::pruebas::CarpetaTemporal t;
    const auto carpeta = t / "config" / "com.borvane.rukcantarel";
    Dueno dueno(carpeta, Modo::responde);
    ASSERT_EQ(leer_aviso(dueno.aviso(), 10s), 'L') << c.nombre;
    c.cambiar(carpeta);
    auto toma = rk::comun::instancia_tomar(carpeta, std::nullopt, 10s);
    ASSERT_TRUE(toma) << c.nombre << ": " << toma.error();
    ASSERT_TRUE(std::holds_alternative<Otra>(*toma)) << c.nombre;
    EXPECT_EQ(std::get<Otra>(*toma), Otra::presentada) << c.nombre;
    EXPECT_EQ(std::filesystem::is_directory(carpeta), c.queda_carpeta) << c.nombre;
    if (c.queda_carpeta) {
      EXPECT_TRUE(std::filesystem::is_empty(carpeta)) << c.nombre;
    }
  }
}

// The holder takes the lock of the folder made again at its path, so the same folder reached
// through another path is refused too; one that someone else locked first stays theirs, told
// once, and the holder keeps what it held.
TEST(Instancia, ElDuenoTomaLaCarpetaHechaDeNuevo) {
  for (const bool ajena : {false, true}) {
    rk::pruebas::CarpetaTemporal t;
    const auto carpeta = t / "ajustes";
    auto dueno = Cerrojo::abrir(carpeta);
    auto tomado = dueno.tomar();
    ASSERT_TRUE(tomado && *tomado) << ajena;
    EXPECT_EQ(dueno.renovar(), Cerrojo::Renovacion::igual) << ajena;
    const rk::comun::CerrojoHeredado antes{::dup(dueno.descriptores().carpeta), ::dup(dueno.canal_fd())};
    std::filesystem::remove_all(carpeta);
    std::filesystem::create_directories(carpeta);
    // A window started meanwhile holds it through what its parent held, the folder of before.
    EXPECT_TRUE(Cerrojo::abrir(carpeta, antes).tomado()) << ajena;
    // The new folder as another path to it opens it.
    rk::comun::Descriptor otra(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(otra) << ajena;
    if (ajena) {
      ASSERT_EQ(::flock(otra.fd(), LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_EQ(dueno.renovar(), ajena ? Cerrojo::Renovacion::ajena : Cerrojo::Renovacion::tomada) << ajena;
    EXPECT_EQ(dueno.renovar(), Cerrojo::Renovacion::igual) << ajena;
    EXPECT_TRUE(dueno.tomado()) << ajena;
    if (!ajena) {
      EXPECT_NE(::flock(otra.fd(), LOCK_EX | LOCK_NB), 0);
      EXPECT_EQ(errno, EWOULDBLOCK);
    }
  }
}

// A folder that is there and cannot be opened leaves the start unable to tell whether it is
// alone: a failure, and the path is let go. One that cannot be made (a file in its place) holds
// no one's files: the path alone is held, and a second start on it is refused.
TEST(Instancia, UnaCarpetaQueNoSePuedeAbrirNoDejaSaberSiEstaSola) {
  rk::pruebas::CarpetaTemporal t;
  const auto vueltas = t / "vueltas";
  std::filesystem::create_directory_symlink(vueltas, vueltas);
  auto toma = rk::comun::instancia_tomar(vueltas, std::nullopt, 0ms);
  EXPECT_FALSE(toma);
  EXPECT_EQ(toma.numero(), ELOOP);
  std::filesystem::remove(vueltas);
  auto luego = Cerrojo::abrir(vueltas);
  auto tomado = luego.tomar();
  EXPECT_TRUE(tomado && *tomado) << tomado.error();

  const auto archivo = t / "archivo";
  { std::ofstream(archivo) << "x"; }
  auto primero = Cerrojo::abrir(archivo);
  tomado = primero.tomar();
  ASSERT_TRUE(tomado && *tomado) << tomado.error();
  auto segundo = Cerrojo::abrir(archivo);
  tomado = segundo.tomar();
  ASSERT_TRUE(tomado) << tomado.error();
  EXPECT_FALSE(*tomado);
  EXPECT_TRUE(std::filesystem::is_regular_file(archivo));
}

// What a parent hands down is adopted only where it is this path's channel and this folder's
// lock; anything else is closed, and the folder is then taken again from the start.
TEST(Instancia, ElCerrojoHeredadoEsElDeLaCarpeta) {
  rk::pruebas::CarpetaTemporal t;
  const auto carpeta = t / "ajustes";
  auto padre = Cerrojo::abrir(carpeta);
  auto tomado = padre.tomar();
  ASSERT_TRUE(tomado && *tomado);
  const auto otra_carpeta = t / "otra";
  std::filesystem::create_directories(otra_carpeta);
  int pareja[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pareja), 0);
  ::close(pareja[1]);
  const int suelto = pareja[0];
  struct Caso {
    const char* nombre;
    rk::comun::CerrojoHeredado fds;
    std::filesystem::path carpeta;
    bool carpeta_adoptada, canal_adoptado;
  } casos[] = {
      {"el del padre", {::dup(padre.descriptores().carpeta), ::dup(padre.canal_fd())}, carpeta, true, true},
      {"el del padre, otra carpeta", {::dup(padre.descriptores().carpeta), ::dup(padre.canal_fd())}, otra_carpeta,
       false, false},
      {"la misma carpeta abierta aparte", {::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY), ::dup(padre.canal_fd())},
       carpeta, false, true},
      {"un archivo de la carpeta",
       {::open((carpeta / "ajustes.json").c_str(), O_RDWR | O_CREAT, 0600), ::dup(padre.canal_fd())}, carpeta, false,
       true},
      {"otro socket", {::dup(padre.descriptores().carpeta), suelto}, carpeta, true, false},
  };
  for (auto& c : casos) {
    ASSERT_GE(c.fds.carpeta, 3) << c.nombre;
    ASSERT_GE(c.fds.canal, 3) << c.nombre;
    auto h = Cerrojo::abrir(c.carpeta, c.fds);
    // The folder's lock is the hold; the channel only the way to reach it.
    EXPECT_EQ(h.tomado(), c.carpeta_adoptada) << c.nombre;
    // Adopted and kept from the programs this one starts, or closed.
    for (auto [fd, adoptado] :
         {std::pair{c.fds.carpeta, c.carpeta_adoptada}, std::pair{c.fds.canal, c.canal_adoptado}}) {
      const int banderas = ::fcntl(fd, F_GETFD);
      if (adoptado) {
        EXPECT_NE(banderas & FD_CLOEXEC, 0) << c.nombre << " " << fd;
      } else {
        EXPECT_EQ(banderas, -1) << c.nombre << " " << fd;
      }
    }
    // Nothing else takes the folder while the parent holds it.
    if (!h.tomado() && c.carpeta == carpeta) {
      auto otro = h.tomar();
      ASSERT_TRUE(otro) << c.nombre << ": " << otro.error();
      EXPECT_FALSE(*otro) << c.nombre;
    }
  }
}

// Anyone may call an abstract name: a caller of another user is hung up on, unheard.
TEST(Instancia, ElCanalNoAtiendeAOtroUsuario) {
  if (::getuid() != 0) GTEST_SKIP() << "hace falta root para llamar como otro usuario";
  rk::pruebas::CarpetaTemporal t;
  auto c = Cerrojo::abrir(t.ruta());
  auto tomado = c.tomar();
  ASSERT_TRUE(tomado && *tomado);
  const int escucha = c.canal_fd();
  const std::string nombre = rk::comun::canal_nombres_ruta(t.ruta())[0];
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
  pollfd p{escucha, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_FALSE(rk::comun::canal_aceptar(escucha).has_value());
  int estado = 0;
  ::waitpid(ajeno, &estado, 0);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
}

// Anyone may bind an abstract name. Names another user holds, listened on or not, never keep
// this user's program from its folder (the folder's lock decides), and a second start still
// finds that program under a name left free; with every name held it finds none, and knows only
// that a program of its own user holds the folder.
TEST(Instancia, LosNombresDeOtroUsuarioNoImpidenLaApertura) {
  if (!rk::pruebas::puede_ser_otro_usuario()) GTEST_SKIP() << "hace falta root para ser otro usuario";
  constexpr int kTodos = rk::comun::kNombresPorCanal;
  struct Caso {
    const char* nombre;
    int de_la_ruta;     // how many of the path's names the other user holds, the first ones
    int de_la_carpeta;  // and of the folder's
    bool escucha;
    Otra segunda;
  } casos[] = {
      {"el nombre de la ruta", 1, 0, true, Otra::presentada},
      {"el nombre de la ruta, sin escuchar", 1, 0, false, Otra::presentada},
      {"los de la ruta y el primero de la carpeta", kTodos, 1, true, Otra::presentada},
      {"todos", kTodos, kTodos, true, Otra::sin_canal},
  };
  for (const auto& c : casos) {
    rk::pruebas::CarpetaTemporal t;
    const auto carpeta = t / "config" / "com.borvane.rukcantarel";
    std::filesystem::create_directories(carpeta);
    struct stat st {};
    ASSERT_EQ(::stat(carpeta.c_str(), &st), 0);
    const auto de_la_ruta = rk::comun::canal_nombres_ruta(carpeta);
    const auto de_la_carpeta = rk::comun::canal_nombres_carpeta(st.st_dev, st.st_ino);
    std::vector<std::string> tomados(de_la_ruta.begin(), de_la_ruta.begin() + c.de_la_ruta);
    tomados.insert(tomados.end(), de_la_carpeta.begin(), de_la_carpeta.begin() + c.de_la_carpeta);
    rk::pruebas::ProcesoAjeno ajeno([&] {
      return std::all_of(tomados.begin(), tomados.end(), [&](const auto& n) { return ligar_nombre(n, c.escucha); });
    });
    ASSERT_TRUE(ajeno.listo()) << c.nombre;

    Dueno dueno(carpeta, Modo::responde);
    ASSERT_EQ(leer_aviso(dueno.aviso(), 10s), 'L') << c.nombre;
    auto toma = rk::comun::instancia_tomar(carpeta, std::nullopt, 2s);
    ASSERT_TRUE(toma) << c.nombre << ": " << toma.error();
    ASSERT_TRUE(std::holds_alternative<Otra>(*toma)) << c.nombre;
    EXPECT_EQ(std::get<Otra>(*toma), c.segunda) << c.nombre;
    EXPECT_TRUE(std::filesystem::is_empty(carpeta)) << c.nombre;
  }
}

// The folder reached through another path (a link to it, a link to a folder above it, a bind
// mount) is the same folder: a second start through it finds the program that holds it, asks
// for its window, and touches nothing.
TEST(Instancia, LaMismaCarpetaPorOtroCaminoEncuentraALaPrimera) {
  rk::pruebas::CarpetaTemporal t;
  const auto hogar = t / "hogar";
  const auto carpeta = hogar / "config" / "com.borvane.rukcantarel";
  Dueno dueno(carpeta, Modo::responde);
  ASSERT_EQ(leer_aviso(dueno.aviso(), 10s), 'L');
  std::filesystem::create_directory_symlink(carpeta, t / "enlace");
  std::filesystem::create_directory_symlink(hogar, t / "hogar-enlazado");
  std::filesystem::create_directories(t / "montaje");
  // The child's exit status when it may not mount.
  constexpr int kSinMontaje = 50;
  struct Caso {
    const char* nombre;
    std::filesystem::path ruta;
    bool montar;
  } casos[] = {
      {"un enlace a la carpeta", t / "enlace", false},
      {"un enlace a una carpeta de arriba", t / "hogar-enlazado" / "config" / "com.borvane.rukcantarel", false},
      {"un montaje enlazado", t / "montaje" / "config" / "com.borvane.rukcantarel", true},
  };
  for (const auto& c : casos) {
    const int estado = en_otro_proceso([&] {
      const bool montado = !c.montar || (::unshare(CLONE_NEWNS) == 0 &&
                                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                                         ::mount(hogar.c_str(), (t / "montaje").c_str(), nullptr, MS_BIND, nullptr) == 0);
      if (!montado) return kSinMontaje;
      auto toma = rk::comun::instancia_tomar(c.ruta, std::nullopt, 5s);
      if (!toma) return 20;
      if (!std::holds_alternative<Otra>(*toma)) return 21;
      return 30 + static_cast<int>(std::get<Otra>(*toma));
    });
    if (estado == kSinMontaje) {
      std::cerr << c.nombre << ": no se puede montar aquí; el caso no se prueba\n";
      continue;
    }
    EXPECT_EQ(estado, 30 + static_cast<int>(Otra::presentada)) << c.nombre;
    EXPECT_EQ(leer_aviso(dueno.aviso(), 2s), 'P') << c.nombre;
  }
  EXPECT_TRUE(std::filesystem::is_empty(carpeta));
}

// Whoever can open a folder can lock it: a start takes only a folder of its own user, so another
// user's start neither holds the owner's folder (which would keep the owner's jukebox shut) nor
// goes on to its files. It fails, holding nothing and making nothing, and the owner takes it.
TEST(Instancia, UnaCarpetaDeOtroUsuarioNoSeToma) {
  if (!rk::pruebas::puede_ser_otro_usuario()) GTEST_SKIP() << "hace falta root para ser otro usuario";
  const auto intento = [](const std::filesystem::path& carpeta) {
    return [carpeta]() -> int {
      auto toma = rk::comun::instancia_tomar(carpeta, std::nullopt, 0ms);
      if (!toma) return toma.numero() == rk::comun::kCarpetaDeOtroUsuario ? 0 : 1;
      return std::holds_alternative<Cerrojo>(*toma) ? 2 : 3;
    };
  };
  for (const bool de_otro : {true, false}) {
    rk::pruebas::CarpetaTemporal t;
    std::filesystem::permissions(t.ruta(), std::filesystem::perms(0755));
    const auto carpeta = t / "ajustes";
    std::filesystem::create_directories(carpeta);
    { std::ofstream(carpeta / "ajustes.json") << "{}"; }
    // this user's start on the other's folder, or the other's start on this user's (open to all)
    if (de_otro) {
      ASSERT_EQ(::chown(carpeta.c_str(), rk::pruebas::kOtroUsuario, rk::pruebas::kOtroUsuario), 0);
      EXPECT_EQ(intento(carpeta)(), 0);
      EXPECT_EQ(rk::pruebas::como_otro_usuario(intento(carpeta)), 2);
    } else {
      EXPECT_EQ(rk::pruebas::como_otro_usuario(intento(carpeta)), 0);
      EXPECT_EQ(intento(carpeta)(), 2);
    }
    std::vector<std::string> nombres;
    for (const auto& e : std::filesystem::directory_iterator(carpeta)) nombres.push_back(e.path().filename().string());
    EXPECT_EQ(nombres, std::vector<std::string>{"ajustes.json"}) << de_otro;
  }
}

// A second start whose folder another user's process holds locked is told so, not that its own
// jukebox is open and silent: it knows the lock's user from the kernel.
TEST(Instancia, LaCarpetaQueTieneOtroUsuarioNoSeTomaPorPropia) {
  if (!rk::pruebas::puede_ser_otro_usuario()) GTEST_SKIP() << "hace falta root para ser otro usuario";
  rk::pruebas::CarpetaTemporal t;
  std::filesystem::permissions(t.ruta(), std::filesystem::perms(0755));
  const auto carpeta = t / "ajustes";
  std::filesystem::create_directories(carpeta);
  rk::pruebas::ProcesoAjeno ajeno([&] {
    const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  });
  ASSERT_TRUE(ajeno.listo());
  EXPECT_EQ(rk::comun::carpeta_ocupante(carpeta), rk::pruebas::kOtroUsuario);
  auto toma = rk::comun::instancia_tomar(carpeta, std::nullopt, 500ms);
  ASSERT_TRUE(toma) << toma.error();
  ASSERT_TRUE(std::holds_alternative<Otra>(*toma));
  EXPECT_EQ(std::get<Otra>(*toma), Otra::ajena);
  EXPECT_TRUE(std::filesystem::is_empty(carpeta));

  // This user's own holder is told as its own.
  Dueno dueno(t / "otra", Modo::calla);
  ASSERT_EQ(leer_aviso(dueno.aviso(), 10s), 'L');
  EXPECT_EQ(rk::comun::carpeta_ocupante(t / "otra"), ::geteuid());
}

}  // namespace
