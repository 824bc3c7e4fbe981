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
  // The page loads after this long, with the waiting screen counting down until then (a
  // window that comes back after a fall waits out the fall's wait in view).
  std::chrono::seconds espera_carga{0};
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
