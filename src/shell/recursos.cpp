/*
 * Finds an embedded asset by scanning the table for a few spellings of the request path, and
 * unpacks it with the help of its recorded original size.
 */
#include "shell/recursos.h"

#include <string>

#include "comun/brotli.h"

namespace rk::shell {
namespace {

const Recurso* exacto(const TablaRecursos& tabla, std::string_view clave) {
  for (std::size_t i = 0; i < tabla.cantidad; ++i) {
    if (clave == tabla.entradas[i].clave) return &tabla.entradas[i];
  }
  return nullptr;
}

}  // namespace

const Recurso* recurso_buscar(const TablaRecursos& tabla, std::string_view ruta) {
  auto corte = ruta.find_first_of("?#");
  if (corte != std::string_view::npos) ruta = ruta.substr(0, corte);
  if (!ruta.empty() && ruta.front() == '/') ruta.remove_prefix(1);
  std::string base(ruta.empty() ? "index.html" : ruta);
  // For "/ajustes?x=1" the keys are /ajustes, /ajustes.html, /ajustes/index.html and /index.html.
  // The last one answers unknown paths with the start page, so null means the table lacks that
  // too.
  const std::string intentos[] = {"/" + base, "/" + base + ".html", "/" + base + "/index.html",
                                  "/index.html"};
  for (const auto& clave : intentos) {
    if (const Recurso* r = exacto(tabla, clave)) return r;
  }
  return nullptr;
}

std::optional<std::string> recurso_descomprimir(const Recurso& recurso) {
  return comun::brotli_descomprimir({reinterpret_cast<const char*>(recurso.datos), recurso.tam},
                                    recurso.tam_original);
}

}  // namespace rk::shell
