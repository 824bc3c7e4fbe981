// The program a desktop starts (app/vigilante.h): it runs the window's program beside it,
// rukcantarel_ventana.
#include <filesystem>
#include <system_error>

#include "app/vigilante.h"

int main() {
  std::error_code ec;
  const auto propio = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto carpeta = ec ? std::filesystem::path(".") : propio.parent_path();
  rk::app::vigilante_ejecutar(carpeta / "rukcantarel_ventana");
}
