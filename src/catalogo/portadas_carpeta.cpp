#include "catalogo/portadas_carpeta.h"

#include <exception>
#include <optional>

namespace rk::catalogo {

std::optional<std::string> PortadasCarpeta::de(const std::string& archivo) {
  const auto barra = archivo.rfind('/');
  const std::string carpeta =
      barra == std::string::npos ? std::string() : archivo.substr(0, barra == 0 ? 1 : barra);
  // The promise (an allocation) only for a folder not asked about before: most calls are not.
  std::optional<std::promise<std::optional<std::string>>> promesa;
  std::shared_future<std::optional<std::string>> respuesta;
  {
    std::lock_guard<std::mutex> l(m_);
    auto [it, nueva] = carpetas_.try_emplace(carpeta);
    if (!nueva) {
      respuesta = it->second;
    } else {
      it->second = promesa.emplace().get_future().share();
    }
  }
  if (respuesta.valid()) return respuesta.get();  // looked up, or being looked up by another reader
  try {
    auto portada = buscar_(archivo);
    promesa->set_value(portada);
    return portada;
  } catch (...) {
    {
      std::lock_guard<std::mutex> l(m_);
      carpetas_.erase(carpeta);
    }
    promesa->set_exception(std::current_exception());
    throw;
  }
}

}  // namespace rk::catalogo
