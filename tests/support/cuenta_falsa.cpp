#include "support/cuenta_falsa.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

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
  int hacia_hijo[2];
  int desde_hijo[2];
  if (pipe2(hacia_hijo, O_CLOEXEC) != 0 || pipe2(desde_hijo, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  }
  std::vector<std::string> args{"node", RK_CUENTA_FALSA, "--salir-con-stdin"};
  args.insert(args.end(), opciones.begin(), opciones.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    dup2(hacia_hijo[0], STDIN_FILENO);
    dup2(desde_hijo[1], STDOUT_FILENO);
    execvp("node", argv.data());
    _exit(127);
  }
  close(hacia_hijo[0]);
  close(desde_hijo[1]);
  entrada_ = hacia_hijo[1];
  std::string linea;
  try {
    linea = primera_linea(desde_hijo[0], std::chrono::seconds(30));
  } catch (...) {
    close(desde_hijo[0]);
    parar();
    throw;
  }
  close(desde_hijo[0]);
  const auto info = nlohmann::json::parse(linea);
  puerto_http_ = info.at("http").get<int>();
  puerto_https_ = info.at("https").get<int>();
  puerto_control_ = info.at("control").get<int>();
  ca_ = info.at("ca").get<std::string>();
}

CuentaFalsa::~CuentaFalsa() { parar(); }

void CuentaFalsa::parar() {
  if (entrada_ >= 0) {
    close(entrada_);  // the fake exits when its standard input closes
    entrada_ = -1;
  }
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
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(static_cast<uint16_t>(puerto_control_));
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) {
    close(s);
    throw std::runtime_error("no se pudo conectar con el control de la cuenta falsa");
  }
  const std::string datos = cuerpo.is_null() ? "" : cuerpo.dump();
  std::string peticion = metodo + " " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                         "Content-Type: application/json\r\nContent-Length: " + std::to_string(datos.size()) +
                         "\r\n\r\n" + datos;
  for (size_t hecho = 0; hecho < peticion.size();) {
    const ssize_t n = send(s, peticion.data() + hecho, peticion.size() - hecho, MSG_NOSIGNAL);
    if (n <= 0) {
      close(s);
      throw std::runtime_error("no se pudo enviar al control de la cuenta falsa");
    }
    hecho += static_cast<size_t>(n);
  }
  std::string respuesta;
  char buf[65536];
  for (ssize_t n; (n = recv(s, buf, sizeof buf, 0)) > 0;) respuesta.append(buf, static_cast<size_t>(n));
  close(s);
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
