/*
 * Prints one line on standard error, then ends the process by abort.
 */
#include "comun/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace rk::comun {

void fatal(const std::string& texto) {
  std::fprintf(stderr, "%s\n", texto.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace rk::comun
