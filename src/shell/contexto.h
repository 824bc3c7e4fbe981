#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/recursos.h"

namespace rk::shell {

// A window the shell creates, at start or at the page's request.
struct ConfigVentana {
  std::string etiqueta;
  std::string pagina = "index.html";
  std::string titulo;
  std::string agente_usuario;
  int ancho = 800;
  int alto = 600;
  int min_ancho = 0;
  int min_alto = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool centrada = true;
  bool redimensionable = true;
  bool decoraciones = true;
  bool foco = true;
  bool visible = true;
  bool pantalla_completa = false;
  std::optional<std::string> color_fondo;
  // Set for a window that comes back after a fall: it shows the waiting screen from its first
  // frame, counting down to this moment (on the monotonic clock), then loads its page, and the
  // screen goes once the page has loaded. A moment already passed loads the page at once, behind
  // the screen all the same: no blank view is ever seen.
  std::optional<std::chrono::steady_clock::time_point> espera_hasta;
};

struct Icono {
  const unsigned char* rgba = nullptr;
  int ancho = 0;
  int alto = 0;
};

// Everything the shell needs, built once before it starts and never changed.
struct ContextoGenerado {
  std::string nombre;
  std::string version;
  std::string identificador;
  // User agent of the windows the page creates (the external display).
  std::string agente_ventanas_pagina;
  std::string esquema = "rukcantarel";
  std::string origen_host = "app";
  std::vector<ConfigVentana> ventanas;
  Icono icono;
  TablaRecursos recursos;
};

}  // namespace rk::shell
