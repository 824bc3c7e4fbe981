/*
 * Relays a page's call to the account server: vc_api takes the session, has vc_ruta_valida vet the
 * path, builds the address and adds the token where the method carries it. Each failed check
 * returns its own error before anything is sent.
 */
#include "ondal/videollamada.h"

#include <string>

#include "comun/utf8.h"
#include "ondal/direccion_servidor.h"
#include "ondal/sesion_servidor.h"

namespace rk::ondal {
namespace {

bool codifica_separador(std::string_view camino) {
  for (std::size_t i = 0; i + 2 < camino.size(); ++i) {
    if (camino[i] != '%') continue;
    // Setting bit 0x20 lowers an ASCII letter, so "%2F" and "%2f" both match; the first digit has
    // no case to fold.
    char a = camino[i + 1], b = static_cast<char>(camino[i + 2] | 0x20);
    if ((a == '2' && (b == 'e' || b == 'f')) || (a == '5' && b == 'c')) return true;
  }
  return false;
}

}  // namespace

bool vc_ruta_valida(std::string_view ruta) {
  if (ruta.empty() || ruta.front() != '/' || ruta.size() > 200) return false;
  if (ruta.find("..") != std::string_view::npos || ruta.find("//") != std::string_view::npos) return false;
  // Walks code points rather than bytes, because a C1 control takes two bytes in UTF-8 (U+0085 is
  // C2 85).
  for (std::size_t i = 0; i < ruta.size();) {
    char32_t cp = 0;
    i += comun::utf8_siguiente(ruta, i, cp);
    if (cp == comun::kUtf8Invalido || cp < 0x20 || cp == U'\\' || cp == U'#' || (cp >= 0x7F && cp <= 0x9F))
      return false;
  }
  // Without a '?', find gives npos and substr keeps the whole path: "/a%2Fb" is refused, while
  // "/a?u=%2Fb" passes.
  return !codifica_separador(ruta.substr(0, ruta.find('?')));
}

comun::Resultado<nlohmann::json> vc_api(comun::AjustesVivos& estado, std::string_view metodo, std::string_view ruta,
                                        const std::optional<nlohmann::json>& cuerpo, const OpcionesCliente& opciones) {
  auto sesion = sesion_servidor_obtener(estado);
  if (!sesion) return comun::Fallo{sesion.error()};
  if (!vc_ruta_valida(ruta)) return comun::Fallo{kTextoRutaVcInvalida};
  std::string url = url_api(sesion->servidor, "vc" + std::string(ruta));
  if (metodo == "POST") {
    nlohmann::json enviado = nlohmann::json::object();
    if (cuerpo && !cuerpo->is_null()) {
      if (!cuerpo->is_object()) return comun::Fallo{kTextoCuerpoInvalido};
      enviado = *cuerpo;
    }
    enviado["token"] = sesion->token;
    return servidor_post_json(std::move(url), enviado, opciones);
  }
  if (metodo == "GET") {
    url += ruta_consulta_detectar(url) ? "&" : "?";
    url += "token=" + url_componente_codificar(sesion->token);
    return servidor_get_json(std::move(url), opciones);
  }
  return comun::Fallo{kTextoMetodoInvalido};
}

}  // namespace rk::ondal
