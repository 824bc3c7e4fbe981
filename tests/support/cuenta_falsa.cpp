#include "support/cuenta_falsa.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/red_local.h"

namespace rk::pruebas {
namespace {

// Reads the fake's first line (its ports), waiting at most `limite`.
std::string primera_linea(int fd, std::chrono::milliseconds limite) {
  std::string linea;
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (linea.find('\n') == std::string::npos) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (resta.count() <= 0) throw std::runtime_error("la cuenta falsa no anunció sus puertos a tiempo");
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(resta.count())) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) throw std::runtime_error("la cuenta falsa terminó antes de anunciar sus puertos");
    linea.append(buf, static_cast<size_t>(n));
  }
  return linea.substr(0, linea.find('\n'));
}

}  // namespace

CuentaFalsa::CuentaFalsa(const std::vector<std::string>& opciones) {
  auto hacia_hijo = comun::tuberia_crear();
  auto desde_hijo = comun::tuberia_crear();
  if (!hacia_hijo || !desde_hijo)
    throw std::runtime_error("pipe: " + (hacia_hijo ? desde_hijo.error() : hacia_hijo.error()));
  std::vector<std::string> args{"node", RK_CUENTA_FALSA, "--salir-con-stdin"};
  args.insert(args.end(), opciones.begin(), opciones.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    dup2(hacia_hijo->lectura.fd(), STDIN_FILENO);
    dup2(desde_hijo->escritura.fd(), STDOUT_FILENO);
    execvp("node", argv.data());
    _exit(127);
  }
  hacia_hijo->lectura = {};
  desde_hijo->escritura = {};
  entrada_ = std::move(hacia_hijo->escritura);
  std::string linea;
  try {
    linea = primera_linea(desde_hijo->lectura.fd(), std::chrono::seconds(30));
  } catch (...) {
    parar();
    throw;
  }
  const auto info = nlohmann::json::parse(linea);
  puerto_http_ = info.at("http").get<int>();
  puerto_https_ = info.at("https").get<int>();
  puerto_control_ = info.at("control").get<int>();
  ca_ = info.at("ca").get<std::string>();
}

CuentaFalsa::~CuentaFalsa() { parar(); }

void CuentaFalsa::parar() {
  entrada_ = {};  // the fake exits when its standard input closes
  if (pid_ <= 0) return;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string CuentaFalsa::base() const { return "http://127.0.0.1:" + std::to_string(puerto_http_); }

std::string CuentaFalsa::base_https() const { return "https://127.0.0.1:" + std::to_string(puerto_https_); }

nlohmann::json CuentaFalsa::control(const std::string& metodo, const std::string& ruta,
                                    const nlohmann::json& cuerpo) const {
  const std::string datos = cuerpo.is_null() ? "" : cuerpo.dump();
  std::string peticion = metodo + " " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                         "Content-Type: application/json\r\nContent-Length: " + std::to_string(datos.size()) +
                         "\r\n\r\n" + datos;
  const auto leida = intercambiar_local(static_cast<std::uint16_t>(puerto_control_), peticion);
  if (!leida) throw std::runtime_error("no se pudo conectar con el control de la cuenta falsa");
  const std::string& respuesta = *leida;
  const auto corte = respuesta.find("\r\n\r\n");
  if (respuesta.size() < 12 || corte == std::string::npos) throw std::runtime_error("respuesta del control ilegible");
  const int estado = std::stoi(respuesta.substr(9, 3));
  const std::string texto = respuesta.substr(corte + 4);
  if (estado != 200) throw std::runtime_error("control " + metodo + " " + ruta + ": " + std::to_string(estado) + " " + texto);
  return nlohmann::json::parse(texto);
}

nlohmann::json CuentaFalsa::registro(const std::string& ruta) const {
  return control("GET", ruta.empty() ? "/registro" : "/registro?ruta=" + ruta);
}

}  // namespace rk::pruebas
