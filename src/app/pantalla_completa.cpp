#include "app/pantalla_completa.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "shell/puente.h"
#include "shell/shell.h"

namespace rk::app {
namespace {

constexpr std::chrono::seconds kEsperaVentana{10};

}  // namespace

Contestacion pantalla_completa_alternar(shell::Shell* shell, const std::string& ventana) {
  if (!shell) return Contestacion::fallo(shell::kTextoNoEsVentana);
  // Reading and setting are one step of the event loop, so two calls never both read the
  // same state and set the same value.
  auto promesa = std::make_shared<std::promise<Contestacion>>();
  auto futuro = promesa->get_future();
  shell::en_hilo_ui([promesa, shell, ventana] {
    std::optional<bool> antes = shell->ventana_en_pantalla_completa(ventana);
    if (!antes) return promesa->set_value(Contestacion::fallo(shell::kTextoNoEsVentana));
    auto puesto = shell->ventana_poner_pantalla_completa(ventana, !*antes);
    promesa->set_value(puesto ? Contestacion::ok(!*antes) : Contestacion::fallo(puesto.error()));
  });
  // The event loop may be gone (the program is quitting): nothing would ever answer.
  if (futuro.wait_for(kEsperaVentana) != std::future_status::ready) return Contestacion::fallo(kTextoVentanaSinRespuesta);
  return futuro.get();
}

}  // namespace rk::app
