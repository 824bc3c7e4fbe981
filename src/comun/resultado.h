#pragma once
// A value or an error text: errors are values here, not exceptions.
//
//   Resultado<Ajustes> r = ajustes_analizar(texto);
//   if (!r) return Fallo{r.error()};
//   usar(*r);

#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace rk::comun {

// The error side, kept apart so that Resultado<std::string> is unambiguous.
struct Fallo {
  std::string texto;
};

template <class T>
class Resultado {
 public:
  Resultado(T valor) : dato_(std::in_place_index<0>, std::move(valor)) {}  // NOLINT: implicit on purpose
  Resultado(Fallo fallo) : dato_(std::in_place_index<1>, std::move(fallo)) {}  // NOLINT

  bool ok() const { return dato_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& valor() & { return std::get<0>(comprobado()); }
  const T& valor() const& { return std::get<0>(comprobado()); }
  T&& valor() && { return std::get<0>(std::move(comprobado())); }
  T& operator*() & { return valor(); }
  const T& operator*() const& { return valor(); }
  T&& operator*() && { return std::move(*this).valor(); }
  T* operator->() { return &valor(); }
  const T* operator->() const { return &valor(); }

  // The error text; empty when ok().
  const std::string& error() const {
    static const std::string vacio;
    return ok() ? vacio : std::get<1>(dato_).texto;
  }

 private:
  std::variant<T, Fallo>& comprobado() {
    if (!ok()) std::abort();  // reading the value of a failure is a programming error
    return dato_;
  }
  const std::variant<T, Fallo>& comprobado() const {
    if (!ok()) std::abort();
    return dato_;
  }
  std::variant<T, Fallo> dato_;
};

}  // namespace rk::comun
