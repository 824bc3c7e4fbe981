/*
 * Turns progress records into JSON and limits how often they are reported. The limiter's only
 * changing state is the time of its last mark, which sending a record does not touch.
 */
#include "comun/progreso.h"

#include "comun/json_registro.h"

namespace rk::comun {

inline auto descripcion_json(std::type_identity<Progreso>) {
  return registro_json<Progreso>("Progreso", campo("fase", &Progreso::fase), campo("actual", &Progreso::actual),
                                 campo("total", &Progreso::total), campo("unidad", &Progreso::unidad));
}

nlohmann::json progreso_valor(const Progreso& p) {
  nlohmann::json v = nlohmann::json::object();
  v["fase"] = p.fase;
  v["actual"] = p.actual;
  // An absent total is written as null, so the member is present either way.
  v["total"] = p.total ? nlohmann::json(*p.total) : nlohmann::json(nullptr);
  v["unidad"] = p.unidad;
  return v;
}

std::string progreso_texto(const Progreso& p) { return json_escribir(p); }

Resultado<void> progreso_a_json(const CanalProgreso& canal, Progreso p) {
  if (!canal) return Fallo{"sin canal de progreso"};
  // An exception from building the value or from the channel becomes a Fallo.
  try {
    canal(progreso_valor(p));
    return {};
  } catch (...) {
    return Fallo{"el canal de progreso falló"};
  }
}

RitmoProgreso::RitmoProgreso(std::chrono::nanoseconds intervalo, Reloj reloj)
    : intervalo_(intervalo), reloj_(std::move(reloj)) {}

std::chrono::steady_clock::time_point RitmoProgreso::ahora() const {
  return reloj_ ? reloj_() : std::chrono::steady_clock::now();
}

// Leaves the mark alone, unlike toca().
bool RitmoProgreso::vencido() const { return !ultimo_ || ahora() - *ultimo_ >= intervalo_; }

bool RitmoProgreso::toca() {
  // One clock reading is both compared and stored. With a 100 ms interval, calls at 0, 60 and 120
  // ms give true, false, true.
  const auto t = ahora();
  if (ultimo_ && t - *ultimo_ < intervalo_) return false;
  ultimo_ = t;
  return true;
}

void RitmoProgreso::marcar() { ultimo_ = ahora(); }

}  // namespace rk::comun
