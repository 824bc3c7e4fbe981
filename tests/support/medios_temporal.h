#pragma once
#include <filesystem>

namespace rk::pruebas {

// A fresh folder under the system's temporary folder, removed with its content at the end.
class CarpetaTemporal {
 public:
  CarpetaTemporal();
  ~CarpetaTemporal();
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return ruta_ / p; }

 private:
  std::filesystem::path ruta_;
};

}  // namespace rk::pruebas
