#pragma once
// URLs parsed by the WHATWG URL Standard's basic parser (no base URL), the way browsers
// read them: leading and trailing C0 controls and spaces removed, tabs and line breaks
// dropped anywhere, scheme and host lower-cased, hosts through IDNA (UTS #46) and the IPv4
// and IPv6 forms, a scheme's default port dropped, "." and ".." segments resolved (also as
// "%2e"), "\" read as "/" in special schemes, characters outside each part's set
// percent-encoded.
//
//   auto u = url_whatwg_analizar(" HTTPS://Ejemplo.COM:443/a/../b?x#y");
//   u->href == "https://ejemplo.com/b?x#y"; u->host == "ejemplo.com"; u->ruta == "/b"
//
// Use `href`, the written form, for anything that is fetched after a rule looked at the
// parts: another parser (libcurl's) could read the raw text differently.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rk::comun {

struct UrlWhatwg {
  std::string esquema;                 // lower case, without ':'
  std::string usuario;                 // percent-encoded; empty when none
  std::string clave;                   // percent-encoded; empty when none
  std::optional<std::string> host;     // serialised ("[::1]" for IPv6); none for "mailto:x"
  std::optional<std::uint16_t> puerto; // none when absent or the scheme's default
  std::string ruta;                    // serialised path ("/a/b", or the opaque path)
  std::optional<std::string> consulta; // without '?'; "" when the URL ends in a bare "?"
  std::optional<std::string> fragmento;// without '#'
  std::string href;                    // the whole written form
};

// None when the text is not a URL by the Standard (a failure, not a validation error).
// Text that is not UTF-8 is refused too.
std::optional<UrlWhatwg> url_whatwg_analizar(std::string_view texto);

}  // namespace rk::comun
