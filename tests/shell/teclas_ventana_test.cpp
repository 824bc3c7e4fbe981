#include "shell/teclas_ventana.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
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

// The X server's word on a press is found again by key code and stamp, among the events GDK
// read ahead of the one it hands on; an event it never saw (made by the automation, stamp 0)
// has none.
TEST(TeclasVentana, LaRepeticionSegunElServidorX) {
  rk::shell::RepeticionesX r;
  r.anotar(54, 1000, false);
  r.anotar(54, 1660, true);
  for (std::uint32_t t = 1700; t < 1700 + 40 * 100; t += 40) r.anotar(38, t, true);
  r.anotar(38, 0, false);
  EXPECT_EQ(r.de(38, 1700 + 40 * 99), std::optional<bool>(true));
  EXPECT_EQ(r.de(38, 5000), std::nullopt);
  EXPECT_EQ(r.de(54, 1660), std::nullopt) << "olvidada tras muchas";
  EXPECT_EQ(r.de(38, 0), std::nullopt);

  rk::shell::RepeticionesX s;
  s.anotar(54, 1000, false);
  s.anotar(54, 1660, true);
  EXPECT_EQ(s.de(54, 1000), std::optional<bool>(false));
  EXPECT_EQ(s.de(54, 1660), std::optional<bool>(true));
  EXPECT_EQ(s.de(55, 1660), std::nullopt) << "otra tecla";
}

// Whose each event of a held key is. A key whose first event the window kept stays the
// window's, repeats and release included, whatever the program says of a repeat (the page
// never saw it pressed); a key the page got first keeps its release for the page, though the
// window may keep a repeat. The X server's word on a repeat holds across a focus lost and won
// back; without it, a key held when the focus was lost counts as pressed anew.
TEST(TeclasVentana, CadaTeclaSostenidaEsDeQuienTuvoSuPulsacion) {
  struct Evento {
    char tipo;                 // 'p' press, 's' release, 'f' focus lost
    std::optional<bool> x;     // the X server's word on a press
    bool programa = false;     // what the program says of a press
    bool repetida = false;     // expected: a repeat
    bool ventana = false;      // expected: the window keeps it
  };
  const std::optional<bool> sin;
  const std::optional<bool> nueva = false, repite = true;
  struct Caso {
    const char* nombre;
    std::vector<Evento> eventos;
  } casos[] = {
      {"la moneda sostenida",
       {{'p', nueva, true, false, true}, {'p', repite, true, true, true}, {'p', repite, true, true, true},
        {'s', sin, false, false, true}}},
      {"la ventana la tomó y la página dijo texto mientras seguía abajo",
       {{'p', nueva, true, false, true}, {'p', repite, false, true, true}, {'s', sin, false, false, true}}},
      {"la página la tuvo primero: suelta para la página",
       {{'p', nueva, false, false, false}, {'p', repite, false, true, false}, {'p', repite, true, true, true},
        {'s', sin, false, false, false}}},
      {"sostenida a través del foco perdido, según X",
       {{'p', nueva, true, false, true}, {'f'}, {'p', repite, true, true, true}, {'s', sin, false, false, true}}},
      {"sostenida antes de tener el foco, según X",
       {{'p', repite, true, true, true}, {'p', repite, false, true, true}, {'s', sin, false, false, true}}},
      {"soltada en otra ventana y pulsada otra vez, según X",
       {{'p', nueva, true, false, true}, {'f'}, {'p', nueva, true, false, true}, {'s', sin, false, false, true}}},
      {"sin la palabra de X, una tecla abajo repite",
       {{'p', sin, true, false, true}, {'p', sin, true, true, true}, {'s', sin, false, false, true},
        {'p', sin, true, false, true}}},
      {"sin la palabra de X, tras perder el foco es nueva",
       {{'p', sin, true, false, true}, {'f'}, {'p', sin, true, false, true}, {'p', sin, true, true, true}}},
      {"una suelta sin pulsación vista es de la página", {{'s', sin, false, false, false}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    rk::shell::TeclasAbajo t;
    int n = 0;
    for (const Evento& e : c.eventos) {
      SCOPED_TRACE(n++);
      if (e.tipo == 'f') {
        t.foco_perdido();
      } else if (e.tipo == 's') {
        EXPECT_EQ(t.soltada(54), e.ventana);
      } else {
        EXPECT_EQ(t.pulsada(54, e.x), e.repetida);
        EXPECT_EQ(t.quedarse(54, e.programa), e.ventana);
      }
    }
  }
}
