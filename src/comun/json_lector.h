#pragma once
// Strict pull reader over JSON text. Record readers (json_registro.h) are built on
// it; write a reader by hand only for shapes a record declaration cannot express.
//
// Every operation returns false on the first refusal and leaves the error in the
// reader, already ending with " at line L column C". After a refusal the reader
// must not be used again.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "comun/resultado.h"

namespace rk::comun {

using json = nlohmann::json;

// Deepest nesting of arrays and objects a text may have.
inline constexpr int kJsonProfundidadMaxima = 128;

// A number as it stands in the text: a non-negative integer that fits u64, a
// negative integer that fits i64, or anything else as a double.
struct NumeroJson {
  enum class Tipo { sin_signo, con_signo, flotante };
  Tipo tipo = Tipo::sin_signo;
  std::uint64_t sin_signo = 0;
  std::int64_t con_signo = 0;
  double flotante = 0.0;

  // "integer `5`" or "floating point `5.0`": the offending value in refusals.
  std::string describir() const;
};

// Texts used inside refusals.
std::string json_describir_flotante(double valor);   // "floating point `1.5`"
std::string json_describir_texto(std::string_view texto);  // "string \"a\\\"b\""
std::string json_tipo_invalido(std::string_view inesperado, std::string_view esperado);
std::string json_valor_invalido(std::string_view inesperado, std::string_view esperado);
std::string json_largo_invalido(std::size_t largo, std::string_view esperado);

class LectorJson {
 public:
  // The text is not copied: it must outlive the reader.
  explicit LectorJson(std::string_view texto) : texto_(texto) {}

  // Skips white space (space, tab, line feed, carriage return) and answers the
  // next byte without taking it, or -1 at the end of the text.
  int mirar();

  // Scalars. Each checks the kind of value at the cursor and answers an
  // "invalid type: ..., expected {esperado}" refusal when it is another kind.
  bool leer_nulo(std::string_view esperado = "unit");
  bool leer_bool(bool& destino, std::string_view esperado = "a boolean");
  bool leer_texto(std::string& destino, std::string_view esperado = "a string");
  bool leer_numero(NumeroJson& destino, std::string_view esperado);

  // Objects: objeto_abrir() takes the '{' (mirar() must have answered it); then
  // call objeto_siguiente() until `hay` comes back false. With `hay` true, `clave`
  // holds the member's key (valid until the next call) and the cursor stands
  // before its value, which the caller must read or skip.
  bool objeto_abrir();
  bool objeto_siguiente(bool& hay, std::string_view& clave);

  // Arrays: arreglo_abrir() takes the '['; arreglo_siguiente() answers whether an
  // element follows (the caller then reads or skips it) or takes the ']'.
  bool arreglo_abrir();
  bool arreglo_siguiente(bool& hay);

  // Skips one value of any kind and depth (within the nesting limit).
  bool saltar();

  // Reads one value of any kind into a nlohmann value; a key repeated inside an
  // object keeps its last value.
  bool leer_valor(json& destino);

  // After the one value: only white space may follow ("trailing characters").
  bool terminar();

  // Refusals. fallar() places the error after what was consumed; fallar_aqui()
  // on the next byte. tipo_invalido() reads the value at the cursor to name it.
  bool fallar(std::string_view mensaje);
  bool fallar_aqui(std::string_view mensaje);
  bool tipo_invalido(std::string_view esperado);

  bool fallido() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // Position of the cursor: line from 1, column = bytes taken on that line.
  std::size_t linea() const { return linea_; }
  std::size_t columna() const { return pos_ - inicio_linea_; }
  // Bytes of the text taken so far: after mirar() where the next value begins, after a read
  // where it ended, so a value's own text can be kept as it was written.
  std::size_t posicion() const { return pos_; }

 private:
  static constexpr unsigned char kObjeto = 1, kConElementos = 2;
  bool abrir_contenedor(bool objeto);
  bool leer_texto_crudo(std::string_view& salida);  // cursor on the opening quote
  bool leer_numero_crudo(NumeroJson& destino);
  bool leer_literal(std::string_view literal);
  bool fallar_en(std::string_view mensaje, std::size_t columna);
  bool fallar_fin_o(std::string_view mensaje_fin, std::string_view mensaje);

  std::string_view texto_;
  std::size_t pos_ = 0;
  std::size_t linea_ = 1;
  std::size_t inicio_linea_ = 0;
  // Per open container: kObjeto and whether it has had an element yet.
  std::vector<unsigned char> abiertos_;
  std::string bufer_;
  std::string error_;
};

// Reads an unsigned 64-bit integer at the cursor: anything that does not begin
// with '-' or a digit is an invalid type, a negative integer an invalid value, a
// number with a fraction or exponent an invalid type, all with expected "u64".
bool json_numero_leer(LectorJson& lector, std::uint64_t& destino);

// Parses a whole text holding exactly one value (strict: no BOM, no comments,
// nesting up to 128, nothing but white space after the value).
Resultado<json> json_analizar(std::string_view texto);

}  // namespace rk::comun
