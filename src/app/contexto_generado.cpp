#include "app/contexto_generado.h"

namespace rk::app {
namespace {

const unsigned char kIconoVentana[] = {
#include "app/icono_ventana.inc"
};
static_assert(sizeof(kIconoVentana) == 32 * 32 * 4);

}  // namespace

shell::ContextoGenerado contexto_generado(const shell::TablaRecursos& recursos) {
  shell::ContextoGenerado ctx;
  ctx.nombre = kNombreProducto;
  ctx.version = comun::kVersion;
  ctx.identificador = kIdentificador;
  ctx.agente_ventanas_pagina = kAgentePantalla;

  shell::ConfigVentana main;
  main.etiqueta = "main";
  main.pagina = "index.html";
  main.titulo = kNombreProducto;
  main.agente_usuario = kAgenteVentanaPrincipal;
  main.ancho = 1280;
  main.alto = 820;
  main.min_ancho = 360;
  main.min_alto = 480;
  main.centrada = true;
  // What the view shows until the page paints its first frame: the loading background of
  // web/index.html (keep the two alike). A loaded machine paints late, and the waiting screen
  // goes at the load's end.
  main.color_fondo = "#0a2a5c";
  ctx.ventanas.push_back(main);

  ctx.icono = {kIconoVentana, 32, 32};
  ctx.recursos = recursos;
  return ctx;
}

}  // namespace rk::app
