#pragma once
// A file that holds the latest state of something that changes often (a song's position, a
// window's state), written whole and off the caller's thread.
//
//   ArchivoVigente f(ruta, 0600, [](std::function<void()> fn) { pool.run(std::move(fn)); });
//   f.poner(texto);     // any thread; returns at once
//   f.asentar(5s);      // waits until the file holds the last text (the exit, tests)
//
// Each `poner` replaces the text that waits to be written. One writer at a time takes the
// newest waiting text and writes it with archivo_escribir_sin_asentar (its folder made first),
// so the texts put while a write runs fold into one next write, and an older text never lands
// after a newer one. A text equal to the one the file already holds is not written again. A
// failed write is written to standard error once, until one works again; the next text is tried
// all the same.
//
// Nothing is flushed to the disk: once a write returns, the system holds the file, so a crash of
// the program loses nothing the writer got to; a power cut may leave the file short or empty (its
// readers refuse what does not read), and what such files hold matters only to the run that falls
// and the one that takes over from it. A file that must outlive a power cut is not one of these.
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
  // A text the caller keeps too (a large one): shared, never copied.
  using Texto = std::shared_ptr<const std::string>;

  ArchivoVigente(std::filesystem::path ruta, mode_t modo, Ejecutor ejecutor);
  // A writer on its way keeps what it needs; it is not waited for.
  ~ArchivoVigente() = default;
  ArchivoVigente(const ArchivoVigente&) = delete;
  ArchivoVigente& operator=(const ArchivoVigente&) = delete;

  void poner(std::string texto);
  void poner(Texto texto);
  // True once nothing waits and no write runs (the file holds the last text put, or its
  // write failed); false when `limite` passed first.
  bool asentar(std::chrono::milliseconds limite);

  struct Estado;

 private:
  std::shared_ptr<Estado> e_;
  Ejecutor ejecutor_;
};

}  // namespace rk::comun
