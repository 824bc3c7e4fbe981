#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/contexto.h"
#include "shell/ventanas.h"

namespace rk::shell {

class Shell;

// A named extension of the shell; its setup runs at build time in registration order.
struct Plugin {
  std::string nombre;
  std::function<std::optional<std::string>(Shell&)> preparar;  // error text, or none
};

using OyenteVentana = std::function<void(VentanasAbiertas&, const std::string&, EventoVentana)>;
using GanchoInicio = std::function<std::optional<std::string>(Shell&)>;

class Constructor {
 public:
  Constructor& plugin(Plugin p);
  Constructor& oyente_ventana(OyenteVentana o);
  Constructor& gancho_inicio(GanchoInicio g);
  // Builds the shell on the calling thread, which becomes the UI thread. Error text on failure.
  std::unique_ptr<Shell> construir(ContextoGenerado ctx, std::string& error);

 private:
  friend class Shell;
  std::vector<Plugin> plugins_;
  std::vector<OyenteVentana> oyentes_;
  GanchoInicio gancho_;
};

class Shell : public VentanasAbiertas {
 public:
  ~Shell() override;
  // Runs the event loop; returns its exit code.
  int ejecutar();
  // Asks the loop to end with this code.
  void salir(int codigo);

  const ContextoGenerado& contexto() const;
  bool es_ventana_simple(const std::string& etiqueta) override;
  bool pedir_cierre(const std::string& etiqueta) override;
  bool existe_ventana(const std::string& etiqueta) const;

  struct Impl;

 private:
  friend class Constructor;
  explicit Shell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rk::shell
