#pragma once
// A file that holds the latest state of something that changes often (a song's position, a
// window's state), written whole and off the caller's thread.
//
//   ArchivoVigente f(ruta, 0600, [](std::function<void()> fn) { pool.run(std::move(fn)); });
//   f.poner(texto);     // any thread; returns at once
//   f.asentar(5s);      // waits until the file holds the last text (the exit, tests)
//
// Each `poner` replaces the text that waits to be written. One writer at a time takes the
// newest waiting text and writes it with archivo_escribir_atomico (its folder made first), so
// the texts put while a write runs fold into one next write, and an older text never lands
// after a newer one. A failed write is written to standard error once, until one works again;
// the next text is tried all the same.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace rk::comun {

class ArchivoVigente {
 public:
  // Runs one write off the caller's thread.
  using Ejecutor = std::function<void(std::function<void()>)>;

  ArchivoVigente(std::filesystem::path ruta, mode_t modo, Ejecutor ejecutor);
  // A writer on its way keeps what it needs; it is not waited for.
  ~ArchivoVigente() = default;
  ArchivoVigente(const ArchivoVigente&) = delete;
  ArchivoVigente& operator=(const ArchivoVigente&) = delete;

  void poner(std::string texto);
  // True once nothing waits and no write runs (the file holds the last text put, or its
  // write failed); false when `limite` passed first.
  bool asentar(std::chrono::milliseconds limite);

  struct Estado;

 private:
  std::shared_ptr<Estado> e_;
  Ejecutor ejecutor_;
};

}  // namespace rk::comun
