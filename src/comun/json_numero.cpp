/*
 * Turns doubles into JSON number text and number tokens back into doubles. Both writers get their
 * digits from digitos_de and share llano for plain notation, but json_flotante_agregar changes to
 * an exponent for very large or small magnitudes and writes non-finite values as null. Each writer
 * deals with zero and non-finite values first, because digitos_de parses the text of a finite
 * number. No state is kept between calls.
 */
#include "comun/json_numero.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace rk::comun {

namespace {

// Shortest round-trip digits and decimal exponent: valor = d.ddd × 10^exponente.
struct Digitos {
  bool negativo = false;
  std::string cifras;
  int exponente = 0;
};

// Called without a precision, to_chars picks the shortest digits that round-trip; its text is then
// split. For -1500.0 it is "-1.5e+03", which gives negativo, cifras "15" and exponente 3.
Digitos digitos_de(double valor) {
  char bufer[64];
  auto r = std::to_chars(bufer, bufer + sizeof bufer, valor, std::chars_format::scientific);
  Digitos d;
  const char* p = bufer;
  if (*p == '-') {
    d.negativo = true;
    ++p;
  }
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') d.cifras.push_back(*p);
  if (p < r.ptr) {
    ++p;  // 'e'
    int signo = 1;
    // from_chars does not accept a leading '+', so the sign is taken off by hand.
    if (*p == '+' || *p == '-') {
      signo = *p == '-' ? -1 : 1;
      ++p;
    }
    int e = 0;
    std::from_chars(p, r.ptr, e);
    d.exponente = signo * e;
  }
  return d;
}

void llano(std::string& s, const Digitos& d) {
  if (d.negativo) s.push_back('-');
  const int k = static_cast<int>(d.cifras.size());
  if (d.exponente >= 0) {
    const int enteras = d.exponente + 1;
    // Digits "15" with exponente 3 need four integer places, so two zeros and ".0" follow: 1500.0.
    // With exponente 0 the point falls inside the digits: 1.5.
    if (k <= enteras) {
      s.append(d.cifras);
      s.append(static_cast<std::size_t>(enteras - k), '0');
      s.append(".0");
    } else {
      s.append(d.cifras, 0, static_cast<std::size_t>(enteras));
      s.push_back('.');
      s.append(d.cifras, static_cast<std::size_t>(enteras), std::string::npos);
    }
  } else {
    s.append("0.");
    // Digits "15" with exponente -3 get two zeros after the point: 0.0015.
    s.append(static_cast<std::size_t>(-d.exponente - 1), '0');
    s.append(d.cifras);
  }
}

}  // namespace

void json_flotante_agregar(std::string& salida, double valor) {
  if (!std::isfinite(valor)) {
    salida.append("null");
    return;
  }
  if (valor == 0.0) {
    salida.append(std::signbit(valor) ? "-0.0" : "0.0");
    return;
  }
  const Digitos d = digitos_de(valor);
  if (d.exponente >= -5 && d.exponente < 16) {
    llano(salida, d);
    return;
  }
  if (d.negativo) salida.push_back('-');
  salida.push_back(d.cifras[0]);
  if (d.cifras.size() > 1) {
    salida.push_back('.');
    salida.append(d.cifras, 1, std::string::npos);
  }
  salida.push_back('e');
  salida.push_back(d.exponente < 0 ? '-' : '+');
  salida.append(std::to_string(std::abs(d.exponente)));
}

std::string json_flotante_llano(double valor) {
  if (std::isnan(valor)) return "NaN";
  if (std::isinf(valor)) return valor < 0 ? "-inf" : "inf";
  if (valor == 0.0) return std::signbit(valor) ? "-0.0" : "0.0";
  std::string s;
  llano(s, digitos_de(valor));
  return s;
}

std::optional<double> json_flotante_analizar(std::string_view token) {
  double valor = 0.0;
  const char* inicio = token.data();
  const char* fin = inicio + token.size();
  auto r = std::from_chars(inicio, fin, valor);
  if (r.ec == std::errc()) return valor;
  if (r.ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of range: decide between underflow (zero) and overflow from the
  // decimal order of magnitude of the token.
  const bool negativo = !token.empty() && token[0] == '-';
  std::size_t i = negativo ? 1 : 0;
  long orden = 0;  // position of the first significant digit relative to the point
  bool visto = false;
  long enteras = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    if (token[i] != '0') visto = true;
    if (visto) ++enteras;
  }
  if (visto) {
    orden = enteras;
  } else if (i < token.size() && token[i] == '.') {
    ++i;
    long ceros = 0;
    for (; i < token.size() && token[i] == '0'; ++i) ++ceros;
    orden = -ceros;
  }
  while (i < token.size() && token[i] != 'e' && token[i] != 'E') ++i;
  long exponente = 0;
  if (i < token.size()) {
    ++i;
    bool exp_negativo = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) exp_negativo = token[i++] == '-';
    for (; i < token.size(); ++i) {
      // Growth stops at nine digits, so a huge exponent cannot overflow even a 32-bit long, yet
      // its sign still decides the outcome.
      if (exponente < 100000000) exponente = exponente * 10 + (token[i] - '0');
    }
    if (exp_negativo) exponente = -exponente;
  }
  // "1e400" gives 1 + 400, an overflow, and is refused; "-0.001e-400" gives -2 - 400, an
  // underflow, and becomes -0.0.
  if (orden + exponente > 0) return std::nullopt;
  return negativo ? -0.0 : 0.0;
}

}  // namespace rk::comun
