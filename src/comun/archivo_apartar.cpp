/*
 * Moves an unusable file aside under a dated name and thins out the earlier copies. The name is
 * built from the given time, and numbered variants are tried until a rename succeeds without
 * replacing anything. Only after that success is the folder scanned for older copies, whose names
 * alone decide their age. Problems while pruning are ignored, so they never turn a successful move
 * into a failure.
 */
#include "comun/archivo_apartar.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comun/error_sistema.h"

namespace rk::comun {
namespace {

// rename without replacing; file systems without that flag get a check and a plain rename.
int renombrar_sin_reemplazar(const std::filesystem::path& de, const std::filesystem::path& a) {
  if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A plain rename replaces an existing target, so a taken name has to be reported here for the
  // caller to try the next one.
  if (::access(a.c_str(), F_OK) == 0) return EEXIST;
  return ::rename(de.c_str(), a.c_str()) == 0 ? 0 : errno;
}

// The order of a copy's name after "<file>.danado-": "YYYY-MM-DD-HHMMSS" and the number
// added after it (1 without one); none for a name of another form.
std::optional<std::pair<std::string, long>> orden_copia(std::string_view resto) {
  constexpr std::string_view forma = "0000-00-00-000000";
  if (resto.size() < forma.size()) return std::nullopt;
  for (std::size_t i = 0; i < forma.size(); ++i) {
    const bool cifra = resto[i] >= '0' && resto[i] <= '9';
    // In the pattern a '0' stands for any digit; the other characters must match exactly.
    if (forma[i] == '0' ? !cifra : resto[i] != forma[i]) return std::nullopt;
  }
  std::string_view numero = resto.substr(forma.size());
  long n = 1;
  if (!numero.empty()) {
    // A dash and one to four digits, enough for "-1000", the highest number archivo_apartar tries.
    if (numero[0] != '-' || numero.size() < 2 || numero.size() > 5) return std::nullopt;
    n = 0;
    for (char c : numero.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
  }
  // The date part has a fixed width, so comparing it as text follows time. The number is compared
  // as a number, which puts 10 after 2.
  return std::pair{std::string(resto.substr(0, forma.size())), n};
}

// Removes the copies of `ruta`'s file beyond the newest kCopiasApartadas, `nueva` among them.
void copias_podar(const std::filesystem::path& ruta, const std::filesystem::path& nueva) {
  const std::string prefijo = ruta.filename().string() + kMarcaApartada;
  std::vector<std::pair<std::pair<std::string, long>, std::filesystem::path>> copias;
  const std::filesystem::path carpeta = ruta.has_parent_path() ? ruta.parent_path() : ".";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    // The new copy stays out of the list, so it survives even if the clock went back and its name
    // looks oldest.
    if (!nombre.starts_with(prefijo) || nombre == nueva.filename().string()) continue;
    if (auto orden = orden_copia(std::string_view(nombre).substr(prefijo.size())))
      copias.emplace_back(std::move(*orden), it->path());
  }
  std::sort(copias.begin(), copias.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Newest first, and one place is reserved for the new copy: with a limit of 3 and four older
  // copies, indexes 0 and 1 stay, 2 and 3 go.
  for (std::size_t i = kCopiasApartadas - 1; i < copias.size(); ++i) (void)::unlink(copias[i].second.c_str());
}

}  // namespace

Resultado<std::filesystem::path> archivo_apartar(const std::filesystem::path& ruta,
                                                 std::chrono::system_clock::time_point cuando) {
  std::time_t t = std::chrono::system_clock::to_time_t(cuando);
  std::tm local{};
  ::localtime_r(&t, &local);
  char fecha[32];
  std::strftime(fecha, sizeof fecha, "%Y-%m-%d-%H%M%S", &local);
  const std::string base = ruta.string() + kMarcaApartada + fecha;
  for (int n = 1; n <= 1000; ++n) {
    std::filesystem::path destino = n == 1 ? base : base + "-" + std::to_string(n);
    int e = renombrar_sin_reemplazar(ruta, destino);
    if (e == 0) {
      copias_podar(ruta, destino);
      return destino;
    }
    // Only a taken name is worth another try; any other error would come back for every number.
    if (e != EEXIST) return fallo_sistema(e);
  }
  return fallo_sistema(EEXIST);
}

}  // namespace rk::comun
