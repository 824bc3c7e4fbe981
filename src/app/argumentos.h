#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "comun/resultado.h"
#include "shell/comandos.h"

namespace rk::actualizaciones {
struct EstadoActualizador;
}
namespace rk::portadas {
class ServicioPortadas;
}

namespace rk::app {

struct EstadoApp;
using actualizaciones::EstadoActualizador;

// How a command argument is read.
enum class Tipo {
  app,        // EstadoApp from the state registry, never from the page
  upd,        // EstadoActualizador from the state registry
  ventana,    // the calling window
  manejador,  // the application handle (the shell)
  texto,
  booleano,
  entero,     // signed 64-bit; no fraction, no exponent
  byte,       // 0..255
  textos,     // array of strings
  json,       // any value
  registro,   // read by the record's own reader
  canal,      // "__CHANNEL__:<id>"
};

// A record reader: the record (in a std::any) or the reader's error text.
using LectorRegistro = std::function<comun::Resultado<std::any>(const nlohmann::json&)>;

struct Parametro {
  const char* clave;
  Tipo tipo;
  bool opcional = false;        // missing key or null means absent
  LectorRegistro lector = {};   // for Tipo::registro
};

// Where the dispatcher takes what the page does not send.
struct Proveedores {
  std::function<std::shared_ptr<EstadoApp>(const shell::Llamada&)> estado_app;
  std::function<std::shared_ptr<EstadoActualizador>(const shell::Llamada&)> estado_actualizador;
  // Turns a channel argument ("__CHANNEL__:<id>") into a channel of the calling page, or
  // gives the shell's error text.
  std::function<comun::Resultado<shell::Canal>(const shell::Llamada&, const nlohmann::json& valor,
                                               std::string_view clave, std::string_view comando)>
      canal;
  // "http://127.0.0.1:{port}/{token}" of the local media server, started on first use.
  std::function<std::string()> medios_base;
  // The process-wide state of the online covers (searches, cleanup, pauses).
  std::function<std::shared_ptr<portadas::ServicioPortadas>(const shell::Llamada&)> portadas_servicio;
};

using Valor = std::variant<std::monostate, std::string, bool, std::int64_t, std::uint8_t, std::vector<std::string>,
                           nlohmann::json, shell::Canal, std::any, std::shared_ptr<EstadoApp>,
                           std::shared_ptr<EstadoActualizador>, shell::Shell*>;

// The arguments of one call, read in table order.
//
// A body that asks for a key its row does not declare, or as another kind, is a broken table:
// the program stops, naming the command and the key (the table tests call every row, so it
// stops them first).
class Argumentos {
 public:
  explicit Argumentos(std::string comando = {}) : comando_(std::move(comando)) {}
  void poner(const std::string& clave, Valor v) { valores_[clave] = std::move(v); }
  bool tiene(const std::string& clave) const;

  const std::string& texto(const std::string& clave) const { return de<std::string>(clave); }
  std::optional<std::string> texto_opcional(const std::string& clave) const;
  bool booleano(const std::string& clave) const { return de<bool>(clave); }
  std::optional<bool> booleano_opcional(const std::string& clave) const;
  std::int64_t entero(const std::string& clave) const { return de<std::int64_t>(clave); }
  std::uint8_t byte(const std::string& clave) const { return de<std::uint8_t>(clave); }
  const std::vector<std::string>& textos(const std::string& clave) const {
    return de<std::vector<std::string>>(clave);
  }
  const nlohmann::json& json(const std::string& clave) const { return de<nlohmann::json>(clave); }
  std::optional<nlohmann::json> json_opcional(const std::string& clave) const;
  const shell::Canal& canal(const std::string& clave) const { return de<shell::Canal>(clave); }
  template <class T>
  const T& registro(const std::string& clave) const {
    const T* r = std::any_cast<T>(&de<std::any>(clave));
    if (!r) fila_rota(clave, "como otro registro del que su fila lee");
    return *r;
  }
  EstadoApp& app() const { return *app_compartido(); }
  std::shared_ptr<EstadoApp> app_compartido() const { return de<std::shared_ptr<EstadoApp>>("estado"); }
  std::shared_ptr<EstadoActualizador> actualizador() const { return de<std::shared_ptr<EstadoActualizador>>("estado"); }
  shell::Shell* manejador() const { return de<shell::Shell*>("__manejador"); }
  const std::string& ventana() const { return texto("__ventana"); }

 private:
  template <class T>
  const T& de(const std::string& clave) const {
    const T* v = std::get_if<T>(&en(clave));
    if (!v) fila_rota(clave, "como otro tipo del que su fila declara");
    return *v;
  }
  const Valor& en(const std::string& clave) const;
  [[noreturn]] void fila_rota(const std::string& clave, const char* como) const;

  std::string comando_;
  std::map<std::string, Valor> valores_;
};

// Reads the parameters in order. The first that cannot be read gives the whole answer
// text (already framed); later ones are not read.
comun::Resultado<Argumentos> argumentos_leer(const std::string& comando, const std::vector<Parametro>& parametros,
                                             const shell::Llamada& llamada, const Proveedores& proveedores);

}  // namespace rk::app
