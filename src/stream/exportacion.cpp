#include "stream/exportacion.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "comun/archivo_parcial.h"
#include "comun/decimal.h"
#include "comun/descriptor.h"
#include "comun/error_sistema.h"
#include "comun/hashes.h"
#include "comun/utf8.h"
#include "ondal/medio_servidor.h"

namespace rk::stream {
namespace {

constexpr std::size_t kPieza = 65536;

// The folder part of a path by ordinary path rules: none for an empty path or the root,
// "" for a bare name.
std::optional<std::string> carpeta_padre(std::string_view destino) {
  while (destino.size() > 1 && destino.back() == '/') destino.remove_suffix(1);
  if (destino.empty() || destino == "/") return std::nullopt;
  auto barra = destino.rfind('/');
  if (barra == std::string_view::npos) return std::string();
  std::string_view padre = destino.substr(0, barra);
  while (padre.size() > 1 && padre.back() == '/') padre.remove_suffix(1);
  return std::string(padre.empty() ? "/" : padre);
}

std::optional<std::string> canonica(const std::string& ruta) {
  std::unique_ptr<char, decltype(&::free)> r(::realpath(ruta.c_str(), nullptr), &::free);
  if (!r) return std::nullopt;
  return std::string(r.get());
}

// The partial file, hidden in the destination's folder: every way out before the rename
// deletes it.
comun::Resultado<comun::ArchivoParcial> parcial_crear(const std::string& carpeta, const std::string& destino) {
  const std::string prefijo = (carpeta == "/" ? std::string() : carpeta) + "/.rukcantarel-";
  return comun::ArchivoParcial::crear(destino, [&] { return prefijo + comun::id_aleatorio_hex(16) + ".part"; }, 0666);
}

// Flushes, closes and moves it over the destination; the prefix names the step for the user.
// Copies go to USB sticks that are pulled right after the notice: the bytes must be there.
comun::Resultado<void> parcial_terminar(comun::ArchivoParcial& parcial) {
  if (auto r = parcial.asentar(); !r) return comun::Fallo{kPrefijoExportarEscritura + r.error()};
  if (auto r = parcial.colocar(); !r) return comun::Fallo{kPrefijoExportarRenombre + r.error()};
  return {};
}

class Avance {
 public:
  Avance(const comun::CanalProgreso& canal, const EntornoExportacion& e)
      : canal_(canal), ritmo_(kRitmoExportacion, e.reloj) {}
  // Always sent (the first and the last), and noted for the pacing.
  void enviar(std::uint64_t actual, std::optional<std::uint64_t> total) {
    (void)comun::progreso_a_json(canal_, {kFaseExportacion, actual, total, "bytes"});
    ritmo_.marcar();
  }
  // Sent when a whole interval has passed since the last one.
  void quizas(std::uint64_t actual, std::optional<std::uint64_t> total) {
    if (ritmo_.toca()) (void)comun::progreso_a_json(canal_, {kFaseExportacion, actual, total, "bytes"});
  }

 private:
  const comun::CanalProgreso& canal_;
  comun::RitmoProgreso ritmo_;
};

comun::Resultado<void> copiar_local(const std::string& ruta, comun::ArchivoParcial& parcial, Avance& avance) {
  // Opened without waiting: a FIFO under the track's name would hold the export for ever,
  // and a device would never end. Only a regular file is a track; anything else is refused
  // with the system's words for it, as a source that cannot be read is.
  comun::Descriptor origen(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!origen) return comun::fallo_sistema(errno);
  struct stat info;
  if (::fstat(origen.fd(), &info) != 0) return comun::fallo_sistema(errno);
  if (!S_ISREG(info.st_mode)) return comun::fallo_sistema(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  const auto tamano = static_cast<std::uint64_t>(info.st_size);
  avance.enviar(0, tamano);
  std::vector<char> pieza(kPieza);
  std::uint64_t copiados = 0;
  for (;;) {
    const ssize_t n = ::read(origen.fd(), pieza.data(), pieza.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return comun::fallo_sistema(errno);
    }
    if (n == 0) break;
    if (auto w = parcial.escribir({pieza.data(), static_cast<std::size_t>(n)}); !w) return w;
    copiados += static_cast<std::uint64_t>(n);
    avance.quizas(copiados, tamano);
  }
  avance.enviar(copiados, tamano);
  return {};
}

comun::Resultado<void> descargar(const PedidoExportacion& p, comun::ArchivoParcial& parcial, Avance& avance,
                                 const EntornoExportacion& e) {
  // Checked before anything is sent: the path goes into the server's address after the
  // server's name and before the token.
  if (!ondal::ruta_medio_valida(p.ruta)) return comun::Fallo{kTextoRutaExportarInvalida};
  const std::string url = ondal::url_medio(p.servidor, p.ruta, p.token);

  for (int intento = 1;; ++intento) {
    // The common agent, time-outs, address rule and identity headers, decided again on
    // every redirect hop. The body is asked for as stored, so its length is the file's.
    comun::PeticionHttp h = ondal::peticion_servidor("GET", url, e.cliente);
    h.cabeceras = {{"Accept-Encoding", "identity"}};
    h.pieza_maxima = kPieza;

    std::optional<std::string> error;
    std::optional<comun::RespuestaHttp> fallida;  // a failure status whose body is read for its text
    std::optional<std::uint64_t> esperado;
    std::uint64_t recibidos = 0;
    bool aceptada = false;
    h.al_cabeza = [&](const comun::RespuestaHttp& r) {
      if (r.estado >= 400) {
        fallida = r;
        return true;
      }
      const std::string tipo = r.cabecera("Content-Type").value_or("");
      if (tipo.find("text/") != std::string::npos || tipo.find("json") != std::string::npos) {
        error = kTextoExportarNoMedio;
        return false;
      }
      // An encoded body (decoded on the way) is longer than the length announced for it.
      if (auto l = r.cabecera("Content-Length"); l && !r.codificada()) esperado = comun::decimal_leer(*l);
      aceptada = true;
      avance.enviar(0, esperado);
      return true;
    };
    h.al_cuerpo = [&](std::string_view pieza) {
      if (fallida) return ondal::cuerpo_error_guardar(*fallida, pieza, h.limite_error);
      if (auto w = parcial.escribir(pieza); !w) {
        error = kPrefijoExportarEscritura + w.error();
        return false;
      }
      recibidos += pieza.size();
      avance.quizas(recibidos, esperado);
      return true;
    };

    comun::ResultadoHttp r = comun::http_enviar(h);
    if (error) return comun::Fallo{*error};
    auto* resp = std::get_if<comun::RespuestaHttp>(&r);
    if (fallida) {
      if (resp) fallida->cuerpo_leido = resp->cuerpo_leido;
      return ondal::error_servidor_traducir(*fallida, ondal::equipo_de(e.cliente));
    }
    if (aceptada) {
      // A body that broke off, or one that ended short of what the server announced, is
      // not the track.
      if (!resp || !resp->cuerpo_leido || (esperado && recibidos != *esperado))
        return comun::Fallo{kTextoExportarInterrumpida};
      avance.enviar(recibidos, recibidos);
      return {};
    }
    const comun::FalloHttp fallo =
        resp ? comun::FalloHttp{"respuesta HTTP no válida", false, false} : std::get<comun::FalloHttp>(r);
    if (!ondal::servidor_reintentar(fallo, intento, e.cliente)) return ondal::error_servidor_traducir(fallo);
  }
}

}  // namespace

comun::Resultado<std::string> exportacion_ejecutar(const PedidoExportacion& p, const comun::CanalProgreso& canal,
                                                   const EntornoExportacion& e) {
  auto carpeta = carpeta_padre(p.destino);
  if (!carpeta) return comun::Fallo{kTextoSinCarpetaDestino};
  struct stat info;
  if (carpeta->empty() || ::stat(carpeta->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return comun::Fallo{kTextoCarpetaNoExiste};
  if (::stat(p.destino.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return comun::Fallo{kTextoDestinoCarpeta};
  const bool servidor = p.origen == "servidor";
  if (!servidor) {
    auto a = canonica(p.ruta), b = canonica(p.destino);
    if (a && b && *a == *b) return comun::Fallo{kTextoMismoArchivo};
  }

  auto parcial = parcial_crear(*carpeta, p.destino);
  if (!parcial) return parcial.fallo();
  Avance avance(canal, e);
  auto hecho = servidor ? descargar(p, *parcial, avance, e) : copiar_local(p.ruta, *parcial, avance);
  if (!hecho) return hecho.fallo();
  if (auto t = parcial_terminar(*parcial); !t) return t.fallo();
  return comun::utf8_reparado(p.destino);
}

}  // namespace rk::stream
