#include "shell/teclas_ventana.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using rk::shell::codigo_tecla;
using rk::shell::combinacion_tecla;

// The window names a key as WebKit does for the page, from the X key code (the kernel's code
// plus 8), or a coin key assigned in the page would not be the same key in the window. One
// key from each run of the table, and its edges.
TEST(TeclasVentana, CodigoFisicoComoLoNombraLaPagina) {
  struct Caso {
    unsigned x;
    const char* codigo;
  } casos[] = {
      {9, "Escape"},       {10, "Digit1"},      {19, "Digit0"},      {24, "KeyQ"},        {33, "KeyP"},
      {36, "Enter"},       {38, "KeyA"},        {46, "KeyL"},        {52, "KeyZ"},        {54, "KeyC"},
      {58, "KeyM"},        {65, "Space"},       {67, "F1"},          {75, "F9"},          {76, "F10"},
      {95, "F11"},         {96, "F12"},         {79, "Numpad7"},     {90, "Numpad0"},     {104, "NumpadEnter"},
      {111, "ArrowUp"},    {113, "ArrowLeft"},  {114, "ArrowRight"}, {116, "ArrowDown"},  {119, "Delete"},
      {191, "F13"},        {202, "F24"},        {20, "Minus"},       {21, "Equal"},       {94, "IntlBackslash"},
      // Modifiers, and what the table does not name, give none.
      {37, ""},            {50, ""},            {64, ""},            {133, ""},           {0, ""},
      {8, ""},             {255, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(std::string(codigo_tecla(c.x)), c.codigo);
  }
}

TEST(TeclasVentana, CombinacionConSusModificadoresEnOrden) {
  EXPECT_EQ(combinacion_tecla("KeyC", false, false, false, false), "KeyC");
  EXPECT_EQ(combinacion_tecla("KeyR", true, false, true, false), "Ctrl+Shift+KeyR");
  EXPECT_EQ(combinacion_tecla("F9", true, true, true, true), "Ctrl+Alt+Shift+Meta+F9");
  EXPECT_EQ(combinacion_tecla("", true, false, false, false), "");
}

}  // namespace

// Two pulses 80 ms apart stay 80 ms apart however late the window handles them; the stamps'
// wrap, or a new X server, matches the clocks anew; an event with no stamp is now.
TEST(TeclasVentana, ElMomentoDeLaTeclaEsElDeSuEstampa) {
  using std::chrono::milliseconds;
  const auto t0 = std::chrono::steady_clock::time_point(milliseconds(1'000'000));
  struct Caso {
    const char* nombre;
    std::vector<std::pair<std::uint32_t, int>> eventos;  // X stamp, ms after t0 it is handled
    std::vector<int> momentos;                              // ms after t0
  } casos[] = {
      {"a tiempo", {{5000, 0}, {5080, 80}}, {0, 80}},
      {"la primera tarde, la segunda a tiempo", {{5000, 300}, {5080, 80 + 300}}, {300, 380}},
      {"la primera a tiempo, la segunda tarde", {{5000, 0}, {5080, 500}}, {0, 80}},
      {"las dos tarde y juntas", {{5000, 0}, {6000, 1400}, {6080, 1401}}, {0, 1000, 1080}},
      {"la estampa da la vuelta", {{4294967000u, 0}, {200, 500}}, {0, 500}},
      {"sin estampa", {{5000, 0}, {0, 700}}, {0, 700}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    rk::shell::MomentoTecla m;
    std::vector<int> momentos;
    for (auto [estampa, ms] : c.eventos)
      momentos.push_back(static_cast<int>(
          std::chrono::duration_cast<milliseconds>(m.de(estampa, t0 + milliseconds(ms)) - t0).count()));
    EXPECT_EQ(momentos, c.momentos);
  }
}
