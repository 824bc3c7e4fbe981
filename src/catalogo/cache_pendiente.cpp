#include "catalogo/cache_pendiente.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "catalogo/en_paralelo.h"
#include "comun/archivo_atomico.h"
#include "comun/descriptor.h"

namespace rk::catalogo {

CachePendiente::~CachePendiente() {
  for (const auto& [temporal, destino] : pendientes_) ::unlink(temporal.c_str());
}

void CachePendiente::anotar(std::filesystem::path temporal, std::filesystem::path destino) {
  std::lock_guard<std::mutex> l(m_);
  por_destino_[destino.native()] = temporal;
  pendientes_.emplace_back(std::move(temporal), std::move(destino));
}

std::filesystem::path CachePendiente::lectura(const std::filesystem::path& destino) const {
  std::lock_guard<std::mutex> l(m_);
  auto it = por_destino_.find(destino.native());
  return it == por_destino_.end() ? destino : it->second;
}

std::unordered_set<std::string> CachePendiente::publicar(std::size_t hilos) {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pendientes;
  {
    std::lock_guard<std::mutex> l(m_);
    pendientes.swap(pendientes_);
    por_destino_.clear();
  }
  // Thousands of files after a first scan: their look-ups and renames go side by side.
  auto repartir = [&](auto&& hacer) {
    std::atomic<std::size_t> siguiente{0};
    en_paralelo(std::min(hilos, pendientes.size() / 256 + 1), [&] {
      for (std::size_t i; (i = siguiente.fetch_add(1)) < pendientes.size();) hacer(i);
    });
  };
  // One flush of each file system that holds them (the cache is usually one), then the
  // renames; a file system that cannot be flushed has its files flushed one by one.
  std::vector<std::optional<dev_t>> sistema(pendientes.size());
  repartir([&](std::size_t i) {
    struct stat st {};
    if (::stat(pendientes[i].first.c_str(), &st) == 0) sistema[i] = st.st_dev;
  });
  std::unordered_map<dev_t, bool> sistemas;
  for (std::size_t i = 0; i < pendientes.size(); ++i) {
    if (!sistema[i]) continue;
    auto [it, nuevo] = sistemas.try_emplace(*sistema[i], false);
    if (nuevo) {
      comun::Descriptor d(::open(pendientes[i].first.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
      it->second = d && ::syncfs(d.fd()) == 0;
    }
  }
  std::mutex m;
  std::unordered_set<std::string> fallidos;
  repartir([&](std::size_t i) {
    const auto& [temporal, destino] = pendientes[i];
    bool hecho = false;
    if (sistema[i] && sistemas.at(*sistema[i])) {
      hecho = ::rename(temporal.c_str(), destino.c_str()) == 0;
      if (!hecho) ::unlink(temporal.c_str());
    } else {
      hecho = comun::archivo_temporal_publicar(temporal, destino).ok();
    }
    // A destination written twice (or by another scan) may be there all the same.
    struct stat st {};
    if (!hecho && !(::stat(destino.c_str(), &st) == 0 && S_ISREG(st.st_mode))) {
      std::lock_guard<std::mutex> l(m);
      fallidos.insert(destino.native());
    }
  });
  return fallidos;
}

}  // namespace rk::catalogo
