#pragma once
#include <string>

#include "comun/resultado.h"

namespace rk::comun {

// "{description} (os error {n})", the one wording for a failed system call,
// e.g. "No such file or directory (os error 2)".
std::string error_sistema(int numero);

// The same text as a failure that keeps its number.
Fallo fallo_sistema(int numero);

}  // namespace rk::comun
