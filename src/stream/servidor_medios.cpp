#include "stream/servidor_medios.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "comun/descriptor.h"
#include "comun/error_sistema.h"
#include "comun/fatal.h"
#include "stream/bucle_medios.h"
#include "stream/carpetas_servidas.h"
#include "stream/conexion.h"
#include "stream/relevo_hilos.h"
#include "stream/ruta_url.h"
#include "stream/token_hex.h"

namespace rk::stream {

struct ServidorHttpMedios::Partes {
  ServidorMedios estado;
  comun::Descriptor escucha;
  std::vector<std::unique_ptr<BucleMedios>> bucles;
  std::vector<std::thread> hilos;

  ~Partes() {
    for (auto& b : bucles) b->parar();
    for (auto& h : hilos) h.join();
  }
};

namespace {

std::size_t hilos_elegidos(std::size_t pedidos) {
  if (pedidos > 0) return pedidos;
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

// Each connection takes a descriptor, and a file reply a second one; the rest of the
// process keeps a reserve.
std::size_t conexiones_elegidas(std::size_t pedidas) {
  if (pedidas > 0) return pedidas;
  rlimit limite{};
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY) return 4096;
  auto libres = limite.rlim_cur > 256 ? (limite.rlim_cur - 256) / 2 : 0;
  return std::clamp<std::size_t>(static_cast<std::size_t>(libres), 64, 4096);
}

// Hands "/_ondal/" requests to the relay handler on relay threads.
std::function<void(comun::Descriptor, EnvioRelevo)> relevo_lanzador(ManejadorRelevo fijo,
                                                                     std::size_t max_relevos) {
  auto hilos = std::make_shared<HilosRelevo>(max_relevos);
  auto propio = fijo ? std::make_shared<const ManejadorRelevo>(std::move(fijo)) : nullptr;
  return [hilos, propio](comun::Descriptor socket, EnvioRelevo p) {
    // The process's handler as it is now: a request in progress keeps the one it started with.
    auto manejador = propio ? propio : relevo_actual();
    auto trabajo = [manejador, socket = std::make_shared<comun::Descriptor>(std::move(socket)),
                    p = std::move(p)] {
      Conexion conexion(std::move(*socket));
      (*manejador)(conexion, p.id, p.metodo, p.rango);
    };
    hilos->lanzar(std::move(trabajo));
  };
}

}  // namespace

ServidorHttpMedios::ServidorHttpMedios(std::unique_ptr<Partes> partes)
    : partes_(std::move(partes)) {}

comun::Resultado<std::unique_ptr<ServidorHttpMedios>> ServidorHttpMedios::abrir(
    OpcionesServidorMedios opciones, std::string token) {
  auto fallo = [](int codigo) { return comun::fallo_sistema(codigo); };
  auto partes = std::make_unique<Partes>();
  partes->escucha = comun::Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!partes->escucha) return fallo(errno);
  const int fd = partes->escucha.fd();
  int uno = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
  sockaddr_in direccion{};
  direccion.sin_family = AF_INET;
  direccion.sin_port = 0;
  direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion) != 0) return fallo(errno);
  if (::listen(fd, 128) != 0) return fallo(errno);
  sockaddr_in local{};
  socklen_t largo = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &largo) == 0) {
    partes->estado.puerto = ntohs(local.sin_port);
  }
  partes->estado.token = std::move(token);

  const std::size_t hilos = hilos_elegidos(opciones.hilos);
  auto contexto = std::make_shared<ContextoBucle>();
  contexto->escucha = fd;
  contexto->token = partes->estado.token;
  contexto->limites = opciones.limites;
  contexto->max_clientes = std::max<std::size_t>(1, conexiones_elegidas(opciones.max_conexiones) / hilos);
  if (opciones.carpetas) {
    auto fijas = std::make_shared<const std::vector<std::string>>(std::move(*opciones.carpetas));
    contexto->carpetas = [fijas] { return fijas; };
  } else {
    contexto->carpetas = carpetas_servidas;
  }
  contexto->relevo = relevo_lanzador(std::move(opciones.relevo), opciones.max_relevos);

  for (std::size_t i = 0; i < hilos; ++i) {
    auto bucle = BucleMedios::crear(contexto);
    if (!bucle) return fallo(bucle.numero());
    partes->bucles.push_back(std::move(*bucle));
  }
  try {
    for (auto& b : partes->bucles) partes->hilos.emplace_back([bucle = b.get()] { bucle->ejecutar(); });
  } catch (const std::system_error& e) {
    return fallo(e.code().value());  // the loops already started are stopped and joined
  }
  return std::unique_ptr<ServidorHttpMedios>(new ServidorHttpMedios(std::move(partes)));
}

ServidorHttpMedios::~ServidorHttpMedios() = default;

const ServidorMedios& ServidorHttpMedios::estado() const { return partes_->estado; }

ServidorMedios servidor_medios_iniciar() {
  auto servidor = ServidorHttpMedios::abrir({}, token_hex_generar());
  if (!servidor) comun::fatal("no se pudo abrir el puerto local del reproductor: " + servidor.error());
  ServidorMedios estado = (*servidor)->estado();
  // Runs for the rest of the process: addresses the page holds stay valid until it ends.
  (void)servidor->release();
  return estado;
}

const ServidorMedios& servidor_medios_obtener() {
  static const ServidorMedios servidor = servidor_medios_iniciar();
  return servidor;
}

std::string url_base_texto(const ServidorMedios& servidor) {
  return "http://127.0.0.1:" + std::to_string(servidor.puerto) + "/" + servidor.token;
}

std::string url_base_local() { return url_base_texto(servidor_medios_obtener()); }

std::string url_local(std::string_view ruta) { return url_local_texto(url_base_local(), ruta); }

}  // namespace rk::stream
