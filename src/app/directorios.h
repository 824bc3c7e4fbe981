#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace rk::app {

inline constexpr const char* kIdentificadorApp = "com.borvane.rukcantarel";

// What the per-user directories are made from; read from the process, or given by tests.
struct EntornoDirectorios {
  std::optional<std::string> home;        // $HOME, else the password database's entry
  std::optional<std::string> xdg_config;  // $XDG_CONFIG_HOME
  std::optional<std::string> xdg_cache;   // $XDG_CACHE_HOME
  std::optional<std::string> tmpdir;      // $TMPDIR

  static EntornoDirectorios del_proceso();
};

struct Directorios {
  std::filesystem::path config;  // holds ajustes.json and equipo.json
  std::filesystem::path cache;   // carpeta_cache
};

// Configuration: $XDG_CONFIG_HOME (absolute) or ~/.config, joined with the application id;
// "." without either. Cache: $XDG_CACHE_HOME (absolute) or ~/.cache, joined with the id;
// without either, a private folder of this user in the temporary directory.
// Creates nothing except that private folder.
Directorios directorios_resolver(const EntornoDirectorios& entorno);

// The configuration folder alone (the same as directorios_resolver's); creates nothing.
std::filesystem::path carpeta_config_resolver(const EntornoDirectorios& entorno);

// The cache folder alone, without that fallback: none when neither variable gives one (the
// update download uses no other folder).
std::optional<std::filesystem::path> carpeta_cache_resolver(const EntornoDirectorios& entorno);

// A user's login name, as messages name the owner of a folder or file; its number when the
// password database has no name for it.
std::string usuario_nombre(uid_t uid);

// The private cache folder inside a shared temporary directory: "<tmp>/<id>-<uid>", made
// with mode 0700 and accepted only when it is a real folder (not a link) owned by us, closed
// to others if it was not; otherwise a fresh unique folder beside it.
std::filesystem::path cache_temporal_privada(const std::filesystem::path& temporal);

}  // namespace rk::app
