#include "shell/recursos.h"

#include <brotli/decode.h>

#include <string>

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
  const std::string intentos[] = {"/" + base, "/" + base + ".html", "/" + base + "/index.html",
                                  "/index.html"};
  for (const auto& clave : intentos) {
    if (const Recurso* r = exacto(tabla, clave)) return r;
  }
  return nullptr;
}

std::optional<std::string> recurso_descomprimir(const Recurso& recurso) {
  std::string salida(recurso.tam_original, '\0');
  std::size_t tam = salida.size();
  auto r = BrotliDecoderDecompress(recurso.tam, recurso.datos, &tam,
                                   reinterpret_cast<uint8_t*>(salida.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS || tam != recurso.tam_original) return std::nullopt;
  return salida;
}

}  // namespace rk::shell
