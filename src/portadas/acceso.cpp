/*
 * Makes the cover search's two kinds of outside request, JSON metadata and image download, from
 * one shared request setup. Both first test that search number `n` is still the newest, then the
 * host's pause, and only then send; HTTP failures go through pausa_registrar, whose text becomes
 * the caller's failure. An image address must pass origen_imagen_permitido at the start and again
 * at each redirect, and the body is written to disk only after its size and first bytes are
 * accepted.
 */
#include "portadas/acceso.h"

#include "comun/archivo_atomico.h"
#include "comun/ascii.h"
#include "comun/decimal.h"
#include "comun/http_cliente.h"
#include "comun/json_lector.h"
#include "portadas/servicios.h"

namespace rk::portadas {
namespace {

// Callers add their own headers, byte limit and hooks to what this returns, so `desvios` is
// applied before those exist.
comun::PeticionHttp peticion_portadas(const ServicioPortadas& servicio, const std::string& url) {
  comun::PeticionHttp p;
  p.url = url;
  p.agente = std::string(kAgentePortadas);
  p.tiempo_conexion = servicio.opciones().tiempo_conexion;
  p.tiempo_total = servicio.opciones().tiempo_total;
  p.redirecciones_max = kRedireccionesPortadas;
  p.limite_error = 0;  // a failure's status and headers are all that is used
  servicio.opciones().desvios.aplicar(p);
  return p;
}

// The character before the suffix must be a dot: "ia800.archive.org" passes, "notarchive.org" does
// not. The size test keeps that index from going below zero.
bool anfitrion_imagen(std::string_view h) {
  constexpr std::string_view archivo = kAnfitrionInternetArchive;
  return h == kAnfitrionCommonsArchivos || h == kAnfitrionCoverArtArchive || h == archivo ||
         (h.size() > archivo.size() && h.ends_with(archivo) && h[h.size() - archivo.size() - 1] == '.');
}

}  // namespace

comun::Resultado<nlohmann::json> metadatos_pedir(ServicioPortadas& servicio, const std::string& url, std::uint64_t n) {
  if (auto v = servicio.vigente(n); !v) return v.fallo();
  if (auto listo = servicio.pausa_comprobar(url); !listo) return listo.fallo();
  comun::PeticionHttp p = peticion_portadas(servicio, url);
  p.cabeceras = {{"Accept", "application/json"}};
  // One byte past the limit is asked for so an oversized reply shows: 2,097,152 bytes pass,
  // 2,097,153 are refused below instead of being cut and parsed as if whole.
  p.leer_hasta = kJsonMaximo + 1;
  comun::ResultadoHttp r = comun::http_enviar(p);
  auto* respuesta = std::get_if<comun::RespuestaHttp>(&r);
  // `respuesta` is null when the request itself failed. `r` must still be whole here, so the body
  // is moved out only afterwards.
  if (!respuesta || respuesta->estado >= 400) return comun::Fallo{servicio.pausa_registrar(url, r)};
  auto cuerpo = comun::cuerpo_leer_limitado(std::move(*respuesta));
  if (!cuerpo) return comun::Fallo{kTextoInterrumpida};
  if (cuerpo->size() > kJsonMaximo) return comun::Fallo{kTextoDemasiadoGrande};
  auto valor = comun::json_analizar(*cuerpo);
  if (!valor) return comun::Fallo{kTextoMetadatosInvalidos};
  return std::move(*valor);
}

comun::Resultado<std::optional<std::filesystem::path>> imagen_descargar(ServicioPortadas& servicio,
                                                                        const std::string& url,
                                                                        const std::filesystem::path& carpeta,
                                                                        std::string_view clave, std::uint64_t n) {
  if (auto v = servicio.vigente(n); !v) return v.fallo();
  if (!origen_imagen_permitido(url)) return comun::Fallo{kTextoOrigenNoPermitido};
  if (auto listo = servicio.pausa_comprobar(url); !listo) return listo.fallo();

  comun::PeticionHttp p = peticion_portadas(servicio, url);
  p.leer_hasta = kImagenMaxima + 1;
  // Redirects are checked before they are followed, so no request goes to another host.
  p.direccion_permitida = [](const comun::DireccionHttp& d) -> comun::Resultado<void> {
    if (!origen_imagen_permitido(d.url)) return comun::Fallo{kTextoRedirigio};
    return {};
  };
  // Set by the hook below, which holds it by reference, to tell a refusal for size from other
  // failures once http_enviar returns.
  bool anunciada_grande = false;
  p.al_cabeza = [&anunciada_grande](const comun::RespuestaHttp& cabeza) {
    // An error reply goes on whatever length it announces, so a 404 is still seen as a 404.
    if (cabeza.estado >= 400) return true;
    auto largo = cabeza.cabecera("Content-Length");
    // A missing or unreadable length counts as not too large; the limit on the bytes read catches
    // such a body later.
    auto bytes = largo ? comun::decimal_leer(*largo) : std::nullopt;
    anunciada_grande = bytes && *bytes > kImagenMaxima;
    return !anunciada_grande;  // refused before any byte of the body is read
  };
  comun::ResultadoHttp r = comun::http_enviar(p);
  // The two refusals made here are tested first, so they are not recorded against the host as its
  // failures.
  if (auto* fallo = std::get_if<comun::FalloHttp>(&r)) {
    if (anunciada_grande) return comun::Fallo{kTextoImagenGrande};
    if (fallo->destino_rechazado) return comun::Fallo{kTextoRedirigio};
    return comun::Fallo{servicio.pausa_registrar(url, r)};
  }
  auto& respuesta = std::get<comun::RespuestaHttp>(r);
  // Tested before the other errors: a 404 means there is no image, so it records no pause and lets
  // the caller try another candidate.
  if (respuesta.estado == 404) return std::optional<std::filesystem::path>();
  if (respuesta.estado >= 400) return comun::Fallo{servicio.pausa_registrar(url, r)};
  auto cuerpo = comun::cuerpo_leer_limitado(std::move(respuesta));
  if (!cuerpo) return comun::Fallo{kTextoImagenInterrumpida};
  if (cuerpo->size() > kImagenMaxima) return comun::Fallo{kTextoImagenGrande};
  auto extension = extension_imagen(*cuerpo);
  if (!extension) return comun::Fallo{kTextoImagenInvalida};

  if (auto creada = comun::carpeta_crear(carpeta); !creada) return creada.fallo();
  std::filesystem::path final = carpeta / (std::string(clave) + "." + std::string(*extension));
  if (auto escrita = comun::archivo_escribir_atomico(final, *cuerpo); !escrita) return escrita.fallo();
  return std::optional<std::filesystem::path>(std::move(final));
}

bool origen_imagen_permitido(std::string_view url) {
  const std::string_view anfitrion = anfitrion_de(url);
  if (!anfitrion_imagen(anfitrion)) return false;
  // The host the client will connect to must be that same text (the client's parse gives it
  // in lower case): a "?", "#", "@" or "\" in the host text would end it elsewhere.
  auto d = comun::http_direccion(url);
  // An address the client cannot parse is refused, and so is a permitted host on another port,
  // such as 8443.
  return d && d->esquema == "https" && comun::ascii_igual_sin_mayusculas(d->host, anfitrion) && d->puerto == 443;
}

std::optional<std::string_view> extension_imagen(std::string_view b) {
  // These literals hold no zero byte, so their conversion to string_view keeps every byte; a
  // signature with one would be cut there.
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return "jpg";
  if (b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1A\n") return "png";
  // Bytes 4 to 7 are the RIFF length, which varies, so they are skipped. 13 bytes means the
  // 12-byte header and at least one more.
  if (b.size() >= 13 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "webp";
  return std::nullopt;
}

}  // namespace rk::portadas
