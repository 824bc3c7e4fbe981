#include "stream/conexion_medios.h"
#include "comun/utf8.h"

#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "stream/conexion.h"
#include "stream/rango.h"
#include "stream/respuestas.h"
#include "stream/ruta_url.h"
#include "stream/texto_http.h"
#include "stream/tipo_mime.h"

namespace rk::stream {
namespace {

using Reloj = std::chrono::steady_clock;

// Reads the request head line by line through an 8 KiB buffer, never holding more than one
// line of the configured maximum.
class LectorLineas {
 public:
  enum class Resultado { linea, fin, fallo };

  LectorLineas(int fd, const LimitesConexion& limites)
      : fd_(fd), limites_(limites), plazo_(Reloj::now() + limites.plazo_cabeza) {}

  // A line with its line ending; `fin` when the stream ended before any byte of it (a last
  // line without a line feed is still a line). A line over the maximum is a failure.
  Resultado leer(std::string& linea) {
    linea.clear();
    for (;;) {
      if (inicio_ < fin_) {
        const char* desde = buffer_ + inicio_;
        const char* lf = static_cast<const char*>(std::memchr(desde, '\n', fin_ - inicio_));
        size_t tomar = lf ? static_cast<size_t>(lf - desde) + 1 : fin_ - inicio_;
        if (linea.size() + tomar > limites_.max_linea) return Resultado::fallo;
        linea.append(desde, tomar);
        inicio_ += tomar;
        if (lf) return Resultado::linea;
      }
      ssize_t n = recibir();
      if (n < 0) return Resultado::fallo;
      if (n == 0) return linea.empty() ? Resultado::fin : Resultado::linea;
      inicio_ = 0;
      fin_ = static_cast<size_t>(n);
    }
  }

 private:
  ssize_t recibir() {
    for (;;) {
      auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(plazo_ - Reloj::now());
      auto espera = std::min(queda, limites_.espera_lectura);
      if (espera.count() <= 0) return -1;
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(espera.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return -1;
      ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return n;
    }
  }

  int fd_;
  const LimitesConexion& limites_;
  Reloj::time_point plazo_;
  char buffer_[8192];
  size_t inicio_ = 0, fin_ = 0;
};

struct Peticion {
  std::string metodo, destino;
  std::optional<std::string> rango;
};

// Reads the request line and the headers; nothing when the connection is to be closed
// without a reply.
std::optional<Peticion> peticion_leer(int fd, const LimitesConexion& limites) {
  LectorLineas lector(fd, limites);
  std::string linea;
  if (lector.leer(linea) != LectorLineas::Resultado::linea || !comun::utf8_valido(linea)) {
    return std::nullopt;
  }
  Peticion p;
  auto partes = palabras(linea);
  if (partes.size() > 0) p.metodo = ascii_mayusculas(partes[0]);
  if (partes.size() > 1) p.destino = std::string(partes[1]);
  for (std::size_t cabeceras = 0;; ++cabeceras) {
    auto r = lector.leer(linea);
    if (r == LectorLineas::Resultado::fallo) return std::nullopt;
    if (r == LectorLineas::Resultado::fin) break;
    if (!comun::utf8_valido(linea)) return std::nullopt;
    std::string_view recortada = comun::recortar_final_unicode(linea);
    if (recortada.empty()) break;
    if (cabeceras >= limites.max_cabeceras) return std::nullopt;
    std::string minusculas = ascii_minusculas(recortada);
    if (minusculas.starts_with("range:")) {
      p.rango = std::string(comun::recortar_unicode(std::string_view(minusculas).substr(6)));
    }
  }
  return p;
}

// Equal texts, in a time that does not depend on where they differ.
bool token_coincide(std::string_view dado, std::string_view token) {
  return dado.size() == token.size() && CRYPTO_memcmp(dado.data(), token.data(), dado.size()) == 0;
}

void tiempo_fijar(int fd, int opcion, std::chrono::milliseconds t) {
  timeval tv{static_cast<time_t>(t.count() / 1000), static_cast<suseconds_t>(t.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, opcion, &tv, sizeof tv);
}

void archivo_servir(Conexion& conexion, const std::string& ruta, bool cabeza_sola,
                    const std::optional<std::string>& rango) {
  struct stat info;
  // A NUL from %00 would cut the path short in the system call.
  if (ruta.find('\0') != std::string::npos || ::stat(ruta.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    respuesta_error_escribir(conexion, 404, "Not Found", "No encontrado");
    return;
  }
  std::string_view tipo = tipo_mime(ruta);
  auto tamano = static_cast<std::uint64_t>(info.st_size);
  std::uint64_t inicio = 0, fin = tamano == 0 ? 0 : tamano - 1, longitud = tamano;
  const char* estado = "HTTP/1.1 200 OK";
  if (rango) {
    auto r = rango_interpretar(rango_sin_unidad(*rango), tamano);
    if (!r) {
      respuesta_416_escribir(conexion, tamano);
      return;
    }
    inicio = r->first;
    fin = r->second;
    longitud = fin - inicio + 1;
    estado = "HTTP/1.1 206 Partial Content";
  }
  std::string cabeza = std::string(estado) + "\r\nContent-Type: " + std::string(tipo) +
                       "\r\nContent-Length: " + std::to_string(longitud) +
                       "\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n";
  if (rango) {
    cabeza += "Content-Range: bytes " + std::to_string(inicio) + "-" + std::to_string(fin) + "/" +
              std::to_string(tamano) + "\r\n";
  }
  cabeza += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  bool con_cuerpo = !cabeza_sola && longitud > 0;
  if (!conexion.escribir(cabeza, con_cuerpo) || !con_cuerpo) return;
  cuerpo_archivo_enviar(conexion, ruta, inicio, longitud);
}

}  // namespace

void conexion_medios_atender(int fd, std::string_view token, const LimitesConexion& limites,
                             const ManejadorRelevo& relevo) {
  Conexion conexion(fd);
  tiempo_fijar(fd, SO_RCVTIMEO, limites.espera_lectura);
  tiempo_fijar(fd, SO_SNDTIMEO, limites.espera_escritura);

  auto peticion = peticion_leer(fd, limites);
  if (!peticion) return;
  if (peticion->metodo != "GET" && peticion->metodo != "HEAD") {
    respuesta_error_escribir(conexion, 405, "Method Not Allowed", "Solo GET y HEAD");
    return;
  }
  std::string_view destino = peticion->destino;
  destino.remove_prefix(std::min(destino.find_first_not_of('/'), destino.size()));
  size_t barra = destino.find('/');
  std::string_view primero, resto;
  if (barra != std::string_view::npos) {
    primero = destino.substr(0, barra);
    resto = destino.substr(barra + 1);
  }
  if (!token_coincide(primero, token) || resto.empty()) {
    respuesta_error_escribir(conexion, 403, "Forbidden", "No autorizado");
    return;
  }
  if (resto.starts_with("_ondal/")) {
    relevo(conexion, resto.substr(7), peticion->metodo, peticion->rango);
    return;
  }
  archivo_servir(conexion, ruta_decodificar(resto), peticion->metodo == "HEAD", peticion->rango);
}

}  // namespace rk::stream
