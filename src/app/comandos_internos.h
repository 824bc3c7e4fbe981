#pragma once
#include "app/contestacion.h"

// Commands the dispatcher answers itself, on the UI thread.
namespace rk::app {

inline constexpr const char* kTextoSinPanelRedes =
    "No se encontró un panel de configuración de redes. Instala NetworkManager o abre los ajustes de tu escritorio.";

// Starts the first network settings program found, detached.
Contestacion wifi_ajustes_sistema();

}  // namespace rk::app
