/*
 * Reads JSON in one forward pass over the text, either value by value into the caller's own
 * variables or whole into a json tree. mirar skips white space and shows the next byte, which
 * picks the reader; a value of the wrong kind goes to tipo_invalido for its message. A container
 * is opened, then its "siguiente" method is called until hay is false, with exactly one value read
 * or skipped after each true. Failures return false up the chain and the first message is kept, so
 * a caller stops at the first false and takes the text from error().
 */
#include "comun/json_lector.h"

#include "comun/ascii.h"
#include "comun/json_numero.h"
#include "comun/resultado.h"
#include "comun/utf8.h"

namespace rk::comun {

namespace {

inline bool es_espacio(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool es_digito(int c) { return c >= '0' && c <= '9'; }

// Length of the well-formed UTF-8 sequence at i (lead byte >= 0x80), or 0.
std::size_t secuencia_utf8(std::string_view texto, std::size_t i) {
  // A refused sequence is told by cp, not by the length that came back.
  char32_t cp;
  const std::size_t largo = utf8_siguiente(texto, i, cp);
  return cp == kUtf8Invalido ? 0 : largo;
}

}  // namespace

// ---- texts of refusals ----

std::string json_describir_flotante(double valor) {
  return "floating point `" + json_flotante_llano(valor) + "`";
}

std::string json_describir_texto(std::string_view texto) {
  std::string s = "string \"";
  for (unsigned char c : texto) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static constexpr char hex[] = "0123456789abcdef";
          s += "\\u{";
          if (c >= 0x10) s.push_back(hex[c >> 4]);
          s.push_back(hex[c & 0xF]);
          s += "}";
        } else {
          s.push_back(static_cast<char>(c));
        }
    }
  }
  s += "\"";
  return s;
}

// Both integer kinds read the same in a message; a float is worded apart, so a refused 5.0 is not
// taken for the integer 5.
std::string NumeroJson::describir() const {
  switch (tipo) {
    case Tipo::sin_signo: return "integer `" + std::to_string(sin_signo) + "`";
    case Tipo::con_signo: return "integer `" + std::to_string(con_signo) + "`";
    case Tipo::flotante: break;
  }
  return json_describir_flotante(flotante);
}

// For a value of the wrong kind; json_valor_invalido is for the right kind out of range. Where u64
// is expected, 1.5 is an invalid type and -5 an invalid value.
std::string json_tipo_invalido(std::string_view inesperado, std::string_view esperado) {
  std::string s = "invalid type: ";
  s.append(inesperado).append(", expected ").append(esperado);
  return s;
}

std::string json_valor_invalido(std::string_view inesperado, std::string_view esperado) {
  std::string s = "invalid value: ";
  s.append(inesperado).append(", expected ").append(esperado);
  return s;
}

std::string json_largo_invalido(std::size_t largo, std::string_view esperado) {
  std::string s = "invalid length ";
  s.append(std::to_string(largo)).append(", expected ").append(esperado);
  return s;
}

// ---- the reader ----

int LectorJson::mirar() {
  // Returns the next byte that is not white space without consuming it, or -1 at the end. Lines
  // are counted only here, which is enough: a raw line break inside a string is refused, and no
  // other token can contain one.
  const std::size_t n = texto_.size();
  while (pos_ < n) {
    const unsigned char c = static_cast<unsigned char>(texto_[pos_]);
    if (!es_espacio(c)) return c;
    ++pos_;
    if (c == '\n') {
      ++linea_;
      inicio_linea_ = pos_;
    }
  }
  return -1;
}

bool LectorJson::fallar_en(std::string_view mensaje, std::size_t columna) {
  // Only the first failure is recorded, as later ones would describe its consequences. Returning
  // false lets callers fail in one return statement.
  if (error_.empty()) {
    error_.assign(mensaje);
    error_ += " at line " + std::to_string(linea_) + " column " + std::to_string(columna);
  }
  return false;
}

bool LectorJson::fallar(std::string_view mensaje) { return fallar_en(mensaje, columna()); }

bool LectorJson::fallar_aqui(std::string_view mensaje) {
  // Counts the byte under the cursor, which is the offending one and not consumed yet. At the end
  // of the text there is no such byte, so the column is the same as fallar's.
  return fallar_en(mensaje, columna() + (pos_ < texto_.size() ? 1 : 0));
}

bool LectorJson::fallar_fin_o(std::string_view mensaje_fin, std::string_view mensaje) {
  // Tells a text that was cut short from one with a wrong byte. Callers have just run mirar, so a
  // cursor at the end means that nothing but white space was left.
  return pos_ >= texto_.size() ? fallar(mensaje_fin) : fallar_aqui(mensaje);
}

bool LectorJson::leer_literal(std::string_view literal) {
  // Cursor on the literal's first byte.
  for (std::size_t i = 0; i < literal.size(); ++i) {
    // What follows the literal is not looked at: in "nullx" the null is read, and the x is refused
    // by whichever step comes next.
    if (pos_ >= texto_.size()) return fallar("EOF while parsing a value");
    if (texto_[pos_] != literal[i]) return fallar_aqui("expected ident");
    ++pos_;
  }
  return true;
}

// Always returns false. A scalar is read to its end first, so a malformed one is reported as
// malformed and not as the wrong type, and the column falls after it. A container is refused at
// its opening bracket, without reading what it holds.
bool LectorJson::tipo_invalido(std::string_view esperado) {
  const int c = mirar();
  switch (c) {
    case -1: return fallar("EOF while parsing a value");
    case 'n':
      if (!leer_literal("null")) return false;
      return fallar(json_tipo_invalido("unit value", esperado));
    case 't':
      if (!leer_literal("true")) return false;
      return fallar(json_tipo_invalido("boolean `true`", esperado));
    case 'f':
      if (!leer_literal("false")) return false;
      return fallar(json_tipo_invalido("boolean `false`", esperado));
    case '"': {
      std::string_view s;
      if (!leer_texto_crudo(s)) return false;
      return fallar(json_tipo_invalido(json_describir_texto(s), esperado));
    }
    case '[': return fallar_aqui(json_tipo_invalido("sequence", esperado));
    case '{': return fallar_aqui(json_tipo_invalido("map", esperado));
    default:
      if (c == '-' || es_digito(c)) {
        NumeroJson numero;
        if (!leer_numero_crudo(numero)) return false;
        return fallar(json_tipo_invalido(numero.describir(), esperado));
      }
      return fallar_aqui("expected value");
  }
}

bool LectorJson::leer_nulo(std::string_view esperado) {
  if (mirar() != 'n') return tipo_invalido(esperado);
  return leer_literal("null");
}

bool LectorJson::leer_bool(bool& destino, std::string_view esperado) {
  const int c = mirar();
  if (c == 't') {
    // Set before the literal is checked to its end, so destino means something only when the call
    // returns true.
    destino = true;
    return leer_literal("true");
  }
  if (c == 'f') {
    destino = false;
    return leer_literal("false");
  }
  return tipo_invalido(esperado);
}

bool LectorJson::leer_texto(std::string& destino, std::string_view esperado) {
  if (mirar() != '"') return tipo_invalido(esperado);
  std::string_view s;
  if (!leer_texto_crudo(s)) return false;
  // Copied, because the view may point into bufer_, which the next string with an escape
  // overwrites.
  destino.assign(s);
  return true;
}

// The cursor must be on the opening quote. The view given back points into the input when the
// string has no escapes, otherwise into bufer_, where it lasts only until the next escaped string
// is read; a caller that needs it longer copies it.
bool LectorJson::leer_texto_crudo(std::string_view& salida) {
  ++pos_;  // opening quote
  const auto* datos = reinterpret_cast<const unsigned char*>(texto_.data());
  const std::size_t n = texto_.size();
  const std::size_t inicio = pos_;
  // Fast path: no escapes, the text is a slice of the input.
  while (pos_ < n) {
    const unsigned char c = datos[pos_];
    if (c == '"') {
      salida = texto_.substr(inicio, pos_ - inicio);
      ++pos_;
      return true;
    }
    // A backslash means the text differs from its source bytes, so the rest is built in the buffer
    // by the second loop.
    if (c == '\\') break;
    if (c < 0x20) return fallar_aqui("control character (\\u0000-\\u001F) found while parsing a string");
    if (c < 0x80) {
      ++pos_;
      continue;
    }
    const std::size_t largo = secuencia_utf8(texto_, pos_);
    if (largo == 0) return fallar_aqui("invalid unicode code point");
    pos_ += largo;
  }
  if (pos_ >= n) return fallar("EOF while parsing a string");

  // Keeps what the first loop has already checked; the cursor stays on the backslash, where the
  // second loop goes on.
  bufer_.assign(texto_.substr(inicio, pos_ - inicio));
  while (pos_ < n) {
    const unsigned char c = datos[pos_];
    if (c == '"') {
      ++pos_;
      salida = bufer_;
      return true;
    }
    if (c < 0x20) return fallar_aqui("control character (\\u0000-\\u001F) found while parsing a string");
    if (c >= 0x80) {
      const std::size_t largo = secuencia_utf8(texto_, pos_);
      if (largo == 0) return fallar_aqui("invalid unicode code point");
      bufer_.append(texto_.substr(pos_, largo));
      pos_ += largo;
      continue;
    }
    if (c != '\\') {
      bufer_.push_back(static_cast<char>(c));
      ++pos_;
      continue;
    }
    ++pos_;
    if (pos_ >= n) return fallar("EOF while parsing a string");
    const char e = texto_[pos_++];
    switch (e) {
      case '"': bufer_.push_back('"'); break;
      case '\\': bufer_.push_back('\\'); break;
      case '/': bufer_.push_back('/'); break;
      case 'b': bufer_.push_back('\b'); break;
      case 'f': bufer_.push_back('\f'); break;
      case 'n': bufer_.push_back('\n'); break;
      case 'r': bufer_.push_back('\r'); break;
      case 't': bufer_.push_back('\t'); break;
      case 'u': {
        // Reads exactly four hex digits into cp, leaving the cursor after them, or on the digit
        // that is refused.
        auto leer4 = [&](std::uint32_t& cp) {
          cp = 0;
          for (int i = 0; i < 4; ++i) {
            if (pos_ >= n) return fallar("EOF while parsing a string");
            const int h = ascii_valor_hex(static_cast<char>(datos[pos_]));
            if (h < 0) return fallar_aqui("invalid escape");
            cp = (cp << 4) | static_cast<std::uint32_t>(h);
            ++pos_;
          }
          return true;
        };
        std::uint32_t cp;
        if (!leer4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fallar("lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 1 >= n || texto_[pos_] != '\\' || texto_[pos_ + 1] != 'u') {
            if (pos_ >= n) return fallar("EOF while parsing a string");
            return fallar("unexpected end of hex escape");
          }
          pos_ += 2;
          std::uint32_t bajo;
          if (!leer4(bajo)) return false;
          if (bajo < 0xDC00 || bajo > 0xDFFF) return fallar("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (bajo - 0xDC00);
        }
        utf8_anadir(bufer_, cp);
        break;
      }
      default:
        return fallar("invalid escape");
    }
  }
  return fallar("EOF while parsing a string");
}

// The cursor must be on '-' or a digit. Integers are summed up on the way; anything with a
// fraction or an exponent, or too large for the integer kinds, is parsed again from its text as a
// double. destino is written only on success.
bool LectorJson::leer_numero_crudo(NumeroJson& destino) {
  const std::size_t inicio = pos_;
  const std::size_t n = texto_.size();
  auto actual = [&]() -> int { return pos_ < n ? static_cast<unsigned char>(texto_[pos_]) : -1; };
  const bool negativo = actual() == '-';
  if (negativo) ++pos_;
  if (actual() == -1) return fallar("EOF while parsing a value");
  if (!es_digito(actual())) return fallar_aqui("invalid number");

  std::uint64_t magnitud = 0;
  bool desborde = false;
  if (actual() == '0') {
    ++pos_;
    // A leading zero stands alone: 0 and 0.5 pass, 01 does not.
    if (es_digito(actual())) return fallar_aqui("invalid number");
  } else {
    while (es_digito(actual())) {
      const unsigned d = static_cast<unsigned>(actual() - '0');
      // Tests before multiplying, so the sum never wraps: after 1844674407370955161 a 5 still fits
      // and a 6 does not. The remaining digits are consumed all the same, since the whole token is
      // needed for the double.
      if (magnitud > (UINT64_MAX - d) / 10) desborde = true;
      else magnitud = magnitud * 10 + d;
      ++pos_;
    }
  }
  bool flotante = false;
  if (actual() == '.') {
    flotante = true;
    ++pos_;
    if (actual() == -1) return fallar("EOF while parsing a value");
    if (!es_digito(actual())) return fallar_aqui("invalid number");
    while (es_digito(actual())) ++pos_;
  }
  if (actual() == 'e' || actual() == 'E') {
    // An exponent makes a float even of a whole number, so 1e3 is not accepted where an integer is
    // asked for.
    flotante = true;
    ++pos_;
    if (actual() == '+' || actual() == '-') ++pos_;
    if (actual() == -1) return fallar("EOF while parsing a value");
    if (!es_digito(actual())) return fallar_aqui("invalid number");
    while (es_digito(actual())) ++pos_;
  }

  if (!flotante && !desborde) {
    if (!negativo) {
      destino.tipo = NumeroJson::Tipo::sin_signo;
      destino.sin_signo = magnitud;
      return true;
    }
    // The limit is 2^63, one more than the largest positive int64, because the lowest int64 has
    // that magnitude. The subtraction wraps in unsigned arithmetic and the cast gives the negative
    // value: 5 becomes -5.
    if (magnitud != 0 && magnitud <= (std::uint64_t{1} << 63)) {
      destino.tipo = NumeroJson::Tipo::con_signo;
      destino.con_signo = static_cast<std::int64_t>(0 - magnitud);
      return true;
    }
    // -0 and integers below i64 fall through to a double (-0.0 keeps its sign).
  }
  const std::string_view token = texto_.substr(inicio, pos_ - inicio);
  auto valor = json_flotante_analizar(token);
  if (!valor) return fallar("number out of range");
  destino.tipo = NumeroJson::Tipo::flotante;
  destino.flotante = *valor;
  return true;
}

bool LectorJson::leer_numero(NumeroJson& destino, std::string_view esperado) {
  const int c = mirar();
  if (c != '-' && !es_digito(c)) return tipo_invalido(esperado);
  return leer_numero_crudo(destino);
}

// The cursor must be on the bracket, which is consumed before the limit is tested so that the
// refusal's column includes it. The entry pushed records whether this is an object and, later,
// whether it has had an element.
bool LectorJson::abrir_contenedor(bool objeto) {
  ++pos_;
  if (abiertos_.size() >= static_cast<std::size_t>(kJsonProfundidadMaxima))
    return fallar("recursion limit exceeded");
  abiertos_.push_back(objeto ? kObjeto : 0);
  return true;
}

bool LectorJson::objeto_abrir() { return abrir_contenedor(true); }
bool LectorJson::arreglo_abrir() { return abrir_contenedor(false); }

// Moves to the next member: hay true leaves the cursor after the colon, where the caller must read
// or skip the value before calling again; hay false means the object was closed and its entry
// popped. Needs an object open on top of abiertos_. clave follows the lifetime of
// leer_texto_crudo's view, so copy it before reading a value that may hold strings.
bool LectorJson::objeto_siguiente(bool& hay, std::string_view& clave) {
  int c = mirar();
  // A comma is accepted only after a first member, so "{," is refused below for want of a key.
  if (abiertos_.back() & kConElementos) {
    if (c == ',') {
      ++pos_;
      c = mirar();
      if (c == '}') return fallar_aqui("trailing comma");
      if (c != '"') return fallar_fin_o("EOF while parsing an object", "key must be a string");
    } else if (c != '}') {
      return fallar_fin_o("EOF while parsing an object", "expected `,` or `}`");
    }
  }
  if (c == '}') {
    ++pos_;
    abiertos_.pop_back();
    hay = false;
    return true;
  }
  if (c != '"') return fallar_fin_o("EOF while parsing an object", "key must be a string");
  if (!leer_texto_crudo(clave)) return false;
  if (mirar() != ':') return fallar_fin_o("EOF while parsing an object", "expected `:`");
  ++pos_;
  // Marked once the key and colon are read, so the next call demands a comma or the closing brace.
  abiertos_.back() |= kConElementos;
  hay = true;
  return true;
}

// The array's counterpart of objeto_siguiente. With hay true the cursor is on the element's first
// byte, which is not checked here: "[,1]" passes this step and fails when the element is read.
bool LectorJson::arreglo_siguiente(bool& hay) {
  int c = mirar();
  if (abiertos_.back() & kConElementos) {
    if (c == ',') {
      ++pos_;
      c = mirar();
      if (c == ']') return fallar_aqui("trailing comma");
    } else if (c != ']') {
      return fallar_fin_o("EOF while parsing a list", "expected `,` or `]`");
    }
  }
  if (c == ']') {
    ++pos_;
    abiertos_.pop_back();
    hay = false;
    return true;
  }
  if (c == -1) return fallar("EOF while parsing a list");
  abiertos_.back() |= kConElementos;
  hay = true;
  return true;
}

// Skips one value of any kind, checking it as strictly as if it were kept. With {"a":[]} the brace
// and the bracket are each pushed, then the inner loop pops both in turn, and the call ends when
// the depth is back at base.
bool LectorJson::saltar() {
  // Iterative, so that skipped depth costs no native stack; the limit still holds.
  const std::size_t base = abiertos_.size();
  for (;;) {
    const int c = mirar();
    switch (c) {
      case '{':
        if (!abrir_contenedor(true)) return false;
        break;
      case '[':
        if (!abrir_contenedor(false)) return false;
        break;
      case '"': {
        std::string_view s;
        if (!leer_texto_crudo(s)) return false;
        break;
      }
      case 'n': if (!leer_literal("null")) return false; break;
      case 't': if (!leer_literal("true")) return false; break;
      case 'f': if (!leer_literal("false")) return false; break;
      case -1: return fallar("EOF while parsing a value");
      default: {
        if (c != '-' && !es_digito(c)) return fallar_aqui("expected value");
        NumeroJson numero;
        if (!leer_numero_crudo(numero)) return false;
      }
    }
    // Move to the next element of the innermost open container, closing the
    // ones that end here.
    while (abiertos_.size() > base) {
      bool hay = false;
      if (abiertos_.back() & kObjeto) {
        std::string_view clave;
        if (!objeto_siguiente(hay, clave)) return false;
      } else if (!arreglo_siguiente(hay)) {
        return false;
      }
      // There is another element, so go back and read its value; otherwise a container has just
      // closed and its parent is asked next.
      if (hay) break;
    }
    if (abiertos_.size() == base) return true;
  }
}

// Builds a tree by calling itself for each member and element; the depth limit in abrir_contenedor
// also bounds this recursion. On failure destino may be left half built.
bool LectorJson::leer_valor(json& destino) {
  const int c = mirar();
  switch (c) {
    case '{': {
      if (!abrir_contenedor(true)) return false;
      destino = json::object();
      for (;;) {
        bool hay = false;
        std::string_view clave;
        if (!objeto_siguiente(hay, clave)) return false;
        if (!hay) return true;
        // The key is copied before the value is read, as reading it may overwrite the buffer
        // behind the view. A repeated key finds the earlier member and starts it again from null,
        // so the last one wins.
        json& miembro = destino[std::string(clave)];
        miembro = json();
        if (!leer_valor(miembro)) return false;
      }
    }
    case '[': {
      if (!abrir_contenedor(false)) return false;
      destino = json::array();
      for (;;) {
        bool hay = false;
        if (!arreglo_siguiente(hay)) return false;
        if (!hay) return true;
        // The element is added first and filled in place, so no finished subtree has to be copied
        // into the array.
        destino.push_back(json());
        if (!leer_valor(destino.back())) return false;
      }
    }
    case '"': {
      std::string_view s;
      if (!leer_texto_crudo(s)) return false;
      destino = std::string(s);
      return true;
    }
    case 'n': destino = nullptr; return leer_literal("null");
    case 't': destino = true; return leer_literal("true");
    case 'f': destino = false; return leer_literal("false");
    case -1: return fallar("EOF while parsing a value");
    default: {
      if (c != '-' && !es_digito(c)) return fallar_aqui("expected value");
      NumeroJson numero;
      if (!leer_numero_crudo(numero)) return false;
      // The number's kind carries over to the tree: 5 is stored unsigned, -5 signed and 5.0 as a
      // float.
      switch (numero.tipo) {
        case NumeroJson::Tipo::sin_signo: destino = numero.sin_signo; break;
        case NumeroJson::Tipo::con_signo: destino = numero.con_signo; break;
        case NumeroJson::Tipo::flotante: destino = numero.flotante; break;
      }
      return true;
    }
  }
}

// To be called after the outermost value: only white space may remain, so "1 2" is refused at the
// 2.
bool LectorJson::terminar() {
  if (mirar() != -1) return fallar_aqui("trailing characters");
  return true;
}

bool json_numero_leer(LectorJson& lector, std::uint64_t& destino) {
  NumeroJson numero;
  if (!lector.leer_numero(numero, "u64")) return false;
  switch (numero.tipo) {
    case NumeroJson::Tipo::sin_signo: destino = numero.sin_signo; return true;
    // Only negative integers come as con_signo, so this is the right kind of number outside the
    // range. Fractions, exponents, -0 and integers above the u64 range arrive as floats and are
    // refused below as the wrong type.
    case NumeroJson::Tipo::con_signo: return lector.fallar(json_valor_invalido(numero.describir(), "u64"));
    case NumeroJson::Tipo::flotante: break;
  }
  return lector.fallar(json_tipo_invalido(numero.describir(), "u64"));
}

Resultado<json> json_analizar(std::string_view texto) {
  LectorJson lector(texto);
  json valor;
  // terminar runs only after a value was read whole, so the error is that of the first step that
  // failed.
  if (!lector.leer_valor(valor) || !lector.terminar()) return Fallo{lector.error()};
  return valor;
}

}  // namespace rk::comun
