/*
 * Puts a copy of the fake nmcli in a private folder and talks to it through files beside it:
 * escenario.json goes in, while registro.jsonl and estado.json are read back.
 */
#include "support/nmcli_falso.h"

#include <sstream>
#include <string>

#include "support/archivos_prueba.h"

namespace rk::pruebas {

namespace fs = std::filesystem;

// Python and /usr/bin/env live in /usr/bin, where no real nmcli is installed on the test
// machines; the fake comes first anyway.
NmcliFalso::NmcliFalso() : path_(bin_.ruta(), "/usr/bin:/bin") {
  // bin_ is declared before path_, so the folder exists by the time PATH points at it.
  fs::copy_file(RK_NMCLI_FALSO, bin_ / "nmcli");
  fs::permissions(bin_ / "nmcli", fs::perms::owner_all);
}

void NmcliFalso::escenario(const nlohmann::json& e) const {
  archivo_escribir(bin_ / "escenario.json", e.dump());
  // State left by calls under the previous scenario would otherwise carry over into the new one.
  fs::remove(bin_ / "estado.json");
}

std::vector<nlohmann::json> NmcliFalso::registro() const {
  std::vector<nlohmann::json> lineas;
  // A missing log reads as empty text, so no calls yet gives an empty list.
  std::istringstream texto(archivo_leer(bin_ / "registro.jsonl"));
  for (std::string linea; std::getline(texto, linea);)
    if (!linea.empty()) lineas.push_back(nlohmann::json::parse(linea));
  return lineas;
}

std::vector<std::vector<std::string>> NmcliFalso::llamadas() const {
  std::vector<std::vector<std::string>> args;
  for (const auto& r : registro()) args.push_back(r["args"].get<std::vector<std::string>>());
  return args;
}

nlohmann::json NmcliFalso::estado() const {
  std::string texto = archivo_leer(bin_ / "estado.json");
  return texto.empty() ? nlohmann::json::object() : nlohmann::json::parse(texto);
}

// Removing a file that does not exist is no error, so this may run before any call.
void NmcliFalso::olvidar_registro() const { fs::remove(bin_ / "registro.jsonl"); }

void NmcliFalso::quitar() const { fs::remove(bin_ / "nmcli"); }

}  // namespace rk::pruebas
