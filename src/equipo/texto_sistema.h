#pragma once
// Lines and blank-separated words of the system's text files (/proc, /sys, /etc).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace rk::equipo {

// Calls `f` with each line, the line feed left out; a last line without one counts too.
template <class F>
void lineas_recorrer(std::string_view texto, F&& f) {
  while (!texto.empty()) {
    const auto fin = texto.find('\n');
    f(texto.substr(0, fin));
    if (fin == std::string_view::npos) break;
    texto.remove_prefix(fin + 1);
  }
}

constexpr bool blanco_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The words between runs of ASCII white space.
inline std::vector<std::string_view> palabras_separar(std::string_view texto) {
  std::vector<std::string_view> palabras;
  std::size_t i = 0;
  while (i < texto.size()) {
    while (i < texto.size() && blanco_ascii(texto[i])) ++i;
    const std::size_t inicio = i;
    while (i < texto.size() && !blanco_ascii(texto[i])) ++i;
    if (i > inicio) palabras.push_back(texto.substr(inicio, i - inicio));
  }
  return palabras;
}

// A path field of the mounts files, which write a blank, tab, line feed or backslash in it
// as \ooo.
inline std::string octal_deshacer(std::string_view campo) {
  std::string r;
  for (std::size_t i = 0; i < campo.size(); ++i) {
    if (campo[i] == '\\' && i + 3 < campo.size() &&
        std::all_of(campo.begin() + i + 1, campo.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
      r.push_back(static_cast<char>(((campo[i + 1] - '0') << 6) | ((campo[i + 2] - '0') << 3) | (campo[i + 3] - '0')));
      i += 3;
    } else {
      r.push_back(campo[i]);
    }
  }
  return r;
}

}  // namespace rk::equipo
