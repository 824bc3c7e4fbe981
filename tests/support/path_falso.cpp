/*
 * Swaps the process-wide PATH on construction and restores the saved value, or its absence, on
 * destruction, so nested objects must go in reverse order.
 */
#include "support/path_falso.h"

#include <cstdlib>

namespace rk::pruebas {

PathFalso::PathFalso(const std::filesystem::path& carpeta, const std::string& resto) {
  if (const char* p = std::getenv("PATH")) {
    antes_ = p;
    habia_ = true;
  }
  std::string nuevo = carpeta.string() + (resto.empty() ? "" : ":" + resto);
  setenv("PATH", nuevo.c_str(), 1);
}

PathFalso::~PathFalso() {
  if (habia_) {
    setenv("PATH", antes_.c_str(), 1);
  } else {
    unsetenv("PATH");
  }
}

}  // namespace rk::pruebas
