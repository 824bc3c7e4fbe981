#include "comun/nmcli_linea.h"

namespace rk::comun {

std::vector<std::string> nmcli_campos_separar(std::string_view linea) {
  std::vector<std::string> campos(1);
  for (std::size_t i = 0; i < linea.size(); ++i) {
    const char c = linea[i];
    if (c == '\\') {
      // Taken one escape at a time, so "\\" before a separator is a backslash and then
      // the separator, never an escaped colon.
      campos.back().push_back(i + 1 < linea.size() ? linea[++i] : '\\');
    } else if (c == ':') {
      campos.emplace_back();
    } else {
      campos.back().push_back(c);
    }
  }
  return campos;
}

}  // namespace rk::comun
