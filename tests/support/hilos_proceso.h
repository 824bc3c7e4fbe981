#pragma once
#include <string_view>

namespace rk::pruebas {

// Threads of this process whose name (as pthread_setname_np set it) is `nombre`.
int hilos_llamados(std::string_view nombre);

}  // namespace rk::pruebas
