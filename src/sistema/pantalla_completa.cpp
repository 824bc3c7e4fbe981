#include "sistema/pantalla_completa.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "shell/puente.h"
#include "shell/shell.h"

namespace rk::sistema {
namespace {

constexpr std::chrono::seconds kEsperaVentana{10};

}  // namespace

comun::Resultado<bool> pantalla_completa_alternar(shell::Shell* shell, const std::string& ventana) {
  if (!shell) return comun::Fallo{shell::kTextoNoEsVentana};
  // Reading and setting are one step of the event loop, so two calls never both read the
  // same state and set the same value.
  auto promesa = std::make_shared<std::promise<comun::Resultado<bool>>>();
  auto futuro = promesa->get_future();
  shell::en_hilo_ui([promesa, shell, ventana] {
    std::optional<bool> antes = shell->ventana_en_pantalla_completa(ventana);
    if (!antes) return promesa->set_value(comun::Fallo{shell::kTextoNoEsVentana});
    auto puesto = shell->ventana_poner_pantalla_completa(ventana, !*antes);
    promesa->set_value(puesto ? comun::Resultado<bool>(!*antes) : comun::Resultado<bool>(puesto.fallo()));
  });
  // The event loop may be gone (the program is quitting): nothing would ever answer.
  if (futuro.wait_for(kEsperaVentana) != std::future_status::ready) return comun::Fallo{kTextoVentanaSinRespuesta};
  return futuro.get();
}

}  // namespace rk::sistema
