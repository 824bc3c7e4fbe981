/*
 * Streams a media file from the account server to a receiver, piece by piece. medio_servidor_pedir
 * checks the path and method, builds the address, and sends the request with two callbacks: the
 * head callback sorts the reply into refused, failed or accepted, and the body callback routes the
 * bytes accordingly. What they record in the attempt's local variables decides the result once the
 * request returns. Only an attempt that got no usable head can be repeated. respuesta_completa
 * separately tells from a reply's headers whether it covers the whole file.
 */
#include "ondal/medio_servidor.h"

#include <limits>

#include "comun/ascii.h"
#include "comun/decimal.h"
#include "comun/utf8.h"
#include "ondal/direccion_servidor.h"

namespace rk::ondal {
namespace {

// White space around it is allowed.
std::optional<std::uint64_t> numero(std::string_view s) { return comun::decimal_leer(comun::recortar_unicode(s)); }

// Digits only (no sign, no space), as a Range header spells its positions.
std::optional<std::uint64_t> digitos(std::string_view s) {
  if (s.empty() || s.front() == '+') return std::nullopt;
  return comun::decimal_leer(s);
}

}  // namespace

// A '#' would start a fragment and take the token appended after it out of the request. The bytes
// are read as unsigned so that those from 0x80 up do not compare as negative and fail the control
// character test.
bool ruta_medio_valida(std::string_view ruta) {
  if (!ruta.starts_with(kPrefijoMedio)) return false;
  for (unsigned char c : ruta)
    if (c < 0x20 || c == 0x7F || c == '#') return false;
  return true;
}

// The token is joined with '&', so the path must already hold a query.
std::string url_medio(std::string_view servidor, std::string_view ruta, std::string_view token) {
  return servidor_normalizar(servidor) + std::string(ruta) + "&token=" + url_componente_codificar(token);
}

// Accepts a single range: "bytes=0-", "bytes=5-9" and "bytes=-500" pass, while "bytes=9-5" and
// "bytes=0-1,4-5" give nothing. The caller then sends no Range header at all.
std::optional<std::string> rango_reenviable(std::string_view rango) {
  rango = comun::recortar_unicode(rango);
  constexpr std::string_view unidad = "bytes=";
  if (rango.size() < unidad.size() || !comun::ascii_igual_sin_mayusculas(rango.substr(0, unidad.size()), unidad))
    return std::nullopt;
  std::string_view tramo = rango.substr(unidad.size());
  auto guion = tramo.find('-');
  if (guion == std::string_view::npos) return std::nullopt;
  std::string_view primero = tramo.substr(0, guion), ultimo = tramo.substr(guion + 1);
  if (primero.empty()) {
    // With no first position the number is a count from the end, so it is required: "bytes=-" is
    // refused.
    if (!digitos(ultimo)) return std::nullopt;
  } else {
    auto a = digitos(primero);
    if (!a) return std::nullopt;
    if (!ultimo.empty()) {
      auto b = digitos(ultimo);
      if (!b || *b < *a) return std::nullopt;
    }
  }
  return std::string(rango);
}

// Gives the file's total size only when the reply carries all of it. A 200 answers with its
// length; a 206 must start at 0 and end at the last byte: "bytes 0-99/100" gives 100, but "bytes
// 0-49/100" gives nothing because 50 is not 100.
std::optional<std::uint64_t> respuesta_completa(long estado, const std::optional<std::string>& longitud,
                                                const std::optional<std::string>& tramo) {
  if (estado == 200) return longitud ? numero(*longitud) : std::nullopt;
  if (estado != 206 || !tramo) return std::nullopt;
  std::string_view t = comun::recortar_unicode(*tramo);
  if (!t.starts_with("bytes ")) return std::nullopt;
  t.remove_prefix(6);
  auto barra = t.find('/');
  if (barra == std::string_view::npos) return std::nullopt;
  auto total = numero(t.substr(barra + 1));
  std::string_view partes = t.substr(0, barra);
  auto guion = partes.find('-');
  if (!total || guion == std::string_view::npos) return std::nullopt;
  auto a = numero(partes.substr(0, guion));
  auto b = numero(partes.substr(guion + 1));
  // The largest value is excluded because *b + 1 would wrap to 0 and match a total of 0.
  if (!a || *a != 0 || !b || *b == std::numeric_limits<std::uint64_t>::max() || *total != *b + 1)
    return std::nullopt;
  return total;
}

comun::Resultado<EntregaMedio> medio_servidor_pedir(const PeticionMedio& peticion, const ReceptorMedio& receptor,
                                                    const OpcionesCliente& opciones,
                                                    std::chrono::milliseconds inactividad) {
  if (!ruta_medio_valida(peticion.ruta) || (peticion.metodo != "GET" && peticion.metodo != "HEAD"))
    return comun::Fallo{kTextoSolicitudInvalida};
  const std::string url = url_medio(peticion.servidor, peticion.ruta, peticion.token);
  const std::optional<std::string> rango = peticion.rango ? rango_reenviable(*peticion.rango) : std::nullopt;

  // Each attempt starts with a new request and new flags, since the callbacks hold references to
  // this turn's variables.
  for (int intento = 1;; ++intento) {
    comun::PeticionHttp h = peticion_servidor(peticion.metodo, url, opciones);
    h.agente = std::string(kAgenteMedio);
    h.cabeceras = {{"Accept-Encoding", "identity"}};
    // The page gets the server's lengths and ranges: the bytes must be the ones they count.
    h.decodificar = false;
    if (rango) h.cabeceras.emplace_back("Range", *rango);
    h.tiempo_total = std::chrono::milliseconds(0);
    h.tiempo_inactivo = inactividad;
    // A redirect therefore reaches al_cabeza as its own status and ends as kTextoSinAudioDirecto.
    h.seguir_redirecciones = false;
    h.pieza_maxima = kPiezaMedio;
    bool parada = false;
    // parada remembers that the receiver asked to stop, which the result of the request alone
    // would not tell apart from a network failure.
    if (receptor.seguir) h.seguir = [&] { return !(parada = !receptor.seguir()); };

    // What the reply turned out to be, decided from its head.
    std::optional<comun::Fallo> error;
    bool aceptada = false, detenida = false;
    std::optional<comun::RespuestaHttp> fallida;  // a failure status whose body is read for its text
    h.al_cabeza = [&](const comun::RespuestaHttp& r) {
      const long e = r.estado;
      if (e == 404) {
        error = comun::Fallo{kTextoMedioRetirado};
        error->codigo = kCodigoMedioRetirado;
        return false;
      }
      if (e == 200 || e == 206) {
        const std::string tipo = r.cabecera("Content-Type").value_or("");
        // A page or JSON message sent with a success status must not reach the player as audio. A
        // missing Content-Type is let through.
        if (tipo.find("text/") != std::string::npos || tipo.find("json") != std::string::npos) {
          error = comun::Fallo{kTextoNoMultimedia};
          return false;
        }
      } else if (e >= 400 && e != 416) {
        // The head is copied because al_cuerpo adds the error body to it later. A 416 skips this
        // branch and goes to the receiver like a success.
        fallida = r;
        return true;
      } else if (e != 416) {
        error = comun::Fallo{kTextoSinAudioDirecto};
        return false;
      }
      // Set before the receiver sees the head, so that its refusal counts as a stopped delivery
      // and not as a failure to repeat.
      aceptada = true;
      if (receptor.al_cabeza && !receptor.al_cabeza(r)) {
        detenida = true;
        return false;
      }
      return true;
    };
    h.al_cuerpo = [&](std::string_view pieza) {
      // The body of a failure status is kept for the error text and never reaches the receiver.
      if (fallida) return cuerpo_error_guardar(*fallida, pieza, h.limite_error);
      if (receptor.al_cuerpo && !receptor.al_cuerpo(pieza)) {
        detenida = true;
        return false;
      }
      return true;
    };

    comun::ResultadoHttp r = comun::http_enviar(h);
    // Comes before any look at r: al_cabeza has already settled the outcome and cut the transfer
    // short.
    if (error) return *error;
    // An accepted reply is never requested again, even when it breaks off: the receiver may
    // already have the head and some bytes, and a second attempt would repeat them.
    if (aceptada) {
      EntregaMedio entrega;
      // Tested first, because a stop by the receiver may also show up in r as a failure.
      if (detenida || parada) {
        entrega.detenida = true;
      } else if (auto* resp = std::get_if<comun::RespuestaHttp>(&r); resp && resp->cuerpo_leido) {
        entrega.completa = true;
      } else {
        entrega.cuerpo_leido = comun::Fallo{resp ? resp->cuerpo_leido.error() : std::get<comun::FalloHttp>(r).texto};
        entrega.cuerpo_corto = resp && resp->cuerpo_corto;
      }
      return entrega;
    }
    if (fallida) {
      // The copy dates from the head, before it was known how reading the body would end.
      if (auto* resp = std::get_if<comun::RespuestaHttp>(&r)) fallida->cuerpo_leido = resp->cuerpo_leido;
      return error_servidor_traducir(*fallida, equipo_de(opciones));
    }
    const comun::FalloHttp fallo = std::holds_alternative<comun::FalloHttp>(r)
                                       ? std::get<comun::FalloHttp>(r)
                                       : comun::FalloHttp{"respuesta HTTP no válida", false, false};
    // The receiver is asked once more, since an attempt can fail without h.seguir having been
    // called.
    if (parada || (receptor.seguir && !receptor.seguir()) || !servidor_reintentar(fallo, intento, opciones))
      return error_servidor_traducir(fallo);
  }
}

}  // namespace rk::ondal
