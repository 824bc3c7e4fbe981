/*
 * Holds one process-wide relay handler behind a mutex and hands out shared pointers to it, so a
 * caller can run the handler without the lock while another thread replaces it.
 */
#include "stream/relevo_ranura.h"

#include <memory>
#include <mutex>

#include "stream/respuestas.h"

namespace rk::stream {
namespace {

std::mutex cerrojo_relevo;

std::shared_ptr<const ManejadorRelevo>& ranura() {
  static std::shared_ptr<const ManejadorRelevo> manejador =
      std::make_shared<const ManejadorRelevo>(relevo_no_disponible);
  return manejador;
}

}  // namespace

void relevo_fijar(ManejadorRelevo manejador) {
  // An empty std::function would throw when called, so it becomes the 404 answer.
  if (!manejador) manejador = relevo_no_disponible;
  auto nuevo = std::make_shared<const ManejadorRelevo>(std::move(manejador));
  std::lock_guard bloqueo(cerrojo_relevo);
  ranura() = std::move(nuevo);
}

std::shared_ptr<const ManejadorRelevo> relevo_actual() {
  std::lock_guard bloqueo(cerrojo_relevo);
  return ranura();
}

PlanRelevo relevo_no_disponible(const EnvioRelevo&) {
  return envio_texto(respuesta_error_texto(404, "Not Found", "Audio no disponible"));
}

}  // namespace rk::stream
