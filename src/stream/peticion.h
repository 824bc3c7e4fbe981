#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rk::stream {

// What the server keeps of a request: the method (ASCII upper case), the target as it stands
// (query included) and the value of the last "range:" header, lower-cased and trimmed.
struct Peticion {
  std::string metodo, destino;
  std::optional<std::string> rango;
};

struct LimitesCabeza {
  std::size_t max_linea = 8192;  // request line or one header line, line ending included
  std::size_t max_cabeceras = 100;
};

// Reads a request head as its bytes arrive, in pieces of any size, so that a connection
// waiting for the rest of its head costs no thread. Lines end at LF; the request line and
// every header line must be UTF-8; bytes after the empty line are ignored.
class LectorPeticion {
 public:
  enum class Estado {
    leyendo,   // more bytes needed
    lista,     // the head is complete: peticion() holds it
    descartar  // close without a reply (invalid UTF-8, a cap exceeded, nothing sent)
  };

  explicit LectorPeticion(LimitesCabeza limites = {}) : limites_(limites) {}

  Estado recibir(std::string_view bytes);
  // The peer closed its side: a last line without its line feed still counts, and the end
  // of the stream ends the headers.
  Estado fin_del_flujo();

  Estado estado() const { return estado_; }
  const Peticion& peticion() const { return peticion_; }

 private:
  void linea_tratar(std::string_view linea);

  LimitesCabeza limites_;
  Estado estado_ = Estado::leyendo;
  bool en_cabeceras_ = false;
  std::size_t cabeceras_ = 0;
  std::string linea_;
  Peticion peticion_;
};

}  // namespace rk::stream
