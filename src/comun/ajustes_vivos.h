#pragma once
// The running program's settings: the record in use, the file it is saved to and the lock
// that guards both. The application state holds them; the modules that read or save the
// settings (the account-server client) take only this part of it.
#include <filesystem>
#include <mutex>

#include "comun/ajustes.h"

namespace rk::comun {

struct AjustesVivos {
  std::filesystem::path ruta_ajustes;
  std::mutex cerrojo_ajustes;
  Ajustes ajustes;
};

// A copy of the whole record, the lock held only while it is made.
inline Ajustes ajustes_clonar(AjustesVivos& vivos) {
  std::lock_guard<std::mutex> l(vivos.cerrojo_ajustes);
  return vivos.ajustes;
}

}  // namespace rk::comun
