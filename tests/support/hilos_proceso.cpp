#include "support/hilos_proceso.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace rk::pruebas {

int hilos_llamados(std::string_view nombre) {
  int n = 0;
  std::error_code e;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", e)) {
    std::ifstream f(t.path() / "comm");  // a thread that just ended reads as empty
    std::string visto;
    std::getline(f, visto);
    n += visto == nombre;
  }
  return n;
}

}  // namespace rk::pruebas
