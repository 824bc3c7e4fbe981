#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "comun/json_registro.h"
#include "comun/resultado.h"

namespace rk::app {

// What a command answers: a JSON value, or one Spanish sentence as its error.
struct Contestacion {
  std::optional<nlohmann::json> valor;
  std::string error;
  // The same result already written by our JSON writer. When present it is what the page
  // gets, so records keep their declared member order (a json value sorts its keys).
  std::optional<std::string> texto;
  // The error is a write the server gave no verdict on (comun::Fallo::sin_veredicto): the page
  // says its outcome is unknown (web/src/comun/errores.ts, esDesenlaceDesconocido).
  bool sin_veredicto = false;
  // What the error is, for the page to act on (comun::Fallo::codigo); empty for none. The page
  // gets it only when the command's row names it (Comando::codigos).
  std::string codigo;

  static Contestacion ok(nlohmann::json v = nullptr) { return {std::move(v), {}, std::nullopt}; }
  static Contestacion fallo(std::string texto) { return {std::nullopt, std::move(texto), std::nullopt}; }
  static Contestacion fallo(const comun::Fallo& f) {
    Contestacion c = fallo(f.texto);
    c.sin_veredicto = f.sin_veredicto;
    c.codigo = f.codigo;
    return c;
  }
  // A record answered in its declared order.
  template <class T>
  static Contestacion registro(const T& r) {
    Contestacion res = ok(comun::json_a_valor(r));
    res.texto = comun::json_escribir(r);
    return res;
  }
  // A command's result as its answer: the value (or the record, in its declared order) or the
  // result's error.
  template <class T>
  static Contestacion de(comun::Resultado<T>&& r) {
    return r ? ok(std::move(*r)) : fallo(r.fallo());
  }
  // An operation that only succeeds or fails: null, or its error.
  static Contestacion de(comun::Resultado<void>&& r) { return r ? ok(nullptr) : fallo(r.fallo()); }
  template <class T>
  static Contestacion de_registro(const comun::Resultado<T>& r) {
    return r ? registro(*r) : fallo(r.fallo());
  }
  bool es_ok() const { return valor.has_value() || texto.has_value(); }
};

}  // namespace rk::app
