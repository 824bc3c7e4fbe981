/*
 * Checks when a window event makes ventana_evento_atender ask for the window "pantalla" to be
 * closed. A fake window registry says which labels are open and records each close request. The
 * tests feed it one event and then compare the recorded requests.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/ventana_regla.h"

namespace {

using rk::shell::EventoVentana;

struct VentanasFalsas : rk::shell::VentanasAbiertas {
  std::set<std::string> simples;
  bool cierre_falla = false;
  std::vector<std::string> cierres;
  bool es_ventana_simple(const std::string& e) override { return simples.count(e) > 0; }
  bool pedir_cierre(const std::string& e) override {
    // Recorded before the result is decided, so a request that fails is counted as well.
    cierres.push_back(e);
    return !cierre_falla;
  }
};

TEST(ReglaDeVentanas, SoloLaDestruccionDeMainCierraPantalla) {
  struct Caso {
    const char* etiqueta;
    EventoVentana evento;
    bool pantalla_abierta;
    bool cierra;
  } casos[] = {
      {"main", EventoVentana::Destruida, true, true},
      {"main", EventoVentana::Destruida, false, false},
      {"main", EventoVentana::CierrePedido, true, false},
      {"main", EventoVentana::Redimensionada, true, false},
      {"main", EventoVentana::Movida, true, false},
      {"main", EventoVentana::FocoCambiado, true, false},
      {"main", EventoVentana::EscalaCambiada, true, false},
      {"main", EventoVentana::ArchivoArrastrado, true, false},
      {"main", EventoVentana::TemaCambiado, true, false},
      {"pantalla", EventoVentana::Destruida, true, false},
      {"Main", EventoVentana::Destruida, true, false},
      {"otra", EventoVentana::Destruida, true, false},
  };
  for (const auto& c : casos) {
    // A fresh fake for each case, since requests left from an earlier case would spoil the
    // comparison.
    VentanasFalsas v;
    if (c.pantalla_abierta) v.simples.insert("pantalla");
    rk::app::ventana_evento_atender(v, c.etiqueta, c.evento);
    // Comparing the whole list also catches a repeated request or one for another label.
    EXPECT_EQ(v.cierres, c.cierra ? std::vector<std::string>{"pantalla"} : std::vector<std::string>{})
        << c.etiqueta << " " << static_cast<int>(c.evento);
  }
}

TEST(ReglaDeVentanas, UnCierreFallidoNoSeReintenta) {
  VentanasFalsas v;
  v.simples.insert("pantalla");
  v.cierre_falla = true;
  rk::app::ventana_evento_atender(v, "main", EventoVentana::Destruida);
  // "pantalla" is still listed as open after the failed request, so a second attempt would show
  // here as a second entry.
  EXPECT_EQ(v.cierres.size(), 1u);
}

}  // namespace
