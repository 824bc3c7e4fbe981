#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace rk::shell {

class Shell;

// Single-shot answer to one page call. Copies share the same answer; only the first
// resolver/rechazar counts. Safe from any thread.
class Respuesta {
 public:
  using Enviar = std::function<void(bool ok, nlohmann::json valor)>;
  // Takes a result already written as JSON text (members in the record's own order).
  using EnviarTexto = std::function<void(std::string valor_json)>;
  Respuesta() = default;
  explicit Respuesta(Enviar enviar, EnviarTexto enviar_texto = nullptr);
  void resolver(nlohmann::json valor) const;
  // The result as JSON text written by the program's own writer; it reaches the page as is.
  void resolver_texto(std::string valor_json) const;
  void rechazar(std::string error) const;
  // A write the server gave no verdict on: the page reads its outcome as unknown. What the
  // sender gets is the object {"error": text, "sinVeredicto": true} instead of the text.
  void rechazar_sin_veredicto(std::string error) const;
  // A refusal the page acts on by what it is, never by its words: the sender gets the object
  // {"error": text, "codigo": code}, with "sinVeredicto": true beside them when the server gave
  // no verdict.
  void rechazar_con_codigo(std::string error, std::string codigo, bool sin_veredicto = false) const;
  bool respondida() const;

 private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
};

// Ordered progress channel to the page ("__CHANNEL__:<id>" on the page side). Messages carry
// a growing index so the page delivers them in order whatever thread sent them.
class Canal {
 public:
  using Enviar = std::function<void(std::uint32_t id, std::uint64_t indice, const nlohmann::json& mensaje)>;
  // Called once when the last copy is gone, with the index the end marker takes.
  using Fin = std::function<void(std::uint32_t id, std::uint64_t indice)>;
  Canal() = default;
  Canal(std::uint32_t id, Enviar enviar, Fin fin = nullptr);
  void enviar(const nlohmann::json& mensaje) const;
  std::uint32_t id() const { return id_; }

 private:
  struct Estado;
  std::uint32_t id_ = 0;
  std::shared_ptr<Estado> estado_;
};

// One call of an application command from a page.
struct Llamada {
  std::string comando;
  nlohmann::json args = nlohmann::json::object();
  std::string ventana;  // label of the calling window
  Respuesta respuesta;
  Shell* shell = nullptr;
};

// Answers false only when the name matches no command; the shell then rejects the call
// with "Command {} not found". Otherwise it has answered or will answer through the Respuesta.
using ManejadorComandos = std::function<bool(Llamada)>;

// Runs fn on the UI thread (the GTK main context), from any thread.
void en_hilo_ui(std::function<void()> fn);

}  // namespace rk::shell
