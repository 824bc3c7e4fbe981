#pragma once
// Shared pieces of the scan tests: a channel that records the progress messages, and
// look-ups in a catalogue.

#include <mutex>
#include <string>
#include <vector>

#include "catalogo/pista.h"
#include "comun/progreso.h"

namespace rk::pruebas {

class CanalGrabado {
 public:
  comun::CanalProgreso canal();
  std::vector<comun::Progreso> mensajes() const;

 private:
  mutable std::mutex m_;
  std::vector<comun::Progreso> mensajes_;
};

// Tracks whose ruta ends with the given text.
std::vector<const catalogo::Pista*> pistas_que_terminan(const catalogo::Catalogo& c, const std::string& fin);

// The one track whose ruta ends with the given text (fails the test otherwise).
const catalogo::Pista& pista_unica(const catalogo::Catalogo& c, const std::string& fin);

}  // namespace rk::pruebas
