#pragma once
#include <filesystem>
#include <string>

namespace rk::pruebas::arranque {

// A fresh folder under the system's temporary directory, removed with everything in it.
class CarpetaTemporal {
 public:
  explicit CarpetaTemporal(const std::string& prefijo = "rk-prueba");
  ~CarpetaTemporal();
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }
  std::filesystem::path operator/(const std::string& nombre) const { return ruta_ / nombre; }

 private:
  std::filesystem::path ruta_;
};

std::string archivo_texto(const std::filesystem::path& ruta);
void archivo_poner(const std::filesystem::path& ruta, const std::string& contenido);
// A shell script `nombre` in `carpeta`, executable.
void guion_poner(const std::filesystem::path& carpeta, const std::string& nombre, const std::string& cuerpo);

}  // namespace rk::pruebas::arranque
