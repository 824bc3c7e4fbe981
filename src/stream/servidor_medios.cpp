/*
 * Opens a loopback listening socket and starts a set of event loops, on threads of their own, that
 * share it. Opening settles everything the loops have in common before a thread runs: the token,
 * the limits, the folder lists, the relay planner and the pool that relay work is handed to.
 * Connection and relay counts left at 0 come from the process's descriptor limit. The process-wide
 * server is built once, on first use, and the local address helpers go through it, so asking for
 * an address can start it.
 */
#include "stream/servidor_medios.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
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

// Owns a running server. The destructor body ends the threads before any member is destroyed,
// since they use the loops through raw pointers and the listening socket by number; the socket,
// declared before the loops, closes after them.
struct ServidorHttpMedios::Partes {
  ServidorMedios estado;
  comun::Descriptor escucha;
  std::vector<std::unique_ptr<BucleMedios>> bucles;
  std::vector<std::thread> hilos;

  ~Partes() {
    // Every loop is told to stop before the first join, so they wind down together instead of one
    // after another.
    for (auto& b : bucles) b->parar();
    for (auto& h : hilos) h.join();
  }
};

namespace {

std::size_t hilos_elegidos(std::size_t pedidos) {
  if (pedidos > 0) return pedidos;
  // hardware_concurrency may return 0 when the count is unknown, which becomes 2 here.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

constexpr std::uint64_t kReserva = 256;      // the program's own files, the window, the bridge
constexpr std::uint64_t kPorConexion = 2;    // socket and file
constexpr std::uint64_t kPorRelevo = 8;      // page, server, libcurl's own pairs, partial file
constexpr std::uint64_t kPorEspera = 1;      // the socket of a request waiting for a thread

std::uint64_t limite_descriptores() {
  rlimit limite{};
  // No limit, or one that can't be read, counts as a very large number, which the clamps in
  // presupuesto_descriptores bring down to the maxima.
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY) return UINT64_MAX / 2;
  return limite.rlim_cur;
}

// The process's handler as it is now, unless the server has one of its own.
std::function<PlanRelevo(const EnvioRelevo&)> relevo_planificador(ManejadorRelevo fijo) {
  auto propio = fijo ? std::make_shared<const ManejadorRelevo>(std::move(fijo)) : nullptr;
  return [propio](const EnvioRelevo& p) {
    // Looked up per request, so a handler set after the server started takes effect; the local
    // copy keeps it alive for the call if it is replaced meanwhile.
    auto manejador = propio ? propio : relevo_actual();
    return (*manejador)(p);
  };
}

}  // namespace

// With a limit of 1024, 768 are free: 768 / 2 / 9 gives 42 relays, which take 378, and the
// remaining 390 give 195 connections. A limit of 256 or less leaves none free and yields the
// minima, 16 connections and 2 relays.
PresupuestoDescriptores presupuesto_descriptores(std::uint64_t limite) {
  const std::uint64_t libres = limite > kReserva ? limite - kReserva : 0;
  // The relay takes at most half of it: each running relay has one more waiting behind it.
  const std::uint64_t relevos = std::clamp<std::uint64_t>(libres / 2 / (kPorRelevo + kPorEspera), 2, 64);
  const std::uint64_t del_relevo = relevos * (kPorRelevo + kPorEspera);
  const std::uint64_t resto = libres > del_relevo ? libres - del_relevo : 0;
  return {static_cast<std::size_t>(std::clamp<std::uint64_t>(resto / kPorConexion, 16, 4096)),
          static_cast<std::size_t>(relevos)};
}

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
  // Port 0 lets the system pick a free one, which getsockname reads back below.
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
  const PresupuestoDescriptores presupuesto = presupuesto_descriptores(limite_descriptores());
  const std::size_t conexiones = opciones.max_conexiones ? opciones.max_conexiones : presupuesto.conexiones;
  // The total is split evenly and rounded down, so 195 connections over 4 loops are 48 each; a
  // loop gets at least 1.
  contexto->max_clientes = std::max<std::size_t>(1, conexiones / hilos);
  if (opciones.carpetas) {
    auto fijas = std::make_shared<const CarpetasServidas>(CarpetasServidas::de(*opciones.carpetas, opciones.vedadas));
    contexto->carpetas = [fijas] { return fijas; };
  } else {
    contexto->carpetas = carpetas_servidas;
  }
  contexto->relevo = relevo_planificador(std::move(opciones.relevo));
  OpcionesHilosRelevo de_relevo;
  de_relevo.max_hilos = opciones.max_relevos ? opciones.max_relevos : presupuesto.relevos;
  de_relevo.max_cola = de_relevo.max_hilos;
  de_relevo.espera_cola = opciones.limites.espera_cola;
  de_relevo.atasco = opciones.atasco_relevo;
  de_relevo.envio.espera = opciones.limites.espera_escritura;
  auto relevos = std::make_shared<HilosRelevo>(de_relevo);
  // The copied pointer keeps the relay pool alive as long as the context holds this function.
  contexto->relevo_lanzar = [relevos](comun::Descriptor socket, TrabajoRelevo trabajo) {
    relevos->lanzar(std::move(socket), std::move(trabajo));
  };

  for (std::size_t i = 0; i < hilos; ++i) {
    // All loops are created before the first thread starts, so a failure here has no thread to
    // join.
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
