#pragma once
// The files a scan writes into the cache (covers, karaoke extractions), published together.
// Each is written under a temporary name as the scan goes; at its end the file system is
// flushed once and every one is renamed into place. Thousands of files then cost one wait
// for the disk instead of one each (a flush per file took a first scan several times as long
// as a rescan), and a power cut still never leaves a short file under a final name, which
// every later scan would reuse.

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rk::catalogo {

class CachePendiente {
 public:
  CachePendiente() = default;
  CachePendiente(const CachePendiente&) = delete;
  CachePendiente& operator=(const CachePendiente&) = delete;
  // What was not published is removed.
  ~CachePendiente();

  // A finished temporary file that becomes `destino` at publication. Any thread.
  void anotar(std::filesystem::path temporal, std::filesystem::path destino);

  // Where the content of `destino` can be read before the publication: its temporary file
  // while it waits, else `destino` itself.
  std::filesystem::path lectura(const std::filesystem::path& destino) const;

  // Flushes and renames every file noted so far, on up to `hilos` threads. Answers the
  // destinations (as text) that could not be published: nothing is under those names.
  std::unordered_set<std::string> publicar(std::size_t hilos = 1);

 private:
  mutable std::mutex m_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pendientes_;  // temporary, destination
  std::unordered_map<std::string, std::filesystem::path> por_destino_;
};

}  // namespace rk::catalogo
