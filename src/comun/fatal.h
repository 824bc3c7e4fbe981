#pragma once
#include <string>

namespace rk::comun {

// Writes the text as one line on standard error and aborts: for a broken invariant or a
// start that cannot go on, never for a failure a caller could handle.
[[noreturn]] void fatal(const std::string& texto);

}  // namespace rk::comun
