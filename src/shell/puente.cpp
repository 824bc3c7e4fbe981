/*
 * Turns the page's JSON calls into native structures, and native results, failures, channel
 * messages and events into text the page can read. Answers are written in ASCII. A long one is
 * first cut: the cutting step fixes the start of each part and, when one array dominates, the
 * route to it. The header and each part are then built from that record alone, so parts can be
 * asked for in any order as long as it stays unchanged. The scanning helpers share one way of
 * skipping strings, so brackets and commas inside quotes don't count as structure.
 */
#include "shell/puente.h"

#include <charconv>
#include <optional>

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
  // Must count exactly what anadir_ascii writes, since the callers reserve their buffers with it.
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
    // Plain stretches are copied in one append, and only the character that ends one is decoded.
    std::size_t fin = i;
    while (fin < json.size() && static_cast<unsigned char>(json[fin]) < 0x80) ++fin;
    s.append(json.data() + i, fin - i);
    if (fin == json.size()) break;
    char32_t cp = 0;
    i = fin + comun::utf8_siguiente(json, fin, cp);
    if (cp == comun::kUtf8Invalido) cp = 0xFFFD;
    if (cp > 0xFFFF) {
      // Surrogate pair: U+1F3B5 leaves 0xF3B5, whose upper bits 0x3C give D83C and whose lower ten
      // bits 0x3B5 give DFB5.
      cp -= 0x10000;
      escape_u(s, 0xD800 + (cp >> 10));
      escape_u(s, 0xDC00 + (cp & 0x3FF));
    } else {
      escape_u(s, cp);
    }
  }
}

constexpr std::string_view kPrefijoOk = "{\"ok\":true,\"value\":";

// Where the string whose opening quote is at `i` closes, or npos.
std::size_t cierre_cadena(std::string_view t, std::size_t i) {
  for (++i; i < t.size(); ++i) {
    while (i < t.size() && t[i] != '"' && t[i] != '\\') ++i;
    if (i >= t.size()) break;
    if (t[i] == '"') return i;
    ++i;  // the escaped character
  }
  return std::string_view::npos;
}

// The innermost array whose brackets enclose at least half of the text (such arrays nest
// one in the other): its opening and closing positions. None when there is none or the text
// is not well nested.
struct Arreglo {
  std::size_t abre = 0, cierra = 0;
};
std::optional<Arreglo> arreglo_para_partir(std::string_view t) {
  std::vector<std::size_t> pila;  // open brackets and braces
  std::optional<Arreglo> elegido;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"') {
      i = cierre_cadena(t, i);
      if (i == std::string_view::npos) return std::nullopt;
    } else if (c == '[' || c == '{') {
      pila.push_back(i);
    } else if (c == ']' || c == '}') {
      // A closing bracket has to match the latest one still open, or the whole text is given up.
      if (pila.empty() || t[pila.back()] != (c == ']' ? '[' : '{')) return std::nullopt;
      const std::size_t largo = i - pila.back();
      // In {"a":[1,2,3,4]}, 15 bytes long, the array runs from 5 to 13: 8 * 2 >= 15, so it is
      // chosen. Inner arrays close before outer ones, so an enclosing array that also qualifies is
      // longer and doesn't replace it.
      if (c == ']' && largo * 2 >= t.size() && (!elegido || largo < elegido->cierra - elegido->abre))
        elegido = Arreglo{pila.back(), i};
      pila.pop_back();
    }
  }
  if (!pila.empty()) return std::nullopt;
  return elegido;
}

// The keys (as written) and indices from the top of `t` down to the bracket at `abre`,
// as JSON array members; none when it is the top itself.
std::optional<std::string> ruta_hasta(std::string_view t, std::size_t abre) {
  // One level still open on the way down: the position reached in an array, or the latest key in
  // an object.
  struct Marco {
    bool arreglo;
    std::size_t indice = 0;
    std::string_view clave;
    bool espera_clave = true;
  };
  std::vector<Marco> pila;
  // Relies on arreglo_para_partir having accepted the text: strings close and brackets match, so
  // neither the jump past a string nor the pop needs a check.
  for (std::size_t i = 0; i < abre; ++i) {
    const char c = t[i];
    if (c == '"') {
      const std::size_t fin = cierre_cadena(t, i);
      // Only the first string after the brace or a comma is a key; a string value finds
      // espera_clave already false and leaves the key alone.
      if (!pila.empty() && !pila.back().arreglo && pila.back().espera_clave) {
        // Kept with its quotes and escapes, so it can go into the route as a JSON member without
        // being written again.
        pila.back().clave = t.substr(i, fin + 1 - i);
        pila.back().espera_clave = false;
      }
      i = fin;
    } else if (c == '[' || c == '{') {
      pila.push_back(Marco{c == '['});
    } else if (c == ']' || c == '}') {
      pila.pop_back();
    } else if (c == ',' && !pila.empty()) {
      // Counted in objects too, but read only for arrays. For {"a":[0,{"b":[ the route to the last
      // bracket is "a",1,"b".
      ++pila.back().indice;
      pila.back().espera_clave = true;
    }
  }
  if (pila.empty()) return std::nullopt;
  std::string ruta;
  for (const Marco& m : pila) {
    if (!ruta.empty()) ruta += ',';
    if (m.arreglo) {
      ruta += std::to_string(m.indice);
    } else {
      ruta += m.clave;
    }
  }
  return ruta;
}

// Runs of the elements of the array at [abre, cierra] of about `parte` bytes each: where
// each starts, right after the bracket or a comma between two elements.
std::vector<std::size_t> tandas_de_elementos(std::string_view t, Arreglo a, std::size_t parte) {
  std::vector<std::size_t> inicios{a.abre + 1};
  std::size_t hondo = 0;
  for (std::size_t i = a.abre + 1; i < a.cierra; ++i) {
    const char c = t[i];
    if (c == '"') {
      i = cierre_cadena(t, i);
    } else if (c == '[' || c == '{') {
      ++hondo;
    } else if (c == ']' || c == '}') {
      // Only commas at depth zero separate elements of this array; those inside a nested value
      // would cut it in half.
      --hondo;
    } else if (c == ',' && hondo == 0 && i + 1 - inicios.back() >= parte) {
      // A run closes at the first comma that brings it to the size, so it can exceed it by part of
      // an element. With parte 4, [1,2,3,4] gives starts 1 and 5: the runs "1,2" and "3,4".
      inicios.push_back(i + 1);
    }
  }
  return inicios;
}

// Parts that follow the elements of an array that holds most of the text, when they make
// more than one run.
bool partir_por_elementos(SobreTexto& s, std::size_t parte, std::string_view ruta_texto) {
  // Nothing in s changes until every check has passed, so on false the caller can still cut the
  // same text into plain pieces.
  const std::string_view t = s.texto;
  const auto a = arreglo_para_partir(t);
  if (!a) return false;
  std::vector<std::size_t> inicios = tandas_de_elementos(t, *a, parte);
  if (inicios.size() < 2) return false;
  std::string ruta(ruta_texto);
  if (a->abre > 0) {
    const auto abajo = ruta_hasta(t, a->abre);
    if (!abajo) return false;
    ruta += (ruta.empty() ? "" : ",") + *abajo;
  }
  if (ruta.empty()) return false;  // the envelope itself is never an array
  s.ruta = "[";
  anadir_ascii(s.ruta, ruta);
  s.ruta += ']';
  s.cierre = a->cierra;
  s.cortes = {0};
  // The leading 0 stands for the envelope, which makes run i start at cortes[i] and the part count
  // one more than the runs.
  s.cortes.insert(s.cortes.end(), inicios.begin(), inicios.end());
  return true;
}

}  // namespace

// A call from a sender that isn't ours still succeeds here, with origen_propio false; the caller
// has to look at that flag before acting on it.
comun::Resultado<MensajePagina> puente_mensaje_leer(std::string_view json_texto, std::string_view uri_vista,
                                                    std::string_view clave_vista, std::string_view origen) {
  const comun::Fallo invalido{"mensaje inválido del puente"};
  // With exceptions off, a syntax error comes back as a discarded value, not a throw.
  json v = json::parse(json_texto.begin(), json_texto.end(), nullptr, false);
  if (v.is_discarded() || !v.is_object()) return invalido;
  auto cmd = v.find("cmd");
  if (cmd == v.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) return invalido;
  MensajePagina m;
  m.cmd = cmd->get<std::string>();
  auto args = v.find("args");
  // Missing or null arguments become an empty object; any other type passes through unchanged.
  m.args = (args == v.end() || args->is_null()) ? json::object() : *args;
  std::string prefijo = std::string(origen) + "/";
  bool uri_propia = uri_vista.substr(0, prefijo.size()) == prefijo || uri_vista == origen;
  auto clave = v.find("clave");
  // A view without a key matches no message, not even one that carries an empty key.
  bool clave_ok = !clave_vista.empty() && clave != v.end() && clave->is_string() &&
                  clave->get_ref<const std::string&>() == clave_vista;
  m.origen_propio = uri_propia && clave_ok;
  return m;
}

std::string puente_sobre_ok(const json& valor) {
  std::string s = "{\"ok\":true,\"value\":";
  // Invalid UTF-8 inside a string becomes the replacement character, where the default handler
  // would throw.
  s += valor.dump(-1, ' ', true, json::error_handler_t::replace);
  s += '}';
  return s;
}

// The text is pasted in without being parsed, so it must already be one complete JSON value.
std::string puente_sobre_ok_texto(std::string_view valor_json) {
  std::string s;
  s.reserve(kPrefijoOk.size() + largo_ascii(valor_json) + 1);
  s += kPrefijoOk;
  anadir_ascii(s, valor_json);
  s += '}';
  return s;
}

SobreTexto puente_sobre_partir(std::string prefijo, std::string texto, std::string sufijo, std::size_t parte,
                               std::string_view ruta_texto) {
  SobreTexto s{std::move(prefijo), std::move(texto), std::move(sufijo), {0}, {}, 0};
  const std::string& t = s.texto;
  // A size of zero has to stop here too, since the loop below would never advance.
  if (parte == 0 || t.size() <= parte || t.find('\0') != std::string::npos) return s;
  if (partir_por_elementos(s, parte, ruta_texto)) return s;
  // Each cut is measured from the previous real one. With parte 4, "abcñdefgh" has the second byte
  // of ñ at 4, so the cuts fall at 5 and 9.
  for (std::size_t corte = parte; corte < t.size(); corte = s.cortes.back() + parte) {
    while (corte < t.size() && static_cast<unsigned char>(t[corte]) >= 0x80) ++corte;
    // Only non-ASCII bytes were left, so they stay in the last part.
    if (corte >= t.size()) break;
    s.cortes.push_back(corte);
  }
  return s;
}

SobreTexto puente_sobre_ok_partir(std::string valor_json, std::size_t parte) {
  // The route names the member that kPrefijoOk opens, so the two have to change together.
  return puente_sobre_partir(std::string(kPrefijoOk), std::move(valor_json), "}", parte, "\"value\"");
}

std::string puente_parte(const SobreTexto& sobre, std::size_t i, std::string_view cabecera) {
  const std::string_view t = sobre.texto;
  std::string s;
  if (!sobre.ruta.empty()) {
    // The envelope with the array empty, or a run of its elements as an array.
    const std::string_view antes = i == 0 ? t.substr(0, sobre.cortes.at(1)) : std::string_view{};
    // The text before stops just after the opening bracket and this starts at the closing one, so
    // joining them leaves [] in place of the elements.
    const std::string_view despues = i == 0 ? t.substr(sobre.cierre) : std::string_view{};
    // One less than the next start drops the comma between two runs, which would otherwise trail
    // inside this part's array; the last run stops at the closing bracket.
    const std::size_t fin = i + 1 < sobre.cortes.size() ? sobre.cortes[i + 1] - 1 : sobre.cierre;
    const std::string_view tanda = i == 0 ? std::string_view{} : t.substr(sobre.cortes.at(i), fin - sobre.cortes[i]);
    s.reserve(cabecera.size() + sobre.prefijo.size() + largo_ascii(antes) + largo_ascii(despues) +
              sobre.sufijo.size() + largo_ascii(tanda) + 2);
    s += cabecera;
    if (i == 0) {
      s += sobre.prefijo;
      anadir_ascii(s, antes);
      anadir_ascii(s, despues);
      s += sobre.sufijo;
    } else {
      s += '[';
      anadir_ascii(s, tanda);
      s += ']';
    }
    return s;
  }
  const bool primera = i == 0, ultima = i + 1 >= sobre.cortes.size();
  // An index past the last part throws out_of_range here.
  const std::size_t desde = sobre.cortes.at(i), hasta = ultima ? t.size() : sobre.cortes[i + 1];
  const std::string_view trozo = t.substr(desde, hasta - desde);
  s.reserve(cabecera.size() + (primera ? sobre.prefijo.size() : 0) + largo_ascii(trozo) +
            (ultima ? sobre.sufijo.size() : 0));
  s += cabecera;
  if (primera) s += sobre.prefijo;
  anadir_ascii(s, trozo);
  if (ultima) s += sobre.sufijo;
  return s;
}

// Three parts of answer 7 may give rk:partes:7:3:["value","a"] and a line break. The route goes
// last, as its keys may hold colons themselves.
std::string puente_cabecera_partes(std::uint64_t id, const SobreTexto& sobre) {
  std::string s = std::string(kCabeceraPartes) + std::to_string(id) + ":" + std::to_string(sobre.cortes.size());
  if (!sobre.ruta.empty()) s += ":" + sobre.ruta;
  return s + "\n";
}

bool puente_sobre_como_rechazo(std::string_view sobre) {
  return sobre.find('\0') == std::string_view::npos;
}

std::string puente_sobre_error(std::string_view texto, bool sin_veredicto, std::string_view codigo) {
  const auto escrito = [](std::string_view t) {
    // Dumping the text as a JSON string adds the quotes and escapes, so any wording fits in the
    // envelope.
    return json(std::string(t)).dump(-1, ' ', true, json::error_handler_t::replace);
  };
  return "{\"ok\":false,\"error\":" + escrito(texto) + (sin_veredicto ? ",\"sinVeredicto\":true" : "") +
         (codigo.empty() ? "" : ",\"codigo\":" + escrito(codigo)) + "}";
}

std::string puente_sobre_rechazo(const json& rechazo) {
  if (rechazo.is_object()) {
    // The view points into the rejection itself, so it holds only while that object lives. A
    // missing field, or one that isn't text, reads as empty.
    const auto texto_de = [&](const char* clave) -> std::string_view {
      auto t = rechazo.find(clave);
      return t != rechazo.end() && t->is_string() ? std::string_view(t->get_ref<const std::string&>()) : "";
    };
    return puente_sobre_error(texto_de("error"), rechazo.value("sinVeredicto", false), texto_de("codigo"));
  }
  // Anything that is neither an object nor a string gives an error with empty text.
  return puente_sobre_error(rechazo.is_string() ? std::string_view(rechazo.get_ref<const std::string&>()) : "");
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
  // The number must fill the rest of the text: "7x" stops early, 4294967296 doesn't fit in 32
  // bits, and a sign or a space isn't accepted.
  if (num.empty() || ec != std::errc() || p != num.data() + num.size()) return invalido();
  return id;
}

std::string script_canal(std::uint32_t id, std::uint64_t indice, const json& mensaje) {
  // The guard makes the script do nothing on a page that hasn't defined the receiver. Characters
  // beyond ASCII go as they are here, unlike in the envelopes.
  return "window.__rkCanal&&window.__rkCanal(" + std::to_string(id) + "," + std::to_string(indice) +
         "," + mensaje.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
}

std::string script_canal_fin(std::uint32_t id, std::uint64_t indice) {
  return "window.__rkCanalFin&&window.__rkCanalFin(" + std::to_string(id) + "," + std::to_string(indice) + ")";
}

std::string script_evento(std::string_view evento, const json& datos) {
  // The name has to be valid UTF-8, because this dump throws on anything else, while bad bytes in
  // the data are replaced.
  return "window.__rkEvento&&window.__rkEvento(" + json(std::string(evento)).dump() + "," +
         datos.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
}

}  // namespace rk::shell
