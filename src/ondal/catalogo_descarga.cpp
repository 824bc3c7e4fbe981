#include "ondal/catalogo_descarga.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>

#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/decimal.h"
#include "comun/hashes.h"
#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {
namespace {

// A copy larger than this counts as missing (a catalogue of 200,000 tracks is about 50 MB).
constexpr std::uint64_t kCopiaMaxima = 1024ull * 1024 * 1024;
// Reserved up front from a Content-Length at most (the header is the server's word, not
// bytes that arrived); a larger body grows the buffer as it comes.
constexpr std::size_t kReservaMaxima = 32 * 1024 * 1024;

// Missing, malformed or 0 is no total.
std::optional<std::uint64_t> total_de(const comun::RespuestaHttp& r) {
  std::optional<std::string> v = r.cabecera("Content-Length");
  if (!v) return std::nullopt;
  auto n = comun::decimal_leer(*v);
  if (n == 0u) return std::nullopt;
  return n;
}

void avisar(const comun::CanalProgreso& canal, std::uint64_t actual, std::optional<std::uint64_t> total) {
  comun::progreso_a_json(canal, comun::Progreso{kFaseCatalogo, actual, total, "bytes"});
}

// What one attempt receives. The body of a reply below 400 goes to `cuerpo` with progress;
// a refusal's head is kept in `fallida` with its body, bounded, for the translation of its text.
struct Recepcion {
  const comun::CanalProgreso* canal = nullptr;
  comun::RitmoProgreso ritmo;
  std::uint64_t maximo = kCatalogoMaximo;
  std::optional<std::uint64_t> total;
  std::string cuerpo;
  std::optional<comun::RespuestaHttp> fallida;
  bool excedido = false;  // the body is, or says it is, above `maximo`

  Recepcion(const comun::CanalProgreso& c, comun::RitmoProgreso::Reloj reloj, std::uint64_t maximo)
      : canal(&c), ritmo(kRitmoCatalogo, std::move(reloj)), maximo(maximo) {}

  bool cabeza(const comun::RespuestaHttp& r) {
    if (r.estado >= 400) {
      fallida = r;
      return true;
    }
    total = total_de(r);
    if (total && *total > maximo) {
      excedido = true;
      return false;
    }
    if (total) cuerpo.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*total, kReservaMaxima)));
    avisar(*canal, 0, total);
    ritmo.marcar();
    return true;
  }

  bool pieza(std::string_view datos, std::size_t limite_error) {
    if (fallida) return cuerpo_error_guardar(*fallida, datos, limite_error);
    if (datos.empty()) return true;
    if (datos.size() > maximo - cuerpo.size()) {
      excedido = true;
      std::string().swap(cuerpo);
      return false;
    }
    cuerpo.append(datos);
    if (ritmo.toca()) avisar(*canal, cuerpo.size(), total);
    return true;
  }
};

}  // namespace

std::filesystem::path catalogo_copia_ruta(const std::filesystem::path& carpeta_cache, std::string_view servidor,
                                          std::string_view token) {
  std::string clave(servidor);
  clave += '|';
  clave += token;
  return carpeta_cache / ("catalogo-" + comun::sha256_hex(clave).substr(0, 16) + ".json");
}

DescargaCatalogo catalogo_servidor_descargar(const std::string& servidor, const std::string& token,
                                             const comun::CanalProgreso& progreso,
                                             const OpcionesCatalogo& opciones) {
  const std::string url = url_api_con_token(servidor, "catalogo", token);
  for (int intento = 1;; ++intento) {
    Recepcion rx(progreso, opciones.reloj, opciones.cuerpo_maximo);
    comun::PeticionHttp p = peticion_servidor("GET", url, opciones.cliente);
    p.cabeceras.emplace_back("Accept-Encoding", "identity");
    p.pieza_maxima = kLecturaCatalogo;
    const std::size_t limite_error = p.limite_error;
    p.al_cabeza = [&rx](const comun::RespuestaHttp& r) { return rx.cabeza(r); };
    p.al_cuerpo = [&rx, limite_error](std::string_view datos) { return rx.pieza(datos, limite_error); };

    comun::ResultadoHttp r = comun::http_enviar(p);
    if (rx.excedido) return FalloCatalogo{comun::Fallo{kTextoCatalogoGrande}, false};
    auto* resp = std::get_if<comun::RespuestaHttp>(&r);
    if (rx.fallida) {
      // An overlong body ended the transfer: the text is then the status's own.
      if (resp) rx.fallida->cuerpo_leido = resp->cuerpo_leido;
      return FalloCatalogo{error_servidor_traducir(*rx.fallida, equipo_de(opciones.cliente)), false};
    }
    if (resp) {
      if (!resp->cuerpo_leido)
        return FalloCatalogo{comun::Fallo{"Descarga del catálogo interrumpida: " + resp->cuerpo_leido.error()}, false};
      const std::uint64_t recibidos = rx.cuerpo.size();
      avisar(progreso, recibidos, recibidos);
      auto leida = respuesta_catalogo_leer(rx.cuerpo);
      if (!leida) return FalloCatalogo{fallo_ilegible(texto_ilegible(leida.error()), false), false};
      // The body is no longer needed: free it before the answer is written.
      std::string().swap(rx.cuerpo);
      return catalogo_de_respuesta(std::move(*leida));
    }
    const auto& fallo = std::get<comun::FalloHttp>(r);
    // Attempts used up: the server could not be reached at all.
    if (!servidor_reintentar(fallo, intento, opciones.cliente))
      return FalloCatalogo{error_servidor_traducir(fallo), fallo.reintentable};
  }
}

comun::Resultado<std::string> ondal_catalogo(comun::AjustesVivos& estado, const std::filesystem::path& carpeta_cache,
                                             const comun::CanalProgreso& progreso, const OpcionesCatalogo& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return sesion.fallo();
  const std::filesystem::path copia = catalogo_copia_ruta(carpeta_cache, sesion->servidor, sesion->token);

  DescargaCatalogo descarga = catalogo_servidor_descargar(sesion->servidor, sesion->token, progreso, opciones);

  if (auto* fallo = std::get_if<FalloCatalogo>(&descarga)) {
    // Only a server that could not be reached at all: a refusal, a cut or a broken reply
    // must be shown, never hidden behind an old catalogue.
    if (!fallo->sin_conexion || equipo::equipo_bloqueado_consultar(equipo_de(opciones.cliente))) return std::move(fallo->fallo);
    auto contenido = comun::archivo_leer(copia, kCopiaMaxima);
    if (!contenido) return std::move(fallo->fallo);
    auto guardado = catalogo_copia_leer(*contenido);
    if (!guardado) return std::move(fallo->fallo);
    std::string().swap(*contenido);
    guardado->sinConexion = true;
    return catalogo_servidor_a_json(*guardado);
  }

  const CatalogoServidor& catalogo = std::get<CatalogoServidor>(descarga);
  // One text for both: the copy on disk and the answer to the page.
  std::string texto = catalogo_servidor_a_json(catalogo);
  // A copy that cannot be written is only a missed chance to work offline later; the
  // atomic writer never leaves a half copy in place of the previous one.
  (void)comun::archivo_escribir_atomico(copia, texto);

  auto guardado = comun::ajustes_cambiar(
      estado,
      [&](comun::Ajustes& a) {
        // The operator may have changed account or server meanwhile: that one's name stays.
        if (a.servidor != sesion->servidor || a.token != sesion->token) return false;
        comun::ajustes_cuenta_del_servidor(estado, a, catalogo.perfil.nombre, catalogo.perfil.rol);
        return true;
      },
      comun::SiNoSeEscribe::conservar);
  if (!guardado) std::fprintf(stderr, "no se pudieron guardar los ajustes: %s\n", guardado.error().c_str());
  return texto;
}

}  // namespace rk::ondal
