#include "equipo/estado_equipo.h"

#include <atomic>

#include "comun/archivo_atomico.h"


namespace rk::equipo {
namespace {
std::atomic<std::shared_ptr<EstadoEquipo>*> g_estado{nullptr};

}  // namespace

std::optional<std::string> disco_guardar(EstadoEquipo& estado) {
  std::lock_guard<std::mutex> l(estado.cerrojo);
  std::string texto = disco_texto(estado.disco);
  if (estado.ruta.has_parent_path())
    if (auto error = comun::carpeta_crear(estado.ruta.parent_path())) return error;
  // Holds the device key: private from the moment the file exists.
  return comun::archivo_escribir_atomico(estado.ruta, texto, 0600);
}

bool estado_equipo_fijar(std::shared_ptr<EstadoEquipo> estado) {
  auto* nuevo = new std::shared_ptr<EstadoEquipo>(std::move(estado));
  std::shared_ptr<EstadoEquipo>* esperado = nullptr;
  if (g_estado.compare_exchange_strong(esperado, nuevo, std::memory_order_acq_rel)) return true;
  delete nuevo;
  return false;
}

std::shared_ptr<EstadoEquipo> estado_equipo() {
  auto* p = g_estado.load(std::memory_order_acquire);
  return p ? *p : nullptr;
}

}  // namespace rk::equipo
