#pragma once
// Requests for the account server's media files ("/player/media?…"): the one routine that
// the remote-track check, the relay and the offline downloads use, and the rule that tells
// whether a reply carries the whole file.
//
//   PeticionMedio p{sesion.servidor, sesion.token, "/player/media?f=a.mp3", "GET", "bytes=0-"};
//   ReceptorMedio r;
//   r.al_cabeza = [&](const comun::RespuestaHttp& cabeza) { ...; return true; };  // false drops it
//   r.al_cuerpo = [&](std::string_view pieza) { ...; return true; };              // false stops
//   auto fin = medio_servidor_pedir(p, r);
//   if (!fin) ...            // no usable reply: fin.error() is the sentence for the user;
//                            // the receiver was never called
//   else if (fin->completa)  // every byte of the accepted reply went to al_cuerpo
//
// A request carries the agent "RukCantarel/1.1 (audio relay)", "Accept-Encoding: identity"
// (the body arrives byte for byte as stored), the identity headers when its address is the
// registered server, and the page's Range when it is one well-formed byte range. Redirects
// are not followed; there is no limit on the whole request, only 30 s without a byte moving.
// Failures before any reply are tried three times, waiting 350, 700 and 1,050 ms.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "comun/http_cliente.h"
#include "comun/resultado.h"
#include "ondal/cliente_servidor.h"

namespace rk::ondal {

inline constexpr std::string_view kAgenteMedio = "RukCantarel/1.1 (audio relay)";
inline constexpr std::string_view kPrefijoMedio = "/player/media?";
// Largest body piece handed to the receiver.
inline constexpr std::size_t kPiezaMedio = 65536;
inline constexpr std::chrono::milliseconds kInactividadMedio{30000};

inline constexpr const char* kTextoSolicitudInvalida = "Solicitud de audio inválida.";
inline constexpr const char* kTextoMedioRetirado =
    "El archivo de esta canción ya no está disponible en el proveedor. Elige otra canción.";
// The code of that failure (comun::Fallo::codigo): the track itself cannot play, as a file that
// is gone, and the page's player goes on without it.
inline constexpr const char* kCodigoMedioRetirado = "medio_retirado";
inline constexpr const char* kTextoNoMultimedia = "Ondal no devolvió un archivo multimedia.";
inline constexpr const char* kTextoSinAudioDirecto = "El servidor no devolvió audio directo.";

struct PeticionMedio {
  std::string servidor;  // as the session holds it (normalised here)
  std::string token;
  std::string ruta;  // the track path, beginning with kPrefijoMedio
  std::string metodo = "GET";  // "GET" or "HEAD"
  std::optional<std::string> rango;  // a Range value; sent only when well-formed (rango_reenviable)
};

// What the caller does with an accepted reply (200 or 206 with a media type, or 416).
struct ReceptorMedio {
  // Once, with the reply's status and headers, before any byte of its body; false drops
  // the reply (the transfer ends). Empty: accepted.
  std::function<bool(const comun::RespuestaHttp&)> al_cabeza;
  // Each piece of the body, at most kPiezaMedio bytes; false stops the transfer. Empty: the
  // body is read and thrown away.
  std::function<bool(std::string_view)> al_cuerpo;
  // Asked about once a second while the request runs (the wait for the head included), and
  // before another attempt; false stops it: `detenida` once the head was accepted, else the
  // request fails. Empty: never asked.
  std::function<bool()> seguir;
};

// How an accepted reply ended.
struct EntregaMedio {
  bool completa = false;              // the body arrived whole (or there was none: HEAD)
  bool detenida = false;              // the receiver stopped it
  // Failed when the body broke off, with the transport's description.
  comun::Resultado<void> cuerpo_leido;
  bool cuerpo_corto = false;          // of those, the server closed before its Content-Length
};

// Sends the request and hands an accepted reply to the receiver. Answers an error text when
// no reply was accepted: an invalid path or method (kTextoSolicitudInvalida, before any
// request), three failed connections, 404 (kTextoMedioRetirado, kCodigoMedioRetirado), a text or JSON body
// (kTextoNoMultimedia), another status of 400 or above (error_servidor_traducir, which also
// records a block), a 3xx or another 2xx (kTextoSinAudioDirecto).
comun::Resultado<EntregaMedio> medio_servidor_pedir(const PeticionMedio& peticion, const ReceptorMedio& receptor,
                                                    const OpcionesCliente& opciones = {},
                                                    std::chrono::milliseconds inactividad = kInactividadMedio);

// A track path that may be put after the server's address: it begins with kPrefijoMedio and
// holds no control character and no '#'.
bool ruta_medio_valida(std::string_view ruta);

// The account server's address of a track: the normalised base (servidor_normalizar), the
// track path as it is (it holds its query already) and "&token=" with the token
// percent-encoded. Check the path with ruta_medio_valida first.
std::string url_medio(std::string_view servidor, std::string_view ruta, std::string_view token);

// The Range value to send upstream: one well-formed byte range ("bytes=a-b" with a ≤ b,
// "bytes=a-", "bytes=-n"; the unit in any letter case, white space around the value
// ignored), else none, and the server then answers the whole file.
std::optional<std::string> rango_reenviable(std::string_view rango);

// The total size when a reply carries the whole file: 200 with a numeric Content-Length;
// 206 with "Content-Range: bytes 0-{b}/{total}" and total = b + 1. Numbers are unsigned
// decimal with one optional leading '+', white space around them ignored.
std::optional<std::uint64_t> respuesta_completa(long estado, const std::optional<std::string>& longitud,
                                                const std::optional<std::string>& tramo);

}  // namespace rk::ondal
