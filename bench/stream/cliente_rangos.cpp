// Load client for the media-server benchmark: each stream sends, one connection per request,
// GET with "Range: bytes=<random start>-" (what a media element sends when it seeks), reads the
// reply to its end and checks status and length. The starts come from a fixed seed, so two
// servers get the same requests.
//
//   bench_cliente_rangos <port> <path> <file size> <streams> <requests per stream> <seed>
//
// Prints: MBps=<MB/s> p50_ms=<time to first byte> p99_ms=<...> peticiones=<n> errores=<n>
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

namespace {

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
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(puerto);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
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

double percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "uso: %s puerto ruta tamano flujos peticiones semilla\n", argv[0]);
    return 2;
  }
  auto puerto = static_cast<std::uint16_t>(std::atoi(argv[1]));
  std::string ruta = argv[2];
  std::uint64_t tamano = std::strtoull(argv[3], nullptr, 10);
  int flujos = std::atoi(argv[4]), peticiones = std::atoi(argv[5]);
  std::uint64_t semilla = std::strtoull(argv[6], nullptr, 10);
  if (tamano == 0 || flujos < 1 || peticiones < 1) return 2;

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
        std::int64_t n = pedir(puerto, ruta, inicio, tamano, ttfb, buf);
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
  double segundos = std::chrono::duration<double>(Reloj::now() - t0).count();
  Resultado total;
  for (auto& r : resultados) {
    total.bytes += r.bytes;
    total.errores += r.errores;
    total.ttfb_ms.insert(total.ttfb_ms.end(), r.ttfb_ms.begin(), r.ttfb_ms.end());
  }
  std::printf("MBps=%.1f p50_ms=%.3f p99_ms=%.3f peticiones=%zu errores=%d\n",
              static_cast<double>(total.bytes) / 1e6 / segundos, percentil(total.ttfb_ms, 0.50),
              percentil(total.ttfb_ms, 0.99), total.ttfb_ms.size(), total.errores);
  return total.errores == 0 ? 0 : 1;
}
