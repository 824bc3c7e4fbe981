/*
 * Turns the server text from the settings into the address that requests are built on, and decides
 * which hosts stay on plain http. servidor_base does the trimming and the scheme upgrade, cutting
 * the host out of the authority for host_local to judge. servidor_normalizar adds the default
 * server on top of it, and url_api and servidor_canonico both start from that result. No state is
 * kept between calls.
 */
#include "ondal/direccion_servidor.h"

#include "comun/ajustes.h"
#include "comun/ascii.h"
#include "comun/porcentaje.h"
#include "comun/url_whatwg.h"
#include "comun/utf8.h"

namespace rk::ondal {
namespace {

using comun::ascii_minusculas;

// One part of a canonical dotted-decimal address: "0", or 1-3 digits without a leading zero,
// at most 255.
bool octeto(std::string_view p, int& valor) {
  // Three digits at most also keeps the sum below small: 999 is the largest value it can reach.
  if (p.empty() || p.size() > 3) return false;
  if (p.size() > 1 && p[0] == '0') return false;
  valor = 0;
  for (char c : p) {
    if (c < '0' || c > '9') return false;
    valor = valor * 10 + (c - '0');
  }
  return valor <= 255;
}

bool ipv4_privada(std::string_view host) {
  int n[4];
  std::size_t desde = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t punto = host.find('.', desde);
    // The first three parts must end in a dot and the fourth must not: "10.0.0" fails at i = 2 and
    // "10.0.0.1.5" at i = 3.
    if ((i < 3) != (punto != std::string_view::npos)) return false;
    std::string_view parte = host.substr(desde, i < 3 ? punto - desde : std::string_view::npos);
    if (!octeto(parte, n[i])) return false;
    desde = punto + 1;
  }
  return n[0] == 10 || n[0] == 127 || (n[0] == 169 && n[1] == 254) || (n[0] == 172 && n[1] >= 16 && n[1] <= 31) ||
         (n[0] == 192 && n[1] == 168);
}

}  // namespace

bool host_local(std::string_view host) {
  std::string h = ascii_minusculas(host);
  std::string_view v = h;
  if (v == "localhost" || v == "::1") return true;
  // The size check comes first because size() - 6 would wrap around on a shorter name.
  if (v.size() >= 6 && v.substr(v.size() - 6) == ".local") return true;
  return ipv4_privada(v);
}

std::string servidor_normalizar(std::string_view servidor) {
  std::string base = servidor_base(servidor);
  if (base.empty()) return std::string(comun::kServidorPredeterminado);
  return base;
}

std::string servidor_canonico(std::string_view servidor) {
  std::string base = servidor_normalizar(servidor);
  auto url = comun::url_whatwg_analizar(base);
  if (!url || (url->esquema != "http" && url->esquema != "https")) return base;
  std::string canonica = std::move(url->href);
  // The bare origin is written with a path of "/": the base never ends in one.
  if (url->ruta == "/" && !url->consulta && !url->fragmento) canonica.pop_back();
  return canonica;
}

std::string url_api(std::string_view servidor, std::string_view ruta) {
  return comun::url_api_en(servidor_normalizar(servidor), ruta);
}

std::string url_api_con_token(std::string_view servidor, std::string_view ruta, std::string_view token) {
  return url_api(servidor, ruta) + "?token=" + url_componente_codificar(token);
}

std::string servidor_base(std::string_view servidor) {
  std::string_view t = comun::recortar_unicode(servidor);
  while (!t.empty() && t.back() == '/') t.remove_suffix(1);
  if (t.size() < 7 || ascii_minusculas(t.substr(0, 7)) != "http://") return std::string(t);

  std::string_view resto = t.substr(7);
  std::string_view autoridad = resto.substr(0, resto.find_first_of("/?#"));
  std::string_view host = autoridad;
  if (auto arroba = host.rfind('@'); arroba != std::string_view::npos) host = host.substr(arroba + 1);
  // An IPv6 host has colons of its own: "[::1]:8080" must give "::1", while a cut at the first ':'
  // would leave "[".
  if (!host.empty() && host.front() == '[') {
    host.remove_prefix(1);
    host = host.substr(0, host.find(']'));
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host_local(host)) return std::string(t);
  return "https://" + std::string(resto);
}

std::string url_componente_codificar(std::string_view texto) { return comun::porcentaje_codificar(texto); }

bool ruta_consulta_detectar(std::string_view texto) { return texto.find('?') != std::string_view::npos; }

}  // namespace rk::ondal
