#include "comun/error_sistema.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace rk::comun {
namespace {

// The operator reads why a file could not be saved in Spanish: no system call's failure reaches
// a screen in the system's English, whatever its number; the log keeps that text.
TEST(MotivoArchivo, NuncaEnLasPalabrasDelSistema) {
  for (int n = 1; n < 134; ++n) {
    const Fallo f = fallo_sistema(n);
    const std::string motivo = motivo_archivo(f);
    SCOPED_TRACE(f.texto + " -> " + motivo);
    EXPECT_FALSE(motivo.empty());
    EXPECT_EQ(motivo.find("os error"), std::string::npos);
    if (const char* propio = strerrordesc_np(n)) {
      EXPECT_EQ(motivo.find(propio), std::string::npos);
    }
  }
  EXPECT_EQ(motivo_archivo(fallo_sistema(ENOSPC)), "el disco está lleno");
  EXPECT_EQ(motivo_archivo(fallo_sistema(EROFS)), "el disco es de sólo lectura");
  EXPECT_EQ(motivo_archivo(fallo_sistema(EACCES)), "no hay permiso para escribir en esa carpeta");
  // A failure that is no system call's keeps its own text.
  EXPECT_EQ(motivo_archivo(Fallo{"la lista no cabe"}), "la lista no cabe");
}

}  // namespace
}  // namespace rk::comun
