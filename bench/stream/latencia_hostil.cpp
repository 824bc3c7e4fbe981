// Player request latency while hostile local clients hold connections open: 500 that drip
// one header line a second, 200 that say nothing and 50 that ask for a big file and never
// read. Two servers are measured in turn (A, B, B, A, ...), each first without and then
// under the attack, with the same requests: one connection each, GET with
// "Range: bytes=<random start>-<start + 262,143>" of a music file (a media element seeking),
// timed from connect to the last byte.
//
//   bench_latencia_hostil <requests> <rounds> <music size> <port A> <music path A> <big path A>
//                         <port B> <music path B> <big path B>
//
// Prints for A and then B:
//   sin_p50_ms=<..> sin_p99_ms=<..> con_p50_ms=<..> con_p99_ms=<..> con_max_ms=<..> errores=<n>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cliente_bucle.h"

namespace {

using rk::bench::conectar_local;
using rk::bench::percentil;

using Reloj = std::chrono::steady_clock;
constexpr std::uint64_t kTramo = 262144;

void enviar(int fd, const std::string& s) { (void)!::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// One player request; its time in ms, or a negative number when it failed or took over 30 s.
double pedir(std::uint16_t puerto, const std::string& ruta, std::uint64_t inicio) {
  auto t0 = Reloj::now();
  int fd = conectar_local(puerto);
  if (fd < 0) return -1;
  std::uint64_t fin = inicio + kTramo - 1;
  enviar(fd, "GET " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=" +
                 std::to_string(inicio) + "-" + std::to_string(fin) + "\r\n\r\n");
  std::string cabeza;
  std::uint64_t cuerpo = 0;
  bool en_cuerpo = false;
  char buf[65536];
  auto limite = t0 + std::chrono::seconds(30);
  for (;;) {
    auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (queda <= 0 || ::poll(&p, 1, static_cast<int>(queda)) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    if (en_cuerpo) {
      cuerpo += static_cast<std::uint64_t>(n);
      continue;
    }
    cabeza.append(buf, static_cast<size_t>(n));
    size_t f = cabeza.find("\r\n\r\n");
    if (f != std::string::npos) {
      en_cuerpo = true;
      cuerpo = cabeza.size() - (f + 4);
      cabeza.resize(f + 4);
    }
  }
  ::close(fd);
  double ms = std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
  bool bien = cabeza.rfind("HTTP/1.1 206", 0) == 0 && cuerpo == kTramo;
  return bien ? ms : -1;
}

struct Destino {
  std::uint16_t puerto;
  std::string musica, grande;
  std::vector<double> sin, con;
  int errores = 0;
};

void serie(Destino& d, std::uint64_t tamano, int peticiones, std::uint64_t semilla,
           std::vector<double>& tiempos) {
  std::mt19937_64 azar(semilla);
  for (int i = 0; i < peticiones; ++i) {
    double ms = pedir(d.puerto, d.musica, azar() % (tamano - kTramo));
    if (ms < 0) {
      ++d.errores;
    } else {
      tiempos.push_back(ms);
    }
  }
}

// The attack on one server for as long as the object lives.
class Ataque {
 public:
  Ataque(const Destino& d) {
    for (int i = 0; i < 500; ++i) {
      int fd = conectar_local(d.puerto);
      if (fd < 0) continue;
      enviar(fd, "GET " + d.musica + " HTTP/1.1\r\nHost: 127.0.0.1\r\n");
      goteo_.push_back(fd);
    }
    for (int i = 0; i < 200; ++i) {
      int fd = conectar_local(d.puerto);
      if (fd >= 0) otros_.push_back(fd);
    }
    for (int i = 0; i < 50; ++i) {
      int fd = conectar_local(d.puerto);
      if (fd < 0) continue;
      enviar(fd, "GET " + d.grande + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      otros_.push_back(fd);
    }
    gotero_ = std::thread([this] {
      for (int vuelta = 0; !fin_; ++vuelta) {
        for (int fd : goteo_) enviar(fd, "X-Goteo-" + std::to_string(vuelta) + ": a\r\n");
        for (int i = 0; i < 10 && !fin_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  ~Ataque() {
    fin_ = true;
    gotero_.join();
    for (int fd : goteo_) ::close(fd);
    for (int fd : otros_) ::close(fd);
  }
  std::size_t abiertas() const { return goteo_.size() + otros_.size(); }

 private:
  std::vector<int> goteo_, otros_;
  std::atomic<bool> fin_{false};
  std::thread gotero_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fprintf(stderr,
                 "uso: %s peticiones rondas tamano puertoA musicaA grandeA puertoB musicaB grandeB\n",
                 argv[0]);
    return 2;
  }
  rlimit l{};
  ::getrlimit(RLIMIT_NOFILE, &l);
  l.rlim_cur = l.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &l);
  int peticiones = std::atoi(argv[1]), rondas = std::atoi(argv[2]);
  std::uint64_t tamano = std::strtoull(argv[3], nullptr, 10);
  if (peticiones < 1 || rondas < 1 || rondas > 50 || tamano <= kTramo) return 2;
  Destino a{static_cast<std::uint16_t>(std::atoi(argv[4])), argv[5], argv[6], {}, {}};
  Destino b{static_cast<std::uint16_t>(std::atoi(argv[7])), argv[8], argv[9], {}, {}};
  std::size_t abiertas = 750;
  for (int r = 0; r < rondas; ++r) {
    for (Destino* d : r % 2 == 0 ? std::vector<Destino*>{&a, &b} : std::vector<Destino*>{&b, &a}) {
      std::uint64_t semilla = static_cast<std::uint64_t>(r) * 7919;
      serie(*d, tamano, peticiones, semilla, d->sin);
      Ataque ataque(*d);
      abiertas = std::min(abiertas, ataque.abiertas());
      serie(*d, tamano, peticiones, semilla + 1, d->con);
    }
  }
  for (Destino* d : {&a, &b}) {
    std::printf("sin_p50_ms=%.3f sin_p99_ms=%.3f con_p50_ms=%.3f con_p99_ms=%.3f con_max_ms=%.3f "
                "errores=%d hostiles=%zu\n",
                percentil(d->sin, 0.5), percentil(d->sin, 0.99), percentil(d->con, 0.5),
                percentil(d->con, 0.99), percentil(d->con, 1.0), d->errores, abiertas);
  }
  return 0;
}
