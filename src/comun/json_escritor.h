#pragma once
// The one JSON writer: compact (no white space) or pretty (two-space indent, one
// member or element per line, "{}"/"[]" when empty, no final line break).
//
//   EscritorJson e(FormaJson::bonita);
//   e.objeto_abrir();
//   e.clave("nombre"); e.texto("Bar Uno");
//   e.clave("volumen"); e.flotante(0.9);
//   e.objeto_cerrar();
//   std::string texto = e.tomar();

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace rk::comun {

using json = nlohmann::json;

enum class FormaJson { compacta, bonita };

// Appends a JSON string: quote and backslash escaped, \b \t \n \f \r, other bytes
// below 32 as \u00XX (lower-case hex); everything else, '/', DEL and UTF-8
// included, as it is.
void json_texto_agregar(std::string& salida, std::string_view texto);

class EscritorJson {
 public:
  explicit EscritorJson(FormaJson forma = FormaJson::compacta) : bonita_(forma == FormaJson::bonita) {}

  void objeto_abrir();
  void objeto_cerrar();
  void clave(std::string_view nombre);  // then exactly one value
  void arreglo_abrir();
  void arreglo_cerrar();

  void nulo();
  void booleano(bool valor);
  void texto(std::string_view valor);
  void entero(std::uint64_t valor);
  void entero(std::int64_t valor);
  void flotante(double valor);  // shortest form; not finite as null
  // A parsed value, objects with their keys in byte order.
  void valor(const json& valor);

  std::string tomar() { return std::move(salida_); }

 private:
  void antes_de_valor();
  void salto();

  bool bonita_;
  bool tras_clave_ = false;
  // Per open container: has it had an element yet.
  std::vector<char> abiertos_;
  std::string salida_;
};

}  // namespace rk::comun
