/*
 * Appends JSON to one string as the caller walks its data. abiertos_ holds one flag per open
 * container, and antes_de_valor, run before a key, a value or an opening bracket, turns that flag
 * into the comma and line break due there. Calls must nest properly, with a key before each
 * member's value and a matching close for each opening, since nothing here checks it. valor sends
 * a parsed tree through the same methods, so both routes give the same layout.
 */
#include "comun/json_escritor.h"

#include <charconv>

#include "comun/json_numero.h"

namespace rk::comun {

void json_texto_agregar(std::string& salida, std::string_view texto) {
  static constexpr char hex[] = "0123456789abcdef";
  salida.push_back('"');
  std::size_t tramo = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flushes the run that ends just before this byte; the run after it starts past the byte,
    // which is written escaped instead.
    salida.append(texto.data() + tramo, i - tramo);
    tramo = i + 1;
    switch (c) {
      case '"': salida.append("\\\""); break;
      case '\\': salida.append("\\\\"); break;
      case '\b': salida.append("\\b"); break;
      case '\t': salida.append("\\t"); break;
      case '\n': salida.append("\\n"); break;
      case '\f': salida.append("\\f"); break;
      case '\r': salida.append("\\r"); break;
      default:
        salida.append("\\u00");
        salida.push_back(hex[c >> 4]);
        salida.push_back(hex[c & 0xF]);
    }
  }
  salida.append(texto.data() + tramo, texto.size() - tramo);
  salida.push_back('"');
}

void EscritorJson::salto() {
  salida_.push_back('\n');
  salida_.append(abiertos_.size() * 2, ' ');
}

void EscritorJson::antes_de_valor() {
  // The key has already written this member's comma and line break, so its value follows on the
  // same line.
  if (tras_clave_) {
    tras_clave_ = false;
    return;
  }
  if (abiertos_.empty()) return;
  if (abiertos_.back()) salida_.push_back(',');
  abiertos_.back() = 1;
  if (bonita_) salto();
}

void EscritorJson::objeto_abrir() {
  antes_de_valor();
  salida_.push_back('{');
  abiertos_.push_back(0);
}

void EscritorJson::arreglo_abrir() {
  antes_de_valor();
  salida_.push_back('[');
  abiertos_.push_back(0);
}

void EscritorJson::objeto_cerrar() {
  const bool con_elementos = abiertos_.back();
  // Popped before the line break, so that the closing bracket is indented one level less than the
  // elements; an empty container gets no break and stays "{}".
  abiertos_.pop_back();
  if (bonita_ && con_elementos) salto();
  salida_.push_back('}');
}

void EscritorJson::arreglo_cerrar() {
  const bool con_elementos = abiertos_.back();
  abiertos_.pop_back();
  if (bonita_ && con_elementos) salto();
  salida_.push_back(']');
}

void EscritorJson::clave(std::string_view nombre) {
  antes_de_valor();
  json_texto_agregar(salida_, nombre);
  salida_.append(bonita_ ? ": " : ":");
  tras_clave_ = true;
}

void EscritorJson::nulo() {
  antes_de_valor();
  salida_.append("null");
}

void EscritorJson::booleano(bool valor) {
  antes_de_valor();
  salida_.append(valor ? "true" : "false");
}

void EscritorJson::texto(std::string_view valor) {
  antes_de_valor();
  json_texto_agregar(salida_, valor);
}

void EscritorJson::entero(std::uint64_t valor) {
  antes_de_valor();
  // The longest values take 20 characters, sign included, so to_chars has room for any of them.
  char bufer[24];
  auto r = std::to_chars(bufer, bufer + sizeof bufer, valor);
  salida_.append(bufer, r.ptr);
}

void EscritorJson::entero(std::int64_t valor) {
  antes_de_valor();
  char bufer[24];
  auto r = std::to_chars(bufer, bufer + sizeof bufer, valor);
  salida_.append(bufer, r.ptr);
}

void EscritorJson::flotante(double valor) {
  antes_de_valor();
  json_flotante_agregar(salida_, valor);
}

void EscritorJson::valor(const json& v) {
  switch (v.type()) {
    case json::value_t::object:
      objeto_abrir();
      for (const auto& [k, miembro] : v.items()) {
        clave(k);
        valor(miembro);
      }
      objeto_cerrar();
      return;
    case json::value_t::array:
      arreglo_abrir();
      for (const auto& elemento : v) valor(elemento);
      arreglo_cerrar();
      return;
    case json::value_t::string: texto(v.get_ref<const std::string&>()); return;
    case json::value_t::boolean: booleano(v.get<bool>()); return;
    case json::value_t::number_integer: entero(v.get<std::int64_t>()); return;
    case json::value_t::number_unsigned: entero(v.get<std::uint64_t>()); return;
    case json::value_t::number_float: flotante(v.get<double>()); return;
    // Binary and discarded values have no JSON form and are written as null.
    case json::value_t::null:
    case json::value_t::discarded:
    case json::value_t::binary: nulo(); return;
  }
}

}  // namespace rk::comun
