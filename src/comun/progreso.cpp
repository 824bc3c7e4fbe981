#include "comun/progreso.h"

namespace rk::comun {

nlohmann::json progreso_valor(const Progreso& p) {
  nlohmann::json v = nlohmann::json::object();
  v["fase"] = p.fase;
  v["actual"] = p.actual;
  v["total"] = p.total ? nlohmann::json(*p.total) : nlohmann::json(nullptr);
  v["unidad"] = p.unidad;
  return v;
}

std::string progreso_texto(const Progreso& p) {
  const auto texto = [](const std::string& s) { return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
  return "{\"fase\":" + texto(p.fase) + ",\"actual\":" + std::to_string(p.actual) +
         ",\"total\":" + (p.total ? std::to_string(*p.total) : std::string("null")) + ",\"unidad\":" + texto(p.unidad) +
         "}";
}

bool progreso_a_json(const CanalProgreso& canal, Progreso p) {
  if (!canal) return false;
  try {
    canal(progreso_valor(p));
    return true;
  } catch (...) {
    return false;
  }
}

RitmoProgreso::RitmoProgreso(std::chrono::nanoseconds intervalo, Reloj reloj)
    : intervalo_(intervalo), reloj_(std::move(reloj)) {}

std::chrono::steady_clock::time_point RitmoProgreso::ahora() const {
  return reloj_ ? reloj_() : std::chrono::steady_clock::now();
}

bool RitmoProgreso::vencido() const { return !ultimo_ || ahora() - *ultimo_ >= intervalo_; }

bool RitmoProgreso::toca() {
  const auto t = ahora();
  if (ultimo_ && t - *ultimo_ < intervalo_) return false;
  ultimo_ = t;
  return true;
}

void RitmoProgreso::marcar() { ultimo_ = ahora(); }

}  // namespace rk::comun
