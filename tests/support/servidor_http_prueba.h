#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for client tests: one request per connection, each
// connection on its own thread, answered with the raw bytes the test's handler gives.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "comun/descriptor.h"

namespace rk::pruebas {

struct PeticionRecibida {
  std::string metodo;
  std::string ruta;  // as in the request line (path and query)
  std::vector<std::pair<std::string, std::string>> cabeceras;
  std::string cuerpo;
  // First header of that name (case-insensitive), "" when absent; `hay` says which.
  std::string cabecera(std::string_view nombre, bool* hay = nullptr) const;
};

class ServidorHttpPrueba {
 public:
  // The raw reply for a request; an empty text closes the connection without answering.
  using Manejador = std::function<std::string(const PeticionRecibida&)>;

  explicit ServidorHttpPrueba(Manejador manejador);
  ~ServidorHttpPrueba();
  ServidorHttpPrueba(const ServidorHttpPrueba&) = delete;
  ServidorHttpPrueba& operator=(const ServidorHttpPrueba&) = delete;

  std::uint16_t puerto() const { return puerto_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto_); }
  std::vector<PeticionRecibida> recibidas() const;
  int conexiones() const { return conexiones_.load(); }

  // A complete reply with Content-Length and "Connection: close".
  static std::string respuesta(int estado, std::string_view cuerpo,
                               const std::vector<std::pair<std::string, std::string>>& extra = {});

 private:
  void aceptar();
  void atender(comun::Descriptor conexion);

  Manejador manejador_;
  comun::Descriptor escucha_;
  comun::Tuberia parar_;
  std::uint16_t puerto_ = 0;
  std::atomic<int> conexiones_{0};
  mutable std::mutex m_;
  std::vector<PeticionRecibida> recibidas_;
  std::vector<std::thread> hilos_;
  std::thread aceptador_;
};

// A loopback port on which nothing listens (connections are refused).
std::uint16_t puerto_cerrado();

}  // namespace rk::pruebas
