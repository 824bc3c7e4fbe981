/*
 * Decides whether an update offer may be used, through two gates that share no state. The first
 * tests the offer's fields in a fixed order, so an offer with several faults answers with the
 * earliest one's text. The second rebuilds the signed text from the offer and checks the signature
 * over it. Address, size, format, date and notes are not in that text, so only the first gate
 * looks at them.
 */
#include "actualizaciones/oferta.h"

#include <algorithm>
#include <array>

#include "comun/ascii.h"
#include "comun/base64.h"
#include "comun/ed25519.h"
#include "comun/url_whatwg.h"

namespace rk::actualizaciones {
namespace {

// Exact, case-sensitive format names per platform.
bool formato_permitido(std::string_view plataforma, std::string_view formato) {
  if (plataforma == "linux") return formato == "deb" || formato == "appimage";
  if (plataforma == "windows") return formato == "exe" || formato == "msi";
  if (plataforma == "macos") return formato == "dmg";
  if (plataforma == "android") return formato == "apk";
  return false;
}

bool sha256_bien_formado(std::string_view s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) { return comun::ascii_valor_hex(c) >= 0; });
}

// The built-in publisher key ends in a line feed, which must go before decoding. A text of blanks
// alone gives an empty view.
std::string_view recortar(std::string_view s) {
  constexpr std::string_view blancos = " \t\r\n\f\v";
  const auto a = s.find_first_not_of(blancos);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(blancos) - a + 1);
}

}  // namespace

comun::Resultado<std::string> oferta_validar(const Version& o, std::string_view plataforma) {
  auto url = comun::url_whatwg_analizar(o.url);
  if (!url) return comun::Fallo{kTextoUrlInvalida};

  // Tested on the parsed parts, so a user name before '@' cannot pose as the host. An absent port
  // counts as 443.
  const bool oficial = url->esquema == "https" && url->host == kAnfitrionActualizaciones &&
                       (!url->puerto || *url->puerto == 443) && url->usuario.empty() && url->clave.empty() &&
                       !url->consulta && !url->fragmento && url->ruta.starts_with(kPrefijoDescargas);
  if (!oficial) return comun::Fallo{kTextoNoOficial};

  if (o.url.size() > kUrlMaxima || o.fecha.size() > kFechaMaxima || !sha256_bien_formado(o.sha256))
    return comun::Fallo{kTextoSinVerificacion};

  // The format must match exactly, the path's ending in any letter case: "deb" accepts "x.DEB" but
  // not "xdeb", for want of the dot.
  if (!formato_permitido(plataforma, o.formato) || !comun::ascii_minusculas(url->ruta).ends_with("." + o.formato))
    return comun::Fallo{kTextoIncompatible};

  std::size_t bytes_notas = 0;
  for (const auto& n : o.notas) bytes_notas += n.size();
  // An absent size passes, a size of 0 does not. Notes are limited both in number and in total
  // bytes.
  if ((o.tamano && (*o.tamano < 1 || *o.tamano > kTamanoMaximo)) || o.notas.size() > kNotasMaximas ||
      bytes_notas > kNotasBytesMaximos)
    return comun::Fallo{kTextoInformacionInvalida};

  return std::move(url->href);
}

std::string texto_firmado(const Version& o) {
  // The digest is lowered so that one received in capitals still yields the text that was signed.
  return std::string(kContextoFirma) + "\n" + o.version + "\n" + std::string(kPlataforma) + "\n" +
         std::string(kArquitectura) + "\n" + comun::ascii_minusculas(o.sha256) + "\n";
}

comun::Resultado<void> firma_verificar(const Version& o, std::string_view clave_publicador) {
  auto clave = comun::base64_decodificar(recortar(clave_publicador));
  if (!clave) return comun::Fallo{kTextoClaveEditor};
  auto firma = comun::base64_decodificar(o.firma);
  if (!firma) return comun::Fallo{kTextoFirmaMalFormada};
  if (!comun::ed25519_verificar(*clave, texto_firmado(o), *firma)) return comun::Fallo{kTextoFirmaInvalida};
  return {};
}

}  // namespace rk::actualizaciones
