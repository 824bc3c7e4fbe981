#pragma once
// A value or an error text: errors are values here, not exceptions.
//
//   Resultado<Ajustes> r = ajustes_analizar(texto);
//   if (!r) return r.fallo();
//   usar(*r);
//
// Resultado<void> is the form for operations that only succeed or fail:
//
//   Resultado<void> guardar() { if (...) return Fallo{"..."}; return {}; }

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace rk::comun {

// The error side, kept apart so that Resultado<std::string> is unambiguous.
struct Fallo {
  std::string texto;
  // errno of the system call that failed, when one did; 0 otherwise. Lets a caller tell
  // one cause from another without reading the text.
  int numero = 0;
  // A write sent to a server that gave no verdict on it (no reply, a reply that says to try
  // again, a redirect not followed, a body that broke off or does not read): it may have been
  // applied or not, so it is said as unknown and sent again only with its request id. Set by
  // the account-server client (ondal/cliente_servidor.h), carried to the page as is.
  bool sin_veredicto = false;
  // With sin_veredicto: the server did reply (a status of 500 or more but 503, a redirect it was
  // not followed on, a body that broke off or does not read) and did not ask to be left alone
  // (408, 429, 503): it is there, and the reply was about this one write. False for no reply.
  bool contestada = false;
  // How long the server asked to be left alone first (a Retry-After), when it did.
  std::optional<std::chrono::seconds> reintentar_tras;
  // The server's own refusal of the request: its reply said no (a status of 400 to 499 but
  // 408 and 429, or a body whose verdict is no). False for everything that is no word of the
  // server's on it: no reply, a request that never left (a rule refused it, its address does
  // not parse), a reply without a verdict (sin_veredicto), a failure on this side.
  bool rechazo = false;
  // What the failure is, for a caller that acts on it (the page, through its command: the row
  // of the command table names the codes it answers): a short identifier of the module that
  // makes it, never prose; empty for a failure that is only said. The text may be reworded
  // freely, the code never.
  std::string codigo;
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
  // The errno behind the failure; 0 when ok() or when no system call failed.
  int numero() const { return ok() ? 0 : std::get<1>(dato_).numero; }
  // The failure itself, to hand on to a caller of another type.
  const Fallo& fallo() const {
    if (ok()) std::abort();
    return std::get<1>(dato_);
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

template <>
class Resultado<void> {
 public:
  Resultado() = default;  // success
  Resultado(Fallo fallo) : fallo_(std::make_unique<Fallo>(std::move(fallo))) {}  // NOLINT: implicit on purpose
  // Success is one null pointer: cheap to return from code that runs per field or per byte.
  Resultado(const Resultado& otro) : fallo_(otro.fallo_ ? std::make_unique<Fallo>(*otro.fallo_) : nullptr) {}
  Resultado& operator=(const Resultado& otro) {
    if (this != &otro) fallo_ = otro.fallo_ ? std::make_unique<Fallo>(*otro.fallo_) : nullptr;
    return *this;
  }
  Resultado(Resultado&&) noexcept = default;
  Resultado& operator=(Resultado&&) noexcept = default;

  bool ok() const { return !fallo_; }
  explicit operator bool() const { return ok(); }

  const std::string& error() const {
    static const std::string vacio;
    return ok() ? vacio : fallo_->texto;
  }
  int numero() const { return ok() ? 0 : fallo_->numero; }
  const Fallo& fallo() const {
    if (ok()) std::abort();
    return *fallo_;
  }

 private:
  std::unique_ptr<Fallo> fallo_;
};

}  // namespace rk::comun
