#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "comun/descriptor.h"

namespace rk::pruebas {

// One fake of tests/fakes (a Node program) for a test: started on construction with
// --salir-con-stdin and ephemeral ports, stopped on destruction (its standard input closes).
// Holds the JSON line the fake announced and speaks to its control port.
class ProcesoFalso {
 public:
  ProcesoFalso(const std::filesystem::path& programa, const std::vector<std::string>& opciones);
  ~ProcesoFalso();
  ProcesoFalso(const ProcesoFalso&) = delete;
  ProcesoFalso& operator=(const ProcesoFalso&) = delete;

  // The announcement: ports, CA file, and whatever else the fake prints.
  const nlohmann::json& anuncio() const { return anuncio_; }

  // One request to the control port ("control" of the announcement); answers its JSON and
  // throws std::runtime_error on a status other than 200.
  nlohmann::json control(const std::string& metodo, const std::string& ruta,
                         const nlohmann::json& cuerpo = nullptr) const;

 private:
  void parar();

  std::string nombre_;
  pid_t pid_ = -1;
  comun::Descriptor entrada_;  // the fake's standard input
  nlohmann::json anuncio_;
};

}  // namespace rk::pruebas
