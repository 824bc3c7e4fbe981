#pragma once
#include <cerrno>
#include <string>

#include "comun/resultado.h"

namespace rk::comun {

// "{description} (os error {n})", the one wording for a failed system call,
// e.g. "No such file or directory (os error 2)": in the log, and in every error text that
// passes on the system's own words.
std::string error_sistema(int numero);

// The same text as a failure that keeps its number.
Fallo fallo_sistema(int numero);

// A file that may not be read for lack of permission (another user's, or closed to this one):
// it is not damaged, and nothing of it may be moved aside or written over.
inline bool sin_permiso(int numero) { return numero == EACCES || numero == EPERM; }

// Why a file could not be saved, as the operator reads it on a screen: in Spanish and in a
// bar's words (no permission, a read-only disk, a full disk, a folder in its place, a folder
// missing...), e.g. "el disco está lleno". The system's own text stays in the log. A failure
// without a number (0) keeps its text.
std::string motivo_archivo(const Fallo& fallo);

}  // namespace rk::comun
