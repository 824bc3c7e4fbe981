#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rk::shell {

// One file of the built web interface, stored Brotli-compressed in the program.
struct Recurso {
  const char* clave;  // "/index.html"
  const unsigned char* datos;
  std::size_t tam;
  std::size_t tam_original;
  const char* mime;
};

struct TablaRecursos {
  const Recurso* entradas = nullptr;
  std::size_t cantidad = 0;
};

// Finds the asset for a request path (query and fragment ignored), trying the path,
// then path.html, then path/index.html, then index.html.
const Recurso* recurso_buscar(const TablaRecursos& tabla, std::string_view ruta);

// Decompressed bytes; none when the stored data is damaged.
std::optional<std::string> recurso_descomprimir(const Recurso& recurso);

}  // namespace rk::shell

// Defined by the generated table compiled into the program.
const rk::shell::TablaRecursos& tabla_recursos_web();
