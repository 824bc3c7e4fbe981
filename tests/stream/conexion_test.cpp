// A relay's writes to the page: the wait is the reply's as a whole, so a page that takes a
// trickle now and then cannot hold the writer for ever, while one that reads in bursts,
// as a media element does, is served to the end.
#include "stream/conexion.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace rk::stream {
namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;

struct Par {
  std::unique_ptr<Conexion> conexion;
  comun::Descriptor pagina;
};

Par par(LimiteEnvio limite) {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  Par p;
  p.conexion = std::make_unique<Conexion>(comun::Descriptor(fds[0]), limite);
  p.pagina = comun::Descriptor(fds[1]);
  return p;
}

TEST(Conexion, ElAvanceSeCuentaSobreTodaLaRespuesta) {
  const std::string datos(1 << 20, 'x');
  struct Caso {
    const char* nombre;
    std::size_t lectura;                 // bytes per read of the page
    std::chrono::milliseconds intervalo;  // between reads
    bool termina;
  } casos[] = {
      {"lee todo", 1 << 20, 0ms, true},
      {"lee a rachas", 64 << 10, 150ms, true},
      {"gotea un kilobyte", 1024, 100ms, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Par p = par({2000ms, 64 << 10});
    std::atomic<bool> fin{false};
    std::thread pagina([&] {
      std::string buf(c.lectura, '\0');
      while (!fin) {
        const ssize_t n = ::recv(p.pagina.fd(), buf.data(), buf.size(), 0);
        if (n <= 0) break;
        std::this_thread::sleep_for(c.intervalo);
      }
    });
    auto r = p.conexion->escribir(datos);
    fin = true;
    p.conexion->cortar();
    pagina.join();
    EXPECT_EQ(r.ok(), c.termina) << (r ? "" : r.error());
    // Two seconds of waiting in all, not per send: the trickle would take 100 s to end.
    if (!c.termina) {
      EXPECT_EQ(r.numero(), ETIMEDOUT);
    }
  }
}

// Another thread sees how long the page has held the reply, and may cut it.
TEST(Conexion, ElAtascoSeVeYSeCorta) {
  Par p = par({60s, 64 << 10});
  EXPECT_EQ(p.conexion->atasco(), 0ms) << "not waiting";
  comun::Resultado<void> r;
  std::atomic<bool> hecho{false};
  std::thread escritor([&] {
    r = p.conexion->escribir(std::string(4 << 20, 'x'));
    hecho = true;
  });
  const auto limite = Reloj::now() + 10s;
  while (p.conexion->atasco() < 200ms && Reloj::now() < limite) std::this_thread::sleep_for(10ms);
  EXPECT_GE(p.conexion->atasco(), 200ms);
  EXPECT_FALSE(hecho.load());
  p.conexion->cortar();
  escritor.join();
  EXPECT_FALSE(r);
  EXPECT_EQ(p.conexion->atasco(), 0ms);
  // The page gets what went through, then the end.
  char buf[65536];
  ssize_t n;
  while ((n = ::recv(p.pagina.fd(), buf, sizeof buf, 0)) > 0) {
  }
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace rk::stream
