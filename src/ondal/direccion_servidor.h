#pragma once
// Addresses of the account server: the base address taken from the settings, query values,
// and which hosts may be reached over plain http.
#include <string>
#include <string_view>

namespace rk::ondal {

// The base address for requests (no trailing '/'), from the settings' `servidor`:
// servidor_base, or the default server (comun::kServidorPredeterminado) when that is empty.
std::string servidor_normalizar(std::string_view servidor);

// One server however its address is written, to tell whether two settings name the same
// account: servidor_normalizar's base (trimmed, trailing '/' removed, the default server for
// an empty one, a public http host upgraded to https) as the WHATWG URL parser writes it back:
// scheme and host in lower case, the scheme's default port dropped, no trailing '/'. A text
// that parser refuses stays servidor_normalizar's. For comparing only: requests and stored
// records keep the address as it was written.
std::string servidor_canonico(std::string_view servidor);

// The address of an endpoint of the account server: servidor_normalizar(servidor) +
// "/api/cantarel/" + ruta ("tarifas", "cola/7/estado"); under a base the caller made by
// another rule, comun::url_api_en.
std::string url_api(std::string_view servidor, std::string_view ruta);
// The same with the token as its query, for a GET: "…/api/cantarel/<ruta>?token=<token,
// percent-encoded>".
std::string url_api_con_token(std::string_view servidor, std::string_view ruta, std::string_view token);

// The same rule without a default: trimmed (Unicode white space), every trailing '/'
// removed, empty when nothing is left. An "http://" address (scheme in any letter case)
// stays on http only when its host is local (host_local); any other http address becomes
// "https://" and the rest unchanged. Any other text (https, another scheme, no scheme)
// passes on as it is.
std::string servidor_base(std::string_view servidor);

// Whether plain http may carry a token to this host: "localhost", a name ending in
// ".local", "::1", or a loopback, private or link-local IPv4 address written in canonical
// dotted decimal (four parts of 0-255 without leading zeros or signs). Letter case is
// ignored. Other spellings (010.0.0.1, 0x7f.1, 2130706433) are not local: resolvers read
// them in octal or hex, as public hosts.
bool host_local(std::string_view host);

// Percent-encodes every byte but A-Z a-z 0-9 - . _ ~ as '%' and two upper-case hex digits.
std::string url_componente_codificar(std::string_view texto);

// Whether the text holds a '?', to choose "?" or "&" before an added query member.
bool ruta_consulta_detectar(std::string_view texto);

}  // namespace rk::ondal
