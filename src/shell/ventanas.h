#pragma once
#include <string>

namespace rk::shell {

enum class EventoVentana {
  Creada,
  CierrePedido,
  Destruida,
  Redimensionada,
  Movida,
  FocoCambiado,
  EscalaCambiada,
  ArchivoArrastrado,
  TemaCambiado,
  // The window manager confirmed that the window entered or left full screen.
  PantallaCompletaPuesta,
  PantallaCompletaQuitada,
  // The window drew its first frame on screen (once per window).
  Mostrada,
};

// What a window-event listener may do with the open windows.
class VentanasAbiertas {
 public:
  virtual ~VentanasAbiertas() = default;
  // True when a window with this label exists and all its web views bear that label.
  virtual bool es_ventana_simple(const std::string& etiqueta) = 0;
  // Same as the window's close button; false when the request could not be made.
  virtual bool pedir_cierre(const std::string& etiqueta) = 0;
};

}  // namespace rk::shell
