/*
 * Turns a URL string into normalised parts plus their joined form. url_whatwg_analizar filters the
 * text into Analizador::entrada and calls correr, a state machine that walks the bytes from left
 * to right and steps back where the next state must read a byte again. Text collects in the shared
 * buffer until a delimiter decides what it was. Hosts go to host_analizar, which picks the IPv6,
 * opaque, domain or IPv4 route; other parts are escaped by codificar with a predicate for each
 * part. resultado then joins the fields and moves them out, so it must follow a successful correr.
 */
#include "comun/url_whatwg.h"

#include <unicode/uidna.h>

#include <array>
#include <memory>
#include <vector>

#include "comun/ascii.h"
#include "comun/utf8.h"

namespace rk::comun {
namespace {

// Negative, so that it differs from the byte values 0 to 255 and the character tests answer false
// for it.
constexpr int kFin = -1;

bool alfa(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digito(int c) { return c >= '0' && c <= '9'; }
int valor_hexa(int c) { return c < 0 || c > 0x7F ? -1 : ascii_valor_hex(static_cast<char>(c)); }
bool hexa(int c) { return valor_hexa(c) >= 0; }

// ---- percent-encode sets ----
bool en_c0(unsigned char b) { return b < 0x20 || b > 0x7E; }
// '%' is in none of these sets, so escapes already in the text pass through instead of becoming
// "%25". The sets are layered: a byte added to en_consulta is also escaped in paths and
// credentials.
bool en_fragmento(unsigned char b) { return en_c0(b) || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`'; }
bool en_consulta(unsigned char b) { return en_c0(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>'; }
bool en_consulta_especial(unsigned char b) { return en_consulta(b) || b == '\''; }
bool en_ruta(unsigned char b) { return en_consulta(b) || b == '?' || b == '`' || b == '{' || b == '}'; }
bool en_usuario(unsigned char b) {
  return en_ruta(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') || b == '|';
}

// Works on single bytes, so "ñ" (C3 B1) is written "%C3%B1".
void codificar(std::string& salida, unsigned char b, bool (*conjunto)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (!conjunto(b)) {
    salida.push_back(static_cast<char>(b));
    return;
  }
  salida.push_back('%');
  salida.push_back(kHex[b >> 4]);
  salida.push_back(kHex[b & 0xF]);
}

std::string codificado(std::string_view s, bool (*conjunto)(unsigned char)) {
  std::string r;
  for (unsigned char b : s) codificar(r, b, conjunto);
  return r;
}

// A '%' without two hex digits after it is copied as it stands. Decoding runs once: "%2541" gives
// "%41", not "A".
std::string decodificado(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexa(s[i + 1]) && hexa(s[i + 2])) {
      r.push_back(static_cast<char>(valor_hexa(s[i + 1]) * 16 + valor_hexa(s[i + 2])));
      i += 2;
    } else {
      r.push_back(s[i]);
    }
  }
  return r;
}

// Doubles as the list of special schemes: especial asks whether a scheme has a port here, so a new
// entry also changes how that scheme's slashes, host and query are read.
std::optional<std::uint16_t> puerto_predeterminado(std::string_view esquema) {
  if (esquema == "http" || esquema == "ws") return 80;
  if (esquema == "https" || esquema == "wss") return 443;
  if (esquema == "ftp") return 21;
  return std::nullopt;
}

bool especial(std::string_view esquema) { return esquema == "file" || puerto_predeterminado(esquema).has_value(); }

// ---- hosts ----

bool prohibido_host(unsigned char b) {
  switch (b) {
    case 0: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}
// '%' is refused because this test runs on a decoded host; opaque hosts use prohibido_host, which
// lets it through.
bool prohibido_dominio(unsigned char b) { return prohibido_host(b) || b < 0x20 || b == '%' || b == 0x7F; }

// Keeps empty pieces, so even an empty string gives one element and callers may use back() at
// once. The views point into s, which must outlive them.
std::vector<std::string_view> partir(std::string_view s, char sep) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t p = s.find(sep, inicio);
    partes.push_back(s.substr(inicio, p == std::string_view::npos ? std::string_view::npos : p - inicio));
    if (p == std::string_view::npos) return partes;
    inicio = p + 1;
  }
}

// An IPv4 number: decimal, "0x" hexadecimal or "0" octal. Saturates far above any valid value.
std::optional<std::uint64_t> numero_ipv4(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // A bare "0x" leaves no digits and counts as 0.
    s.remove_prefix(2);
    base = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    base = 8;
  }
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (base == 16 && hexa(c)) d = valor_hexa(c);
    else if (digito(c) && c - '0' < base) d = c - '0';
    else return std::nullopt;
    // Past 2^40 the value stops growing, so a long run of digits can't wrap round to a small,
    // valid-looking number; the remaining digits are still checked.
    v = v > (1ULL << 40) ? v : v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return v;
}

bool termina_en_numero(std::string_view s) {
  auto partes = partir(s, '.');
  if (partes.back().empty()) {
    if (partes.size() == 1) return false;
    partes.pop_back();
  }
  const std::string_view ultima = partes.back();
  bool solo_digitos = !ultima.empty();
  for (char c : ultima) solo_digitos = solo_digitos && digito(c);
  return solo_digitos || numero_ipv4(ultima).has_value();
}

std::optional<std::string> ipv4_analizar(std::string_view s) {
  auto partes = partir(s, '.');
  if (partes.back().empty() && partes.size() > 1) partes.pop_back();
  if (partes.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numeros;
  for (auto p : partes) {
    auto n = numero_ipv4(p);
    if (!n) return std::nullopt;
    numeros.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numeros.size(); ++i)
    if (numeros[i] > 255) return std::nullopt;
  if (numeros.back() >= (1ULL << (8 * (5 - numeros.size())))) return std::nullopt;
  std::uint64_t ip = numeros.back();
  for (std::size_t i = 0; i + 1 < numeros.size(); ++i) ip += numeros[i] << (8 * (3 - i));
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) +
         "." + std::to_string(ip & 255);
}

// Takes the text between the brackets. pieza is the index of the next piece to fill; comprimir is
// the index just after the "::", or -1 while none was seen.
std::optional<std::string> ipv6_analizar(std::string_view s) {
  std::array<std::uint16_t, 8> dir{};
  int pieza = 0;
  int comprimir = -1;
  std::size_t i = 0;
  auto c = [&](std::size_t k = 0) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : kFin; };
  if (c() == ':') {
    if (c(1) != ':') return std::nullopt;
    i += 2;
    // The "::" stands for at least one zero piece, hence the increment. In "::1" the 1 lands in
    // dir[1] and is moved to the end later.
    comprimir = ++pieza;
  }
  while (c() != kFin) {
    if (pieza == 8) return std::nullopt;
    if (c() == ':') {
      // With a second "::" nobody could tell how the zeros are shared between the two.
      if (comprimir >= 0) return std::nullopt;
      ++i;
      comprimir = ++pieza;
      continue;
    }
    unsigned valor = 0;
    int largo = 0;
    while (largo < 4 && hexa(c())) {
      valor = valor * 16 + static_cast<unsigned>(valor_hexa(c()));
      ++i;
      ++largo;
    }
    if (c() == '.') {
      if (largo == 0) return std::nullopt;
      // The digits just read as hexadecimal were the first decimal part of an embedded IPv4
      // address, so they are read again in base 10. It fills two pieces, so at most six may come
      // before it.
      i -= static_cast<std::size_t>(largo);
      if (pieza > 6) return std::nullopt;
      int vistos = 0;
      while (c() != kFin) {
        int parte = -1;
        if (vistos > 0) {
          if (c() == '.' && vistos < 4) ++i;
          else return std::nullopt;
        }
        if (!digito(c())) return std::nullopt;
        while (digito(c())) {
          const int n = c() - '0';
          if (parte < 0) parte = n;
          else if (parte == 0) return std::nullopt;
          else parte = parte * 10 + n;
          if (parte > 255) return std::nullopt;
          ++i;
        }
        // Two decimal parts make one piece, high byte first: "1.2" gives 1 * 0x100 + 2 = 0x0102.
        dir[static_cast<std::size_t>(pieza)] = static_cast<std::uint16_t>(dir[static_cast<std::size_t>(pieza)] * 0x100 + parte);
        ++vistos;
        if (vistos == 2 || vistos == 4) ++pieza;
      }
      if (vistos != 4) return std::nullopt;
      break;
    }
    if (c() == ':') {
      ++i;
      // A single ':' at the end promises a piece that isn't there, so "1:2:" fails. "1::" passes,
      // as the top of the loop takes its second ':'.
      if (c() == kFin) return std::nullopt;
    } else if (c() != kFin) {
      return std::nullopt;
    }
    dir[static_cast<std::size_t>(pieza++)] = static_cast<std::uint16_t>(valor);
  }
  // Moves the pieces after the "::" to the end, last one first, leaving zeros in the gap. For
  // "1::2:3" pieza is 4 and comprimir 2, so dir[3] goes to dir[7] and dir[2] to dir[6].
  if (comprimir >= 0) {
    int cambios = pieza - comprimir;
    pieza = 7;
    while (pieza != 0 && cambios > 0) {
      std::swap(dir[static_cast<std::size_t>(pieza)], dir[static_cast<std::size_t>(comprimir + cambios - 1)]);
      --pieza;
      --cambios;
    }
  } else if (pieza != 8) {
    return std::nullopt;
  }
  // Written with the first longest run of two or more zero pieces as "::".
  int mejor = -1, mejor_largo = 1;
  for (int k = 0; k < 8;) {
    if (dir[static_cast<std::size_t>(k)] != 0) {
      ++k;
      continue;
    }
    int fin = k;
    while (fin < 8 && dir[static_cast<std::size_t>(fin)] == 0) ++fin;
    // The strict comparison keeps the first of two equal runs: "1:0:0:2:0:0:3:4" is written
    // "1::2:0:0:3:4".
    if (fin - k > mejor_largo) {
      mejor = k;
      mejor_largo = fin - k;
    }
    k = fin;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string r = "[";
  for (int k = 0; k < 8; ++k) {
    if (k == mejor) {
      // After the first piece one ':' is enough, since the piece before has already written its
      // own.
      r += k == 0 ? "::" : ":";
      k += mejor_largo - 1;
      continue;
    }
    const unsigned v = dir[static_cast<std::size_t>(k)];
    bool empezado = false;
    for (int d = 12; d >= 0; d -= 4) {
      const unsigned x = (v >> d) & 0xF;
      if (x != 0 || empezado || d == 0) {
        r.push_back(kHex[x]);
        empezado = true;
      }
    }
    if (k != 7) r.push_back(':');
  }
  return r + "]";
}

// UTS #46 ToASCII with the Standard's flags: no STD3 rules, no hyphen or DNS length checks,
// bidi and joiner checks on, nontransitional.
std::optional<std::string> dominio_a_ascii(const std::string& dominio) {
  bool ascii = true;
  for (unsigned char b : dominio) ascii = ascii && b < 0x80;
  // Plain ASCII names need just lower case, unless a label starts with "xn--": its Punycode has to
  // be checked by ICU.
  if (ascii) {
    bool puny = false;
    for (auto etiqueta : partir(dominio, '.'))
      puny = puny || (etiqueta.size() >= 4 && ascii_igual_sin_mayusculas(etiqueta.substr(0, 4), "xn--"));
    if (!puny) return ascii_minusculas(dominio);
  }
  UErrorCode e = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, void (*)(UIDNA*)> idna(
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &e), uidna_close);
  if (U_FAILURE(e) || !idna) return std::nullopt;
  std::string salida(dominio.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t largo = uidna_nameToASCII_UTF8(idna.get(), dominio.data(), static_cast<int32_t>(dominio.size()),
                                         salida.data(), static_cast<int32_t>(salida.size()), &info, &e);
  // largo now holds the length needed. The error code must be reset before the second call, as ICU
  // functions do nothing when handed a failure.
  if (e == U_BUFFER_OVERFLOW_ERROR) {
    e = U_ZERO_ERROR;
    info = UIDNA_INFO_INITIALIZER;
    salida.assign(static_cast<std::size_t>(largo), '\0');
    largo = uidna_nameToASCII_UTF8(idna.get(), dominio.data(), static_cast<int32_t>(dominio.size()), salida.data(),
                                   largo, &info, &e);
  }
  // ICU reports these length and hyphen errors whatever options it was opened with, so they are
  // masked out here.
  constexpr std::uint32_t kPermitidos = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(e) || (info.errors & ~kPermitidos) != 0) return std::nullopt;
  salida.resize(static_cast<std::size_t>(largo));
  // A name made of ignored characters, such as a lone soft hyphen, maps to nothing, and the
  // empty-label error is masked above.
  if (salida.empty()) return std::nullopt;
  return salida;
}

std::optional<std::string> host_analizar(std::string_view entrada, bool opaco) {
  if (!entrada.empty() && entrada.front() == '[') {
    if (entrada.back() != ']' || entrada.size() < 2) return std::nullopt;
    return ipv6_analizar(entrada.substr(1, entrada.size() - 2));
  }
  if (opaco) {
    for (unsigned char b : entrada)
      if (prohibido_host(b)) return std::nullopt;
    return codificado(entrada, en_c0);
  }
  // Decoding can yield bytes that are not UTF-8, such as "%FF"; the repair gives ICU well-formed
  // text.
  auto ascii = dominio_a_ascii(utf8_reparado(decodificado(entrada)));
  if (!ascii) return std::nullopt;
  for (unsigned char b : *ascii)
    if (prohibido_dominio(b)) return std::nullopt;
  if (termina_en_numero(*ascii)) return ipv4_analizar(*ascii);
  return ascii;
}

// ---- paths ----

bool punto(std::string_view s) { return s == "." || ascii_igual_sin_mayusculas(s, "%2e"); }
bool dos_puntos(std::string_view s) {
  return s == ".." || ascii_igual_sin_mayusculas(s, ".%2e") || ascii_igual_sin_mayusculas(s, "%2e.") ||
         ascii_igual_sin_mayusculas(s, "%2e%2e");
}
bool letra_unidad(std::string_view s) { return s.size() == 2 && alfa(s[0]) && (s[1] == ':' || s[1] == '|'); }

enum class Estado {
  esquema_inicio, esquema, autoridad_barras_especial, autoridad_ignorar_barras, ruta_o_autoridad, autoridad,
  host, puerto, archivo, archivo_barra, archivo_host, ruta_inicio, ruta, ruta_opaca, consulta, fragmento,
};

// An optional without a value means the part is absent, which differs from empty: "x:/a?" has an
// empty consulta, "x:/a" has none. When ruta_opaca is set, ruta stays empty.
struct Analizador {
  std::string entrada;
  // buffer is handed from state to state, so a state that finishes a piece empties it; the drive
  // letter in archivo_host is the exception.
  std::string esquema, usuario, clave, buffer;
  std::optional<std::string> host;
  std::optional<std::uint16_t> puerto;
  std::vector<std::string> ruta;
  std::optional<std::string> ruta_opaca;
  std::optional<std::string> consulta, fragmento;

  bool es_especial() const { return especial(esquema); }

  void acortar() {
    if (esquema == "file" && ruta.size() == 1 && letra_unidad(ruta[0]) && ruta[0][1] == ':') return;
    if (!ruta.empty()) ruta.pop_back();
  }

  // False means the text is refused, and the fields may then be half filled. A state passes its
  // byte on to the next state by lowering p, so that the loop's ++p lands on the same byte again.
  bool correr() {
    Estado estado = Estado::esquema_inicio;
    // corchetes is true inside "[...]", where ':' belongs to the address and does not start the
    // port.
    bool arroba = false, dos_puntos_clave = false, corchetes = false;
    // A '?' or '#' that starts the query or the fragment; false for any other byte.
    auto consulta_o_fragmento = [&](int c) {
      if (c == '?') {
        consulta = "";
        estado = Estado::consulta;
      } else if (c == '#') {
        fragmento = "";
        estado = Estado::fragmento;
      } else {
        return false;
      }
      return true;
    };
    for (std::ptrdiff_t p = 0;; ++p) {
      // Without the unsigned char cast, byte 0xFF could come out as -1 and look like kFin.
      const int c = p < static_cast<std::ptrdiff_t>(entrada.size()) ? static_cast<unsigned char>(entrada[static_cast<std::size_t>(p)]) : kFin;
      const std::string_view resto = c == kFin ? std::string_view() : std::string_view(entrada).substr(static_cast<std::size_t>(p) + 1);
      const bool barra = c == '/' || (es_especial() && c == '\\');
      switch (estado) {
        case Estado::esquema_inicio:
          if (!alfa(c)) return false;  // no scheme and no base URL
          buffer.push_back(static_cast<char>(c | 0x20));
          estado = Estado::esquema;
          break;
        case Estado::esquema:
          if (alfa(c) || digito(c) || c == '+' || c == '-' || c == '.') {
            buffer.push_back(static_cast<char>(alfa(c) ? (c | 0x20) : c));
          } else if (c == ':') {
            esquema = std::move(buffer);
            buffer.clear();
            // file is special too but has its own states, so it must be tested before es_especial.
            if (esquema == "file") {
              estado = Estado::archivo;
            } else if (es_especial()) {
              estado = Estado::autoridad_barras_especial;
            } else if (resto.starts_with('/')) {
              estado = Estado::ruta_o_autoridad;
              ++p;
            } else {
              ruta_opaca = "";
              estado = Estado::ruta_opaca;
            }
          } else {
            return false;
          }
          break;
        case Estado::autoridad_barras_especial:
          estado = Estado::autoridad_ignorar_barras;
          if (c == '/' && resto.starts_with('/')) ++p;
          else --p;
          break;
        case Estado::autoridad_ignorar_barras:
          if (c != '/' && c != '\\') {
            estado = Estado::autoridad;
            --p;
          }
          break;
        case Estado::ruta_o_autoridad:
          if (c == '/') {
            estado = Estado::autoridad;
          } else {
            estado = Estado::ruta;
            --p;
          }
          break;
        case Estado::autoridad:
          if (c == '@') {
            if (arroba) buffer = "%40" + buffer;
            arroba = true;
            for (unsigned char b : buffer) {
              // The first ':' separates user name and password and is not stored; later ones go
              // into the password as "%3A".
              if (b == ':' && !dos_puntos_clave) {
                dos_puntos_clave = true;
                continue;
              }
              codificar(dos_puntos_clave ? clave : usuario, b, en_usuario);
            }
            buffer.clear();
          } else if (c == kFin || barra || c == '?' || c == '#') {
            if (arroba && buffer.empty()) return false;
            // What follows the last '@' is host and port. p goes back to just before its first
            // byte, and ++p then starts the host state there.
            p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
            buffer.clear();
            estado = Estado::host;
          } else {
            buffer.push_back(static_cast<char>(c));
          }
          break;
        case Estado::host:
          if (c == ':' && !corchetes) {
            if (buffer.empty()) return false;
            host = host_analizar(buffer, !es_especial());
            if (!host) return false;
            buffer.clear();
            estado = Estado::puerto;
          } else if (c == kFin || barra || c == '?' || c == '#') {
            --p;
            if (es_especial() && buffer.empty()) return false;
            host = host_analizar(buffer, !es_especial());
            if (!host) return false;
            buffer.clear();
            estado = Estado::ruta_inicio;
          } else {
            if (c == '[') corchetes = true;
            if (c == ']') corchetes = false;
            buffer.push_back(static_cast<char>(c));
          }
          break;
        case Estado::puerto:
          if (digito(c)) {
            buffer.push_back(static_cast<char>(c));
          } else if (c == kFin || barra || c == '?' || c == '#') {
            if (!buffer.empty()) {
              std::uint32_t n = 0;
              for (char d : buffer) {
                n = n * 10 + static_cast<std::uint32_t>(d - '0');
                // Tested at each digit, so n stays below 655360 and can't overflow, however many
                // digits come.
                if (n > 65535) return false;
              }
              if (puerto_predeterminado(esquema) == n) puerto.reset();
              else puerto = static_cast<std::uint16_t>(n);
              buffer.clear();
            }
            estado = Estado::ruta_inicio;
            --p;
          } else {
            return false;
          }
          break;
        case Estado::archivo:
        case Estado::archivo_barra:
          if (estado == Estado::archivo) host = "";
          if (c == '/' || c == '\\') {
            estado = estado == Estado::archivo ? Estado::archivo_barra : Estado::archivo_host;
          } else {
            estado = Estado::ruta;
            --p;
          }
          break;
        case Estado::archivo_host:
          if (c == kFin || c == '/' || c == '\\' || c == '?' || c == '#') {
            --p;
            if (letra_unidad(buffer)) {
              estado = Estado::ruta;  // the drive letter stays in the buffer, as the path's start
            } else if (buffer.empty()) {
              host = "";
              estado = Estado::ruta_inicio;
            } else {
              host = host_analizar(buffer, false);
              if (!host) return false;
              if (*host == "localhost") host = "";
              buffer.clear();
              estado = Estado::ruta_inicio;
            }
          } else {
            buffer.push_back(static_cast<char>(c));
          }
          break;
        case Estado::ruta_inicio:
          if (es_especial()) {
            estado = Estado::ruta;
            if (c != '/' && c != '\\') --p;
          } else if (!consulta_o_fragmento(c) && c != kFin) {
            estado = Estado::ruta;
            if (c != '/') --p;
          }
          break;
        case Estado::ruta:
          if (c == kFin || barra || c == '?' || c == '#') {
            // A dot segment at the end leaves an empty segment for the final slash: "/a/b/.."
            // gives "/a/", while "/a/../b" gives "/b".
            if (dos_puntos(buffer)) {
              acortar();
              if (!barra) ruta.emplace_back();
            } else if (punto(buffer) && !barra) {
              ruta.emplace_back();
            } else if (!punto(buffer)) {
              // "C:" is the form acortar looks for when it protects the drive letter.
              if (esquema == "file" && ruta.empty() && letra_unidad(buffer)) buffer[1] = ':';
              ruta.push_back(buffer);
            }
            buffer.clear();
            consulta_o_fragmento(c);
          } else {
            codificar(buffer, static_cast<unsigned char>(c), en_ruta);
          }
          break;
        case Estado::ruta_opaca:
          if (!consulta_o_fragmento(c) && c != kFin) codificar(*ruta_opaca, static_cast<unsigned char>(c), en_c0);
          break;
        case Estado::consulta:
          if (c == '#' || c == kFin) {
            *consulta += codificado(buffer, es_especial() ? en_consulta_especial : en_consulta);
            buffer.clear();
            consulta_o_fragmento(c);  // only '#' can come here
          } else {
            buffer.push_back(static_cast<char>(c));
          }
          break;
        case Estado::fragmento:
          if (c != kFin) codificar(*fragmento, static_cast<unsigned char>(c), en_fragmento);
          break;
      }
      if (c == kFin && p >= static_cast<std::ptrdiff_t>(entrada.size())) return true;
    }
  }

  // Moves the fields out, so it can be called once; href has to be built before the moves.
  UrlWhatwg resultado() && {
    UrlWhatwg u;
    std::string ruta_escrita;
    if (ruta_opaca) {
      ruta_escrita = *ruta_opaca;
    } else {
      for (const auto& s : ruta) ruta_escrita += "/" + s;
    }
    std::string href = esquema + ":";
    if (host) {
      href += "//";
      if (!usuario.empty() || !clave.empty()) href += usuario + (clave.empty() ? "" : ":" + clave) + "@";
      href += *host;
      if (puerto) href += ":" + std::to_string(*puerto);
    } else if (!ruta_opaca && ruta.size() > 1 && ruta[0].empty()) {
      // Without this mark a path starting with "//" would be read as a host next time. "x:/.//a"
      // has the segments "" and "a": href keeps the "/.", while u.ruta is "//a".
      href += "/.";
    }
    href += ruta_escrita;
    if (consulta) href += "?" + *consulta;
    if (fragmento) href += "#" + *fragmento;
    u.esquema = std::move(esquema);
    u.usuario = std::move(usuario);
    u.clave = std::move(clave);
    u.host = std::move(host);
    u.puerto = puerto;
    u.ruta = std::move(ruta_escrita);
    u.consulta = std::move(consulta);
    u.fragmento = std::move(fragmento);
    u.href = std::move(href);
    return u;
  }
};

}  // namespace

std::optional<UrlWhatwg> url_whatwg_analizar(std::string_view texto) {
  // Comes first because the later steps work on single bytes and would percent-encode ill-formed
  // ones into the result.
  if (!utf8_valido(texto)) return std::nullopt;
  while (!texto.empty() && static_cast<unsigned char>(texto.front()) <= 0x20) texto.remove_prefix(1);
  while (!texto.empty() && static_cast<unsigned char>(texto.back()) <= 0x20) texto.remove_suffix(1);
  Analizador a;
  for (char b : texto)
    if (b != '\t' && b != '\n' && b != '\r') a.entrada.push_back(b);
  if (!a.correr()) return std::nullopt;
  return std::move(a).resultado();
}

}  // namespace rk::comun
