#pragma once
// The body of the command catalogo_local: the cached catalogue, or a scan of the settings'
// music folders stored when the folders did not change while it ran. It takes what it
// needs of the application state explicitly, so it runs without the shell.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalogo/catalogo_compacto.h"
#include "catalogo/escaneo.h"
#include "catalogo/pista.h"
#include "comun/progreso.h"

namespace rk::catalogo {

struct EntornoCatalogoLocal {
  std::filesystem::path carpeta_cache;
  // A copy of the settings' music folders, taken under the settings lock.
  std::function<std::vector<std::string>()> carpetas_leer;
  // The catalogue lock and the slot it guards (never held together with the settings lock).
  std::mutex& cerrojo_catalogo;
  CatalogoGuardado& catalogo;
  // Guarded by the catalogue lock; the settings save raises it when it empties the slot
  // after changing the folders. A scan stores its result only while it still holds the
  // value read before the folders were.
  const std::uint64_t& generacion_carpetas;
  OpcionesEscaneo opciones = {};
};

// A scan still to run: the folders it reads and the generation they belong to.
struct EscaneoPendiente {
  std::vector<std::string> carpetas;
  std::uint64_t generacion = 0;
};

// The quick part: the cached catalogue when there is one and no rescan is asked for,
// else the scan to run.
std::variant<CatalogoGuardado, EscaneoPendiente> catalogo_local_preparar(const EntornoCatalogoLocal& e, bool recargar);

// The blocking part (run it on the blocking pool): scans, stores the result when the
// folders are still those it scanned, and answers the result's columns text either way.
std::string catalogo_local_escanear(const EntornoCatalogoLocal& e, EscaneoPendiente pendiente,
                                   const comun::CanalProgreso& canal);

// The plain JSON form of a catalogue's columns text ({"pistas":[...],"categorias":[...]}).
std::string catalogo_plano(std::string_view columnas);

// Both parts in line; answers the catalogue's plain JSON text.
std::string catalogo_local(const EntornoCatalogoLocal& e, bool recargar, const comun::CanalProgreso& canal);

// Empties a catalogue slot; the catalogue itself is freed once its last reader lets go.
void catalogo_soltar(CatalogoGuardado& catalogo);

}  // namespace rk::catalogo
