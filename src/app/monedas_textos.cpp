// Point 7 of app/monedas_guardadas.h: what the screens that count no coin say of the kept ones,
// and the coin texts the page reads too (src/app/textos_monedas.json).
#include <string>
#include <vector>

#include "app/estados.h"
#include "app/monedas_guardadas.h"
#include "app/textos_monedas.h"
#include "shell/shell.h"

namespace rk::app {

// Joins the lines of texto_monedas_guardadas with one space between each two, for a place that
// takes a single text. With no line to tell, the result is an empty string.
std::string aviso_monedas_guardadas(EstadoApp& app) {
  std::string texto;
  for (const std::string& linea : texto_monedas_guardadas(app.monedas.resumen(cuenta_vinculada(app)))) {
    if (!texto.empty()) texto += ' ';
    texto += linea;
  }
  return texto;
}

// The same lines, kept apart. Any window other than "main", or a shell that holds no EstadoApp,
// gets an empty list.
std::vector<std::string> lineas_espera_monedas(shell::Shell& shell, const std::string& ventana) {
  auto app = ventana == "main" ? shell.estado<EstadoApp>() : nullptr;
  if (!app) return {};
  return texto_monedas_guardadas(app->monedas.resumen(cuenta_vinculada(*app)));
}

// The JSON is parsed on the first call only. The reference points into that static tree, so it
// stays valid after the return. A key the JSON lacks makes at() throw.
const std::string& texto_monedas(std::string_view clave) {
  static const comun::json textos = comun::json::parse(kTextosMonedasJson);
  return textos.at(std::string(clave)).get_ref<const std::string&>();
}

// One line per group that has coins, in a fixed order. With por_contar 1, otra_cuenta 3 and the
// rest 0, the result is the "guardadaUna" text, then "otraCuentaVarias" with 3 put in.
std::vector<std::string> texto_monedas_guardadas(const ResumenMonedas& r) {
  std::vector<std::string> lineas;
  const auto linea = [&](std::size_t cuantas, const char* una, const char* varias) {
    if (cuantas == 0) return;
    std::string texto = texto_monedas(cuantas == 1 ? una : varias);
    // Only the first "{}" takes the number; a text without one is used as it stands.
    if (auto n = texto.find("{}"); n != std::string::npos) texto.replace(n, 2, std::to_string(cuantas));
    lineas.push_back(std::move(texto));
  };
  linea(r.por_contar, "guardadaUna", "guardadasVarias");
  linea(r.sin_respuesta, "sinRespuestaUna", "sinRespuestaVarias");
  linea(r.otra_cuenta, "otraCuentaUna", "otraCuentaVarias");
  linea(r.por_vincular, "porVincularUna", "porVincularVarias");
  linea(r.sin_cuenta, "sinRegistrarUna", "sinRegistrarVarias");
  return lineas;
}

}  // namespace rk::app
