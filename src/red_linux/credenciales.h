#pragma once
// One-shot credential files (".wifi-" and 16 hex digits in the cache folder): the Wi-Fi key
// reaches NetworkManager only through one of these, never on a command line.
#include <ctime>
#include <filesystem>
#include <string>

#include "comun/resultado.h"

namespace rk::red_linux {

inline constexpr const char* kPrefijoCredencial = ".wifi-";
inline constexpr const char* kTextoCredencialNoPreparada = "No se pudo preparar la credencial privada";
// Older than this many whole seconds, a credential file is a leftover of an interrupted run.
inline constexpr long kCredencialVidaSegundos = 120;

// Removes the regular ".wifi-" files of the folder older than the limit at `ahora`; links,
// folders, files with a time in the future and whatever cannot be read stay. Never fails.
void credenciales_barrer(const std::filesystem::path& carpeta, std::timespec ahora);
void credenciales_barrer(const std::filesystem::path& carpeta);

// A new credential file in the folder: created exclusively, 0600, holding the one line of
// NetworkManager's password-file format for a WPA key. Answers its path; on failure nothing
// is left behind.
comun::Resultado<std::filesystem::path> credencial_crear(const std::filesystem::path& carpeta,
                                                         const std::string& clave);

}  // namespace rk::red_linux
