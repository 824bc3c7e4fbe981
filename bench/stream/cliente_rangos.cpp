// Load client for the media-server benchmark: each stream sends, one connection per request,
// GET with "Range: bytes=<random start>-" (what a media element sends when it seeks), reads the
// reply to its end and checks status and length. Two servers are measured in short alternating
// phases with the same random starts, so a machine whose load changes meanwhile weighs on both
// alike.
//
//   bench_cliente_rangos <file size> <streams> <requests per stream and phase> <phases> <seed>
//                        <port A> <path A> <port B> <path B>
//
// Prints for A and then B:
//   MBps=<MB/s> p50_ms=<time to first byte> p99_ms=<...> peticiones=<n> errores=<n>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cliente_bucle.h"

namespace {

using rk::bench::percentil;

using Reloj = std::chrono::steady_clock;

struct Resultado {
  std::uint64_t bytes = 0;
  std::vector<double> ttfb_ms;
  int errores = 0;
};

// One request; the body bytes received, or -1 on any error.
std::int64_t pedir(std::uint16_t puerto, const std::string& ruta, std::uint64_t inicio,
                   std::uint64_t tamano, double& ttfb_ms, std::vector<char>& buf) {
  auto t0 = Reloj::now();
  int fd = rk::bench::conectar_local(puerto);
  if (fd < 0) return -1;
  std::string peticion = "GET " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=" +
                         std::to_string(inicio) + "-\r\nConnection: close\r\n\r\n";
  if (::send(fd, peticion.data(), peticion.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(peticion.size())) {
    ::close(fd);
    return -1;
  }
  std::string cabeza;
  std::uint64_t cuerpo = 0;
  bool primero = true, en_cuerpo = false;
  for (;;) {
    ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n < 0) {
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    if (primero) {
      ttfb_ms = std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
      primero = false;
    }
    if (en_cuerpo) {
      cuerpo += static_cast<std::uint64_t>(n);
      continue;
    }
    cabeza.append(buf.data(), static_cast<size_t>(n));
    size_t fin = cabeza.find("\r\n\r\n");
    if (fin != std::string::npos) {
      en_cuerpo = true;
      cuerpo = cabeza.size() - (fin + 4);
      cabeza.resize(fin + 4);
    } else if (cabeza.size() > 65536) {
      break;
    }
  }
  ::close(fd);
  std::uint64_t esperado = tamano - inicio;
  bool bien = cabeza.rfind("HTTP/1.1 206", 0) == 0 &&
              cabeza.find("Content-Length: " + std::to_string(esperado) + "\r\n") !=
                  std::string::npos &&
              cuerpo == esperado;
  return bien ? static_cast<std::int64_t>(cuerpo) : -1;
}

struct Destino {
  std::uint16_t puerto;
  std::string ruta;
  Resultado total;
  double segundos = 0;
};

// One phase against one server: every stream sends its requests; the phase's wall time counts.
void fase(Destino& d, std::uint64_t tamano, int flujos, int peticiones, std::uint64_t semilla) {
  std::vector<Resultado> resultados(static_cast<size_t>(flujos));
  std::vector<std::thread> hilos;
  auto t0 = Reloj::now();
  for (int f = 0; f < flujos; ++f) {
    hilos.emplace_back([&, f] {
      std::mt19937_64 azar(semilla * 1000 + static_cast<std::uint64_t>(f));
      std::vector<char> buf(256 * 1024);
      auto& r = resultados[static_cast<size_t>(f)];
      for (int i = 0; i < peticiones; ++i) {
        std::uint64_t inicio = azar() % tamano;
        double ttfb = 0;
        std::int64_t n = pedir(d.puerto, d.ruta, inicio, tamano, ttfb, buf);
        if (n < 0) {
          ++r.errores;
          continue;
        }
        r.bytes += static_cast<std::uint64_t>(n);
        r.ttfb_ms.push_back(ttfb);
      }
    });
  }
  for (auto& h : hilos) h.join();
  d.segundos += std::chrono::duration<double>(Reloj::now() - t0).count();
  for (auto& r : resultados) {
    d.total.bytes += r.bytes;
    d.total.errores += r.errores;
    d.total.ttfb_ms.insert(d.total.ttfb_ms.end(), r.ttfb_ms.begin(), r.ttfb_ms.end());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fprintf(stderr,
                 "uso: %s tamano flujos peticiones fases semilla puertoA rutaA puertoB rutaB\n",
                 argv[0]);
    return 2;
  }
  std::uint64_t tamano = std::strtoull(argv[1], nullptr, 10);
  int flujos = std::atoi(argv[2]), peticiones = std::atoi(argv[3]), fases = std::atoi(argv[4]);
  std::uint64_t semilla = std::strtoull(argv[5], nullptr, 10);
  Destino a{static_cast<std::uint16_t>(std::atoi(argv[6])), argv[7], {}};
  Destino b{static_cast<std::uint16_t>(std::atoi(argv[8])), argv[9], {}};
  if (tamano == 0 || flujos < 1 || peticiones < 1 || fases < 1 || fases > 1000) return 2;
  for (int f = 0; f < fases; ++f) {
    std::uint64_t s = semilla * 100000 + static_cast<std::uint64_t>(f);
    // Who goes first alternates: caches and the machine's load favour neither.
    if (f % 2 == 0) {
      fase(a, tamano, flujos, peticiones, s);
      fase(b, tamano, flujos, peticiones, s);
    } else {
      fase(b, tamano, flujos, peticiones, s);
      fase(a, tamano, flujos, peticiones, s);
    }
  }
  int errores = 0;
  for (Destino* d : {&a, &b}) {
    std::printf("MBps=%.1f p50_ms=%.3f p99_ms=%.3f peticiones=%zu errores=%d\n",
                static_cast<double>(d->total.bytes) / 1e6 / d->segundos,
                percentil(d->total.ttfb_ms, 0.50), percentil(d->total.ttfb_ms, 0.99),
                d->total.ttfb_ms.size(), d->total.errores);
    errores += d->total.errores;
  }
  return errores == 0 ? 0 : 1;
}
