/*
 * Writes whole files through ArchivoParcial and clears away temporary files left by writes that
 * never finished. The three writers share one sequence, create, write, finish, and stop at the
 * first failure; they differ in the durability they ask for and in the name they write under.
 * Cleaning recognises leftovers purely by the form of their names, for one target or for a whole
 * folder. A helper creates folders and checks the result.
 */
#include "comun/archivo_atomico.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "comun/archivo_parcial.h"
#include "comun/error_sistema.h"

namespace rk::comun {

namespace {

// Atomic because it may be set while another thread is writing; null means no hook.
std::atomic<GanchoSincronizar> g_gancho_sincronizar{nullptr};

}  // namespace

void archivo_atomico_gancho_sincronizar(GanchoSincronizar gancho) { g_gancho_sincronizar.store(gancho); }

Resultado<void> archivo_escribir_atomico(const std::filesystem::path& destino, std::string_view contenido, mode_t modo,
                                         std::source_location donde) {
  auto parcial = ArchivoParcial::crear(destino, modo, ArchivoParcial::Durabilidad::en_disco, donde);
  if (!parcial) return parcial.fallo();
  if (auto escrito = parcial->escribir(contenido); !escrito) return escrito;
  // Runs with the content written but the file not yet finished. Only this writer calls the hook.
  if (auto gancho = g_gancho_sincronizar.load()) gancho(destino);
  return parcial->terminar(donde);
}

Resultado<void> archivo_escribir_sin_asentar(const std::filesystem::path& destino, std::string_view contenido,
                                             mode_t modo, std::source_location donde) {
  auto parcial = ArchivoParcial::crear(destino, modo, ArchivoParcial::Durabilidad::reconstruible, donde);
  if (!parcial) return parcial.fallo();
  if (auto escrito = parcial->escribir(contenido); !escrito) return escrito;
  return parcial->terminar(donde);
}

Resultado<void> archivo_escribir_reconstruible(const std::filesystem::path& destino, std::string_view contenido,
                                               mode_t modo, std::source_location donde) {
  // A free name is written in place: one change of the folder instead of two (a temporary
  // name and a rename), which counts when a scan writes thousands into one folder. Readers
  // tell a file still being written by its size, as they tell one cut by a power failure.
  bool primero = true;
  // The name function offers the target itself on its first call and a hidden temporary name on
  // each later one.
  auto parcial = ArchivoParcial::crear(
      destino, [&] { return std::exchange(primero, false) ? destino : ruta_oculta(destino); }, modo,
      ArchivoParcial::Durabilidad::reconstruible, donde);
  if (!parcial) return parcial.fallo();
  if (auto escrito = parcial->escribir(contenido); !escrito) return escrito;
  return parcial->terminar(donde);
}

namespace {

// The writer's temporary name ".{name}.{16 hex}.tmp"; `nombre` empty: of any file.
bool es_temporal(std::string_view archivo, std::string_view nombre) {
  constexpr std::string_view sufijo = ".tmp";
  constexpr std::size_t kDigitos = 16;
  // The shortest match has 23 characters: dot, one-letter name, dot, 16 digits, ".tmp". The check
  // also keeps the subtractions below from wrapping around.
  if (archivo.size() < 1 + 1 + kDigitos + sufijo.size() + 1 || archivo.front() != '.' || !archivo.ends_with(sufijo))
    return false;
  const std::string_view resto = archivo.substr(0, archivo.size() - sufijo.size());
  const std::string_view digitos = resto.substr(resto.size() - kDigitos);
  if (digitos.find_first_not_of("0123456789abcdef") != std::string_view::npos) return false;
  const std::string_view cabeza = resto.substr(0, resto.size() - kDigitos);  // ".{name}."
  if (cabeza.size() < 3 || cabeza.back() != '.') return false;
  // Without its two outer dots, ".ajustes.json." is compared as "ajustes.json", so leftovers of
  // other files in the folder are not touched.
  return nombre.empty() || cabeza.substr(1, cabeza.size() - 2) == nombre;
}

std::size_t temporales_quitar(const std::filesystem::path& carpeta, std::string_view nombre) {
  std::size_t quitados = 0;
  std::error_code ec;
  // A folder that can't be read ends the loop quietly, and the count covers what was removed until
  // then. Age plays no part: a temporary file still being written matches as well.
  for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    if (!es_temporal(it->path().filename().string(), nombre)) continue;
    // unlink never removes a folder, whatever its name.
    if (::unlink(it->path().c_str()) == 0) ++quitados;
  }
  return quitados;
}

}  // namespace

std::size_t archivo_atomico_limpiar_restos(const std::filesystem::path& destino) {
  const std::string nombre = destino.filename().string();
  // An empty name means "any file" to temporales_quitar, so a path ending in "/" would otherwise
  // clear the leftovers of every file in that folder.
  if (nombre.empty()) return 0;
  return temporales_quitar(carpeta_de(destino), nombre);
}

std::size_t archivo_atomico_limpiar_carpeta(const std::filesystem::path& carpeta) {
  return temporales_quitar(carpeta, {});
}

Resultado<void> carpeta_crear(const std::filesystem::path& carpeta) {
  // The parent of a bare file name is empty: there is nothing to create, and that counts as
  // success.
  if (carpeta.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec) return fallo_sistema(ec.value());
  // Catches a path that exists but is something other than a folder, in case create_directories
  // reported no error for it.
  if (!std::filesystem::is_directory(carpeta, ec)) return fallo_sistema(ENOTDIR);
  return {};
}

}  // namespace rk::comun
