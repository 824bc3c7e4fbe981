/*
 * Keeps the phase of a page's return in `fase_`: each event either moves it on or is refused,
 * depending on the phase it finds. The usual round is perder, cargar, confirmar, terminar, with
 * vencer called when a step runs out of time. No timer is set here, so the caller has to time the
 * waits it is given.
 */
#include "shell/recuperacion_pagina.h"

#include <nlohmann/json.hpp>

namespace rk::shell {

std::chrono::seconds RecuperacionPagina::perder(Reloj::time_point ahora) {
  fase_ = Fase::Esperando;
  return caidas_.registrar(ahora);
}

std::chrono::seconds RecuperacionPagina::cargar() {
  fase_ = Fase::Pedida;
  return kLimiteConfirmar;
}

bool RecuperacionPagina::confirmar() {
  if (fase_ != Fase::Pedida) return false;
  fase_ = Fase::Confirmada;
  return true;
}

bool RecuperacionPagina::terminar() {
  if (fase_ != Fase::Confirmada) return false;
  fase_ = Fase::Mostrada;
  return true;
}

RecuperacionPagina::Vencimiento RecuperacionPagina::vencer() {
  switch (fase_) {
    case Fase::Pedida:
      // The phase stays Pedida, so a second vencer gives Atascada again until the caller reports
      // the loss with perder.
      return Vencimiento::Atascada;
    case Fase::Confirmada:
      fase_ = Fase::Mostrada;
      return Vencimiento::Mostrar;
    case Fase::Mostrada:
    case Fase::Esperando:
      break;
  }
  return Vencimiento::Nada;
}

DescripcionMotivo motivo_describir(MotivoPerdida m) {
  switch (m) {
    case MotivoPerdida::Memoria:
      return {"memoria", "pasó el límite de memoria"};
    case MotivoPerdida::Terminado:
      return {"terminado", "se terminó desde el programa"};
    case MotivoPerdida::Carga:
      return {"carga", "su carga falló"};
    case MotivoPerdida::Fallo:
      break;
  }
  // Kept outside the switch, so a value that is no enumerator still gets a description.
  return {"fallo", "falló o lo cerraron"};
}

std::string script_recuperacion(MotivoPerdida motivo, int recientes, std::chrono::seconds espera) {
  nlohmann::json datos = {{"motivo", motivo_describir(motivo).clave},
                          {"recientes", recientes},
                          {"minutos", comun::Caidas::kVentana.count()},
                          {"espera", espera.count()}};
  return "Object.defineProperty(window,'__rkRecuperada',{value:Object.freeze(" + datos.dump() + ")});";
}

}  // namespace rk::shell
