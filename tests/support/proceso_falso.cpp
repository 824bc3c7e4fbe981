/*
 * Runs a Node program as a child joined by two pipes: one holds its standard input open as a
 * lifeline, the other carries its announcement back. Construction ends once that line has been
 * parsed, so control requests can take their port from it. Stopping closes the lifeline first and
 * kills the child if it outlasts the wait.
 */
#include "support/proceso_falso.h"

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
std::string primera_linea(int fd, std::chrono::milliseconds limite, const std::string& nombre) {
  std::string linea;
  // The deadline is fixed once, so a line that arrives in pieces does not extend the wait.
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (linea.find('\n') == std::string::npos) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (resta.count() <= 0) throw std::runtime_error(nombre + " no anunció sus puertos a tiempo");
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check above.
    if (poll(&p, 1, static_cast<int>(resta.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) throw std::runtime_error(nombre + " terminó antes de anunciar sus puertos");
    linea.append(buf, static_cast<size_t>(n));
  }
  return linea.substr(0, linea.find('\n'));
}

}  // namespace

ProcesoFalso::ProcesoFalso(const std::filesystem::path& programa, const std::vector<std::string>& opciones)
    : nombre_(programa.filename().string()) {
  auto hacia_hijo = comun::tuberia_crear();
  auto desde_hijo = comun::tuberia_crear();
  if (!hacia_hijo || !desde_hijo)
    throw std::runtime_error("pipe: " + (hacia_hijo ? desde_hijo.error() : hacia_hijo.error()));
  std::vector<std::string> args{"node", programa.string(), "--salir-con-stdin"};
  args.insert(args.end(), opciones.begin(), opciones.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until execvp.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    dup2(hacia_hijo->lectura.fd(), STDIN_FILENO);
    dup2(desde_hijo->escritura.fd(), STDOUT_FILENO);
    execvp("node", argv.data());
    // Leaves without running the exit handlers copied from the parent; a failed exec reaches the
    // parent as end of file on the pipe.
    _exit(127);
  }
  // The parent lets go of the child's ends: if it kept the writing one, the child's death would
  // not show as end of file in primera_linea.
  hacia_hijo->lectura = {};
  desde_hijo->escritura = {};
  entrada_ = std::move(hacia_hijo->escritura);
  try {
    anuncio_ = nlohmann::json::parse(primera_linea(desde_hijo->lectura.fd(), std::chrono::seconds(30), nombre_));
  } catch (...) {
    // The destructor does not run when a constructor throws, so the child has to be stopped and
    // reaped here.
    parar();
    throw;
  }
}

ProcesoFalso::~ProcesoFalso() { parar(); }

void ProcesoFalso::parar() {
  entrada_ = {};  // the fake exits when its standard input closes
  if (pid_ <= 0) return;
  // 100 tries 50 ms apart give the child about 5 s to leave by itself.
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

nlohmann::json ProcesoFalso::control(const std::string& metodo, const std::string& ruta,
                                     const nlohmann::json& cuerpo) const {
  const std::string datos = cuerpo.is_null() ? "" : cuerpo.dump();
  std::string peticion = metodo + " " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                         "Content-Type: application/json\r\nContent-Length: " + std::to_string(datos.size()) +
                         "\r\n\r\n" + datos;
  const auto leida = intercambiar_local(anuncio_.at("control").get<std::uint16_t>(), peticion);
  if (!leida) throw std::runtime_error("no se pudo conectar con el control de " + nombre_);
  const std::string& respuesta = *leida;
  const auto corte = respuesta.find("\r\n\r\n");
  if (respuesta.size() < 12 || corte == std::string::npos) throw std::runtime_error("respuesta del control ilegible");
  // In "HTTP/1.1 200 OK" the status is characters 9 to 11, hence the minimum of 12 above.
  const int estado = std::stoi(respuesta.substr(9, 3));
  const std::string texto = respuesta.substr(corte + 4);
  if (estado != 200) throw std::runtime_error("control " + metodo + " " + ruta + ": " + std::to_string(estado) + " " + texto);
  return nlohmann::json::parse(texto);
}

}  // namespace rk::pruebas
