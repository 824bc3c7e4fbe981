#pragma once
#include <filesystem>
#include <string>

namespace rk::pruebas {

// A fresh folder under the system's temporary folder, removed with everything in it at the
// end (even what a test left without permissions).
class CarpetaTemporal {
 public:
  explicit CarpetaTemporal(const std::string& prefijo = "rk-prueba");
  ~CarpetaTemporal();
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return ruta_ / p; }

 private:
  std::filesystem::path ruta_;
};

}  // namespace rk::pruebas
