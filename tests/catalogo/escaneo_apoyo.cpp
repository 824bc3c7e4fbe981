/*
 * Records the progress messages of a scan, which arrive as JSON, as comun::Progreso values in
 * order of arrival, and finds catalogue tracks by the end of their ruta.
 */
#include "escaneo_apoyo.h"

#include <gtest/gtest.h>

namespace rk::pruebas {

comun::CanalProgreso CanalGrabado::canal() {
  // The callback keeps this, so the recorder must outlive the scan that reports to it.
  return [this](const nlohmann::json& v) {
    comun::Progreso p;
    p.fase = v.at("fase").get<std::string>();
    p.actual = v.at("actual").get<std::uint64_t>();
    if (!v.at("total").is_null()) p.total = v.at("total").get<std::uint64_t>();
    p.unidad = v.at("unidad").get<std::string>();
    std::lock_guard b(m_);
    mensajes_.push_back(std::move(p));
  };
}

std::vector<comun::Progreso> CanalGrabado::mensajes() const {
  std::lock_guard b(m_);
  return mensajes_;
}

std::vector<const catalogo::Pista*> pistas_que_terminan(const catalogo::Catalogo& c, const std::string& fin) {
  std::vector<const catalogo::Pista*> r;
  for (const auto& p : c.pistas) {
    if (p.ruta.size() >= fin.size() && p.ruta.compare(p.ruta.size() - fin.size(), fin.size(), fin) == 0) r.push_back(&p);
  }
  return r;
}

const catalogo::Pista& pista_unica(const catalogo::Catalogo& c, const std::string& fin) {
  // Returned when nothing matches, so the caller's checks still have a track to read.
  static const catalogo::Pista vacia;
  auto r = pistas_que_terminan(c, fin);
  EXPECT_EQ(r.size(), 1u) << fin;
  return r.empty() ? vacia : *r.front();
}

}  // namespace rk::pruebas
