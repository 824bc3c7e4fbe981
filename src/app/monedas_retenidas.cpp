#include "app/monedas_retenidas.h"

#include <cstdio>
#include <memory>

#include "app/estados.h"
#include "comun/hashes.h"
#include "shell/shell.h"

namespace rk::app {
namespace {

// The actions ahead of the coin acceptors in the page's table of actions
// (web/src/teclado/acciones.ts), in its order and with their default keys: a key that one of
// them has is theirs, whatever a record written by hand gives the acceptors. A page test
// (web/src/teclado/accionesVentana.test.ts) reads this table and names the action that
// differs from the page's.
struct AccionPrevia {
  const char* id;
  const char* tecla;  // none: no default key
};
constexpr AccionPrevia kAntesDeLosMonederos[] = {
    {"subir", "ArrowUp"},     {"bajar", "ArrowDown"},    {"izquierda", "ArrowLeft"},
    {"derecha", "ArrowRight"}, {"aceptar", "Enter"},     {"genero", "KeyG"},
    {"abecedario", "KeyA"},   {"buscar", "KeyF"},        {"siguiente", "KeyN"},
    {"pausa", "Space"},       {"reproducir", "KeyP"},    {"vip", "KeyV"},
    {"encolar", "KeyQ"},      {"comprar", nullptr},      {"volumenSubir", "Equal"},
    {"volumenBajar", "Minus"}, {"silencio", nullptr},    {"pantallaCompleta", "F11"},
    {"cola", "KeyL"},         {"ranking", "KeyR"},       {"monedero1", nullptr},
    {"monedero2", nullptr},
};

// An assignment of the action when the record has one (null: no key), else its default key.
bool es_su_tecla(const comun::Teclado& teclado, const AccionPrevia& accion, std::string_view combinacion) {
  auto it = teclado.asignaciones.find(accion.id);
  if (it != teclado.asignaciones.end()) return it->second && *it->second == combinacion;
  return accion.tecla && combinacion == accion.tecla;
}

}  // namespace

int canal_monedero(const comun::Teclado& teclado, std::string_view combinacion, bool repetida) {
  if (combinacion.empty() || combinacion == "KeyM" || !teclado.habilitado || repetida) return 0;
  for (const AccionPrevia& a : kAntesDeLosMonederos) {
    if (!es_su_tecla(teclado, a, combinacion)) continue;
    const std::string_view id = a.id;
    return id == "monedero1" ? 1 : id == "monedero2" ? 2 : 0;
  }
  return 0;
}

bool MonedasRetenidas::senal(int canal, std::chrono::milliseconds intervalo, Reloj::time_point cuando) {
  std::lock_guard<std::mutex> l(cerrojo_);
  std::optional<Reloj::time_point>& ultima = ultimas_.at(static_cast<std::size_t>(canal - 1));
  if (ultima && cuando - *ultima < intervalo) return false;
  ultima = cuando;
  retenidas_.push_back({{canal, comun::uuid_aleatorio()}, false});
  return true;
}

std::vector<MonedaRetenida> MonedasRetenidas::entregar() {
  std::lock_guard<std::mutex> l(cerrojo_);
  std::vector<MonedaRetenida> r;
  for (Retenida& m : retenidas_) {
    if (m.entregada) continue;
    m.entregada = true;
    r.push_back(m.moneda);
  }
  return r;
}

void MonedasRetenidas::atendida(std::string_view solicitud) {
  std::lock_guard<std::mutex> l(cerrojo_);
  std::erase_if(retenidas_, [&](const Retenida& m) { return m.moneda.solicitud == solicitud; });
}

void MonedasRetenidas::pagina_perdida() {
  std::lock_guard<std::mutex> l(cerrojo_);
  for (Retenida& m : retenidas_) m.entregada = false;
}

std::size_t MonedasRetenidas::sin_contar() {
  std::lock_guard<std::mutex> l(cerrojo_);
  return retenidas_.size();
}

bool moneda_guardar(EstadoApp& app, int canal, MonedasRetenidas::Reloj::time_point cuando, const char* quien) {
  std::chrono::milliseconds intervalo;
  {
    std::lock_guard<std::mutex> l(app.cerrojo_ajustes);
    intervalo = std::chrono::milliseconds(app.ajustes.teclado.intervaloMonedero);
  }
  if (!app.monedas_retenidas.senal(canal, intervalo, cuando)) return false;
  std::fprintf(stderr, "rukcantarel: señal del monedero %d guardada hasta que la rockola la cuente (la tomó %s)\n",
               canal, quien);
  std::fflush(stderr);
  return true;
}

shell::TeclasSinPagina teclas_sin_pagina_monedero() {
  shell::TeclasSinPagina t;
  t.perdida = [](shell::Shell& shell, const std::string& ventana) {
    if (ventana != "main") return;
    if (auto app = shell.estado<EstadoApp>()) app->monedas_retenidas.pagina_perdida();
  };
  t.tecla = [](shell::Shell& shell, const std::string& ventana, const shell::TeclaVentana& tecla) {
    if (ventana != "main") return false;
    auto app = shell.estado<EstadoApp>();
    if (!app) return false;
    comun::Teclado teclado;
    {
      std::lock_guard<std::mutex> l(app->cerrojo_ajustes);
      teclado = app->ajustes.teclado;
    }
    const int canal = canal_monedero(teclado, tecla.combinacion, tecla.repetida);
    if (canal == 0) return false;
    // A bounce is kept from the view too: the acceptor's key is never anything else.
    moneda_guardar(*app, canal, tecla.cuando, "la ventana");
    return true;
  };
  return t;
}

}  // namespace rk::app
