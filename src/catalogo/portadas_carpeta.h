#pragma once
// The folder covers of one scan, looked up once per folder and shared by the readers. The
// readers take a library's candidates in walk order, so they usually ask for the same new
// folder together: the first one looks it up (and copies its image into the cache) while
// the others wait for its answer, instead of each copying the same image again.

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace rk::catalogo {

class PortadasCarpeta {
 public:
  // buscar(archivo): the cover of the folder that holds `archivo`, as the cache path.
  using Buscar = std::function<std::optional<std::string>(const std::string& archivo)>;
  explicit PortadasCarpeta(Buscar buscar) : buscar_(std::move(buscar)) {}

  // The cover of the folder holding `archivo` (a path as text). Any thread; a failure of the
  // look-up reaches every caller waiting for that folder, and the next call tries again.
  std::optional<std::string> de(const std::string& archivo);

 private:
  Buscar buscar_;
  std::mutex m_;
  std::unordered_map<std::string, std::shared_future<std::optional<std::string>>> carpetas_;
};

}  // namespace rk::catalogo
