#pragma once
#include <filesystem>
#include <optional>

// The audio folder is fixed once at start-up and only read afterwards. It sits in this
// low-level module because the media server, the relay and the download store, which
// read it, already depend on the device identity.
namespace rk::equipo {

// Sets the folder if it is still unset; a later call changes nothing. True when it was set.
bool carpeta_audio_fijar(std::filesystem::path ruta);
// The folder, or none when start-up could not create it (or has not run).
std::optional<std::filesystem::path> carpeta_audio();

}  // namespace rk::equipo
