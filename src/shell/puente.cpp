#include "shell/puente.h"

#include <charconv>

#include "comun/json_registro.h"
#include "comun/utf8.h"

namespace rk::shell {
using nlohmann::json;

namespace {

void escape_u(std::string& s, char32_t unidad) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\', 'u', kHex[(unidad >> 12) & 15], kHex[(unidad >> 8) & 15], kHex[(unidad >> 4) & 15],
                          kHex[unidad & 15]};
  s.append(escape, 6);
}

// Appends JSON text with every character beyond ASCII written as a \u escape (outside strings
// valid JSON has none). A text of one-byte characters is what WebKit hands across without
// widening it to two bytes a character on each side of the process boundary.
// The length of that text, so that a big answer is laid out once, not grown and copied.
std::size_t largo_ascii(std::string_view json) {
  std::size_t largo = 0;
  for (std::size_t i = 0; i < json.size();) {
    if (static_cast<unsigned char>(json[i]) < 0x80) {
      ++largo;
      ++i;
      continue;
    }
    char32_t cp = 0;
    i += comun::utf8_siguiente(json, i, cp);
    largo += cp != comun::kUtf8Invalido && cp > 0xFFFF ? 12 : 6;
  }
  return largo;
}

void anadir_ascii(std::string& s, std::string_view json) {
  std::size_t i = 0;
  while (i < json.size()) {
    std::size_t fin = i;
    while (fin < json.size() && static_cast<unsigned char>(json[fin]) < 0x80) ++fin;
    s.append(json.data() + i, fin - i);
    if (fin == json.size()) break;
    char32_t cp = 0;
    i = fin + comun::utf8_siguiente(json, fin, cp);
    if (cp == comun::kUtf8Invalido) cp = 0xFFFD;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      escape_u(s, 0xD800 + (cp >> 10));
      escape_u(s, 0xDC00 + (cp & 0x3FF));
    } else {
      escape_u(s, cp);
    }
  }
}

constexpr std::string_view kPrefijoOk = "{\"ok\":true,\"value\":";

}  // namespace

comun::Resultado<MensajePagina> puente_mensaje_leer(std::string_view json_texto, std::string_view uri_vista,
                                                    std::string_view clave_vista, std::string_view origen) {
  const comun::Fallo invalido{"mensaje inválido del puente"};
  json v = json::parse(json_texto.begin(), json_texto.end(), nullptr, false);
  if (v.is_discarded() || !v.is_object()) return invalido;
  auto cmd = v.find("cmd");
  if (cmd == v.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) return invalido;
  MensajePagina m;
  m.cmd = cmd->get<std::string>();
  auto args = v.find("args");
  m.args = (args == v.end() || args->is_null()) ? json::object() : *args;
  std::string prefijo = std::string(origen) + "/";
  bool uri_propia = uri_vista.substr(0, prefijo.size()) == prefijo || uri_vista == origen;
  auto clave = v.find("clave");
  bool clave_ok = !clave_vista.empty() && clave != v.end() && clave->is_string() &&
                  clave->get_ref<const std::string&>() == clave_vista;
  m.origen_propio = uri_propia && clave_ok;
  return m;
}

std::string puente_sobre_ok(const json& valor) {
  std::string s = "{\"ok\":true,\"value\":";
  s += valor.dump(-1, ' ', true, json::error_handler_t::replace);
  s += '}';
  return s;
}

std::string puente_sobre_ok_texto(std::string_view valor_json) {
  std::string s;
  s.reserve(kPrefijoOk.size() + largo_ascii(valor_json) + 1);
  s += kPrefijoOk;
  anadir_ascii(s, valor_json);
  s += '}';
  return s;
}

SobreTexto puente_sobre_partir(std::string prefijo, std::string texto, std::string sufijo, std::size_t parte) {
  SobreTexto s{std::move(prefijo), std::move(texto), std::move(sufijo), {0}};
  const std::string& t = s.texto;
  if (parte == 0 || t.size() <= parte || t.find('\0') != std::string::npos) return s;
  for (std::size_t corte = parte; corte < t.size(); corte = s.cortes.back() + parte) {
    while (corte < t.size() && static_cast<unsigned char>(t[corte]) >= 0x80) ++corte;
    if (corte >= t.size()) break;
    s.cortes.push_back(corte);
  }
  return s;
}

SobreTexto puente_sobre_ok_partir(std::string valor_json, std::size_t parte) {
  return puente_sobre_partir(std::string(kPrefijoOk), std::move(valor_json), "}", parte);
}

std::string puente_parte(const SobreTexto& sobre, std::size_t i, std::string_view cabecera) {
  const bool primera = i == 0, ultima = i + 1 >= sobre.cortes.size();
  const std::size_t desde = sobre.cortes.at(i), hasta = ultima ? sobre.texto.size() : sobre.cortes[i + 1];
  const std::string_view trozo = std::string_view(sobre.texto).substr(desde, hasta - desde);
  std::string s;
  s.reserve(cabecera.size() + (primera ? sobre.prefijo.size() : 0) + largo_ascii(trozo) +
            (ultima ? sobre.sufijo.size() : 0));
  s += cabecera;
  if (primera) s += sobre.prefijo;
  anadir_ascii(s, trozo);
  if (ultima) s += sobre.sufijo;
  return s;
}

std::string puente_cabecera_partes(std::uint64_t id, std::size_t partes) {
  return std::string(kCabeceraPartes) + std::to_string(id) + ":" + std::to_string(partes) + "\n";
}

bool puente_sobre_como_rechazo(std::string_view sobre) {
  return sobre.size() >= kSobreGrande && sobre.find('\0') == std::string_view::npos;
}

std::string puente_sobre_error(std::string_view texto) {
  return "{\"ok\":false,\"error\":" + json(std::string(texto)).dump(-1, ' ', true, json::error_handler_t::replace) + "}";
}

std::string texto_comando_no_encontrado(std::string_view comando) {
  return "Command " + std::string(comando) + " not found";
}

std::string texto_no_permitido(std::string_view comando) {
  return "Command " + std::string(comando) + " not allowed by ACL";
}

std::string texto_args_invalidos(std::string_view clave, std::string_view comando,
                                 std::string_view interno) {
  return "invalid args `" + std::string(clave) + "` for command `" + std::string(comando) +
         "`: " + std::string(interno);
}

std::string texto_falta_clave(std::string_view comando, std::string_view clave) {
  return "command " + std::string(comando) + " missing required key " + std::string(clave);
}

comun::Resultado<std::uint32_t> canal_id_leer(const json& valor, std::string_view clave, std::string_view comando) {
  if (!valor.is_string()) {
    return comun::Fallo{
        texto_args_invalidos(clave, comando, comun::json_tipo_invalido(comun::json_describir(valor), "a string"))};
  }
  const std::string& s = valor.get_ref<const std::string&>();
  constexpr std::string_view prefijo = "__CHANNEL__:";
  auto invalido = [&] {
    return comun::Fallo{"invalid channel value `" + s + "`, expected a string in the `" + std::string(prefijo) +
                        "ID` format"};
  };
  if (s.rfind(prefijo, 0) != 0) return invalido();
  std::string_view num = std::string_view(s).substr(prefijo.size());
  std::uint32_t id = 0;
  auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), id);
  if (num.empty() || ec != std::errc() || p != num.data() + num.size()) return invalido();
  return id;
}

std::string script_canal(std::uint32_t id, std::uint64_t indice, const json& mensaje) {
  return "window.__rkCanal&&window.__rkCanal(" + std::to_string(id) + "," + std::to_string(indice) +
         "," + mensaje.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
}

std::string script_canal_fin(std::uint32_t id, std::uint64_t indice) {
  return "window.__rkCanalFin&&window.__rkCanalFin(" + std::to_string(id) + "," + std::to_string(indice) + ")";
}

std::string script_evento(std::string_view evento, const json& datos) {
  return "window.__rkEvento&&window.__rkEvento(" + json(std::string(evento)).dump() + "," +
         datos.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
}

}  // namespace rk::shell
