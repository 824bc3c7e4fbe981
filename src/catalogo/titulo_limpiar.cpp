/*
 * Cleans a file name into a title by a fixed series of passes, each relying on the one before.
 * "Song_(KARAOKE)" becomes "Song (KARAOKE)", then "Song ()", and ends as "Song".
 */
#include "catalogo/titulo_limpiar.h"

#include <array>

#include "comun/ascii.h"
#include "comun/utf8.h"

namespace rk::catalogo {

namespace {

using comun::ascii_minuscula;

// patron must not be empty: i would never advance and the loop would not end.
std::string reemplazar(std::string_view texto, std::string_view patron, std::string_view por) {
  std::string r;
  r.reserve(texto.size());
  std::size_t i = 0;
  for (;;) {
    std::size_t k = texto.find(patron, i);
    if (k == std::string_view::npos) break;
    r.append(texto.substr(i, k - i));
    r.append(por);
    i = k + patron.size();
  }
  r.append(texto.substr(i));
  return r;
}

bool es_marca(char c) { return c == ',' || c == '-' || c == '.' || c == '|'; }

}  // namespace

std::string titulo_limpiar(std::string_view texto) {
  std::string t(texto);
  for (char& c : t) {
    if (c == '_') c = ' ';
  }

  static constexpr std::string_view kPalabra = "karaoke";
  std::string sin;
  sin.reserve(t.size());
  // Matches inside longer words too: "Karaokes" leaves "s".
  for (std::size_t i = 0; i < t.size();) {
    bool coincide = i + kPalabra.size() <= t.size();
    for (std::size_t k = 0; coincide && k < kPalabra.size(); ++k) {
      coincide = ascii_minuscula(t[i + k]) == kPalabra[k];
    }
    if (coincide) {
      i += kPalabra.size();
    } else {
      sin.push_back(t[i++]);
    }
  }
  t = std::move(sin);

  // Runs after the word is removed, since that is what empties most brackets. Each match leaves a
  // space, so "A()B" gives "A B" instead of joining its neighbours.
  static constexpr std::array<std::string_view, 9> kVacios = {
      "()", "( )", "(  )", "[]", "[ ]", "[  ]", "{}", "{ }", "| |"};
  for (std::string_view patron : kVacios) t = reemplazar(t, patron, " ");

  while (t.find("  ") != std::string::npos) t = reemplazar(t, "  ", " ");

  std::string_view r = comun::recortar_unicode(t);
  while (!r.empty() && es_marca(r.front())) r.remove_prefix(1);
  while (!r.empty() && es_marca(r.back())) r.remove_suffix(1);
  // Removing marks can uncover white space: "- Song -" is " Song " here.
  return std::string(comun::recortar_unicode(r));
}

}  // namespace rk::catalogo
