#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/estados.h"
#include "app/contestacion.h"

// Commands the dispatcher answers itself, on the UI thread.
namespace rk::app {

struct EstadoPortadas {
  std::uint64_t imagenes = 0;
  std::uint64_t bytes = 0;
  std::uint64_t espera_segundos = 0;
};

// Counts <cache>/portadas-online without descending or following links: every entry's size,
// and the entries named *.jpg, *.png or *.webp as images. An unreadable folder counts as empty.
EstadoPortadas portadas_contar(const std::filesystem::path& carpeta_cache);
nlohmann::json portadas_estado_json(const EstadoPortadas& e);

// Asks a running update download to stop; the flag stays set until a download starts.
void version_cancelar(EstadoActualizador& estado);

inline constexpr const char* kTextoSinPanelRedes =
    "No se encontró un panel de configuración de redes. Instala NetworkManager o abre los ajustes de tu escritorio.";

// Starts the first network settings program found, detached.
Contestacion wifi_ajustes_sistema();

}  // namespace rk::app
