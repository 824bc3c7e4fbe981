/*
 * Spaces out the reloads of a page that keeps getting lost, and words each loss for the log and
 * for the page that comes back.
 */
#include "shell/perdidas_pagina.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace rk::shell {

std::chrono::seconds PerdidasPagina::registrar(Reloj::time_point ahora) {
  while (!horas_.empty() && ahora - horas_.front() >= kVentana) horas_.pop_front();
  // The loss just recorded counts too, so `n` is at least 1.
  horas_.push_back(ahora);
  auto n = horas_.size();
  if (n == 1) return std::chrono::seconds{0};
  auto espera = kPrimeraEspera;
  // The second loss waits 5 s, the third 10, then 20, 40, 80 and 160; the eighth would reach 320
  // and is cut to 300.
  for (std::size_t i = 2; i < n && espera < kEsperaMaxima; ++i) espera *= 2;
  return std::min(espera, kEsperaMaxima);
}

DescripcionMotivo motivo_describir(MotivoPerdida m) {
  switch (m) {
    case MotivoPerdida::Memoria:
      return {"memoria", "pasó el límite de memoria"};
    case MotivoPerdida::Terminado:
      return {"terminado", "se terminó desde el programa"};
    case MotivoPerdida::Fallo:
      break;
  }
  return {"fallo", "falló o lo cerraron"};
}

std::string script_recuperacion(MotivoPerdida motivo, int recientes, std::chrono::seconds espera) {
  nlohmann::json datos = {{"motivo", motivo_describir(motivo).clave},
                          {"recientes", recientes},
                          {"minutos", PerdidasPagina::kVentana.count()},
                          {"espera", espera.count()}};
  // The property is not writable and its object is frozen, so page scripts can read the values but
  // not change them.
  return "Object.defineProperty(window,'__rkRecuperada',{value:Object.freeze(" + datos.dump() + ")});";
}

}  // namespace rk::shell
