#include "app/sesion_guardada.h"

#include <system_error>
#include <utility>

#include "app/tareas.h"
#include "comun/archivo_leer.h"
#include "comun/json_escritor.h"
#include "comun/json_lector.h"

namespace rk::app {
namespace {

// A queue of a few hundred songs is some hundred kilobytes; anything far bigger is not ours.
constexpr std::uint64_t kMaximoSesion = 32 * 1024 * 1024;

bool booleano(const nlohmann::json& registro, const char* clave) {
  auto it = registro.find(clave);
  return it != registro.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

SesionGuardada::SesionGuardada(Ejecutor ejecutor) : ejecutor_(std::move(ejecutor)) {
  if (!ejecutor_) ejecutor_ = [](std::function<void()> fn) { Tareas::global().bloquear(std::move(fn)); };
}

void SesionGuardada::abrir(const std::filesystem::path& ruta, bool retomar) {
  std::lock_guard<std::mutex> l(m_);
  archivo_ = std::make_unique<comun::ArchivoVigente>(ruta, 0600, ejecutor_);
  reproductor_ = nullptr;
  ventanas_ = previas_ = {};
  if (!retomar) {
    std::error_code ec;
    std::filesystem::remove(ruta, ec);
    return;
  }
  auto texto = comun::archivo_leer(ruta, kMaximoSesion);
  if (!texto) return;
  auto registro = comun::json_analizar(*texto);
  if (!registro || !registro->is_object()) return;
  auto it = registro->find("reproductor");
  if (it != registro->end() && it->is_object()) reproductor_ = std::move(*it);
  ventanas_ = previas_ = {booleano(*registro, "pantallaCompleta"), booleano(*registro, "pantalla")};
}

SesionGuardada::Ventanas SesionGuardada::ventanas_previas() const {
  std::lock_guard<std::mutex> l(m_);
  return previas_;
}

nlohmann::json SesionGuardada::reproductor() const {
  std::lock_guard<std::mutex> l(m_);
  return reproductor_;
}

void SesionGuardada::reproductor_poner(nlohmann::json sesion) {
  std::lock_guard<std::mutex> l(m_);
  reproductor_ = std::move(sesion);
  guardar_locked();
}

void SesionGuardada::pantalla_completa_poner(bool valor) {
  std::lock_guard<std::mutex> l(m_);
  if (ventanas_.pantalla_completa == valor) return;
  ventanas_.pantalla_completa = valor;
  guardar_locked();
}

void SesionGuardada::pantalla_poner(bool abierta) {
  std::lock_guard<std::mutex> l(m_);
  if (ventanas_.pantalla == abierta) return;
  ventanas_.pantalla = abierta;
  guardar_locked();
}

bool SesionGuardada::asentar(std::chrono::milliseconds limite) {
  comun::ArchivoVigente* archivo = nullptr;
  {
    std::lock_guard<std::mutex> l(m_);
    archivo = archivo_.get();
  }
  // Made once, at the start, and kept for the run.
  return !archivo || archivo->asentar(limite);
}

void SesionGuardada::guardar_locked() {
  // Before abrir the state lives in memory only.
  if (!archivo_) return;
  comun::EscritorJson e;
  e.objeto_abrir();
  e.clave("reproductor");
  e.valor(reproductor_);
  e.clave("pantallaCompleta");
  e.booleano(ventanas_.pantalla_completa);
  e.clave("pantalla");
  e.booleano(ventanas_.pantalla);
  e.objeto_cerrar();
  archivo_->poner(e.tomar());
}

void sesion_ventana_atender(SesionGuardada& sesion, const std::string& etiqueta, shell::EventoVentana evento) {
  using shell::EventoVentana;
  if (etiqueta == "main") {
    if (evento == EventoVentana::PantallaCompletaPuesta) sesion.pantalla_completa_poner(true);
    if (evento == EventoVentana::PantallaCompletaQuitada) sesion.pantalla_completa_poner(false);
  } else if (etiqueta == "pantalla") {
    // The program's close destroys it too; a start of its own does not take it up anyway.
    if (evento == EventoVentana::Creada) sesion.pantalla_poner(true);
    if (evento == EventoVentana::Destruida) sesion.pantalla_poner(false);
  }
}

}  // namespace rk::app
