/*
 * Parses version texts and ranks the results. Parsing peels the text from its right end: build
 * metadata, then pre-release, and what remains must be exactly three numbers. Comparing takes the
 * same fields from the left and stops at the first difference. Identifiers stay as text, so their
 * digits may run past 64 bits and still compare by value.
 */
#include "actualizaciones/orden_version.h"

#include <algorithm>

namespace rk::actualizaciones {
namespace {

bool digitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identificador(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric identifier of the version core or the pre-release: "0" or no leading zero.
bool sin_ceros_delante(std::string_view s) { return s.size() == 1 || s[0] != '0'; }

std::optional<std::uint64_t> numero(std::string_view s) {
  if (!digitos(s) || !sin_ceros_delante(s)) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so v never wraps. With v = 1844674407370955161, a next digit of 5
    // just fits and 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Empty pieces are kept, so "1..2" gives "1", "" and "2", and the callers' tests refuse the empty
// one. The views point into the caller's text.
std::vector<std::string_view> partir(std::string_view s) {
  std::vector<std::string_view> partes;
  for (;;) {
    const auto p = s.find('.');
    partes.push_back(s.substr(0, p));
    if (p == std::string_view::npos) return partes;
    s.remove_prefix(p + 1);
  }
}

// Two digit strings by value, whatever their length.
std::strong_ordering por_valor(std::string_view a, std::string_view b) {
  // A text of zeros finds no other digit, and min then strips it whole. Without leading zeros the
  // longer text is the larger value: "10" is above "9".
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a <=> b;
}

std::strong_ordering identificadores(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool na = digitos(a[i]), nb = digitos(b[i]);
    std::strong_ordering o = std::strong_ordering::equal;
    if (na && nb) {
      o = por_valor(a[i], b[i]);
      if (o == 0) o = a[i] <=> b[i];  // build metadata: "01" and "1" differ by their text
    } else if (na != nb) {
      o = na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      o = a[i] <=> b[i];
    }
    if (o != 0) return o;
  }
  // All shared positions are equal, so the longer list wins: "alpha" is below "alpha.1".
  return a.size() <=> b.size();
}

}  // namespace

std::optional<VersionSemantica> version_semantica_analizar(std::string_view texto) {
  VersionSemantica v;
  std::string_view nucleo = texto;
  // '+' is cut first because metadata may hold hyphens: "1.0.0+a-b" has no pre-release.
  const auto mas = nucleo.find('+');
  if (mas != std::string_view::npos) {
    for (auto p : partir(nucleo.substr(mas + 1))) {
      if (!identificador(p)) return std::nullopt;
      v.compilacion.emplace_back(p);
    }
    nucleo = nucleo.substr(0, mas);
  }
  const auto menos = nucleo.find('-');
  if (menos != std::string_view::npos) {
    for (auto p : partir(nucleo.substr(menos + 1))) {
      // "1.0.0-01" is refused, while "1.0.0-0a" and "1.0.0+01" pass.
      if (!identificador(p) || (digitos(p) && !sin_ceros_delante(p))) return std::nullopt;
      v.previa.emplace_back(p);
    }
    nucleo = nucleo.substr(0, menos);
  }
  const auto partes = partir(nucleo);
  if (partes.size() != 3) return std::nullopt;
  auto a = numero(partes[0]), b = numero(partes[1]), c = numero(partes[2]);
  if (!a || !b || !c) return std::nullopt;
  v.mayor = *a;
  v.menor = *b;
  v.parche = *c;
  return v;
}

std::strong_ordering version_comparar(const VersionSemantica& a, const VersionSemantica& b) {
  if (auto o = a.mayor <=> b.mayor; o != 0) return o;
  if (auto o = a.menor <=> b.menor; o != 0) return o;
  if (auto o = a.parche <=> b.parche; o != 0) return o;
  // A pre-release ranks below its release: "1.0.0-rc.1" is under "1.0.0". Metadata below works the
  // other way, so "1.0.0+1" is above "1.0.0".
  if (a.previa.empty() != b.previa.empty()) return a.previa.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto o = identificadores(a.previa, b.previa); o != 0) return o;
  if (a.compilacion.empty() != b.compilacion.empty())
    return a.compilacion.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  return identificadores(a.compilacion, b.compilacion);
}

}  // namespace rk::actualizaciones
