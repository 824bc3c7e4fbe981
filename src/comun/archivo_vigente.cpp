#include "comun/archivo_vigente.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>

#include "comun/archivo_atomico.h"

namespace rk::comun {

struct ArchivoVigente::Estado {
  std::filesystem::path ruta;
  mode_t modo = 0600;
  std::mutex m;
  std::condition_variable cv;
  Texto pendiente;
  Texto escrito;  // what the file holds, as far as this writer knows
  bool escribiendo = false;
  bool fallo = false;  // the last write failed: said once until one works

  void escribir() {
    std::unique_lock<std::mutex> l(m);
    while (pendiente) {
      Texto texto = std::move(pendiente);
      pendiente.reset();
      if (escrito && (escrito == texto || *escrito == *texto)) continue;
      l.unlock();
      auto r = carpeta_crear(ruta.parent_path());
      if (r) r = archivo_escribir_sin_asentar(ruta, *texto, modo);
      l.lock();
      if (!r && !fallo) {
        std::fprintf(stderr, "rukcantarel: no se pudo guardar %s: %s\n", ruta.c_str(), r.error().c_str());
        std::fflush(stderr);
      }
      fallo = !r;
      // After a failure the file holds whatever it held: the same text is tried again.
      escrito = r ? std::move(texto) : nullptr;
    }
    escribiendo = false;
    cv.notify_all();
  }
};

ArchivoVigente::ArchivoVigente(std::filesystem::path ruta, mode_t modo, Ejecutor ejecutor)
    : e_(std::make_shared<Estado>()), ejecutor_(std::move(ejecutor)) {
  e_->ruta = std::move(ruta);
  e_->modo = modo;
}

void ArchivoVigente::poner(std::string texto) { poner(std::make_shared<const std::string>(std::move(texto))); }

void ArchivoVigente::poner(Texto texto) {
  {
    std::lock_guard<std::mutex> l(e_->m);
    e_->pendiente = std::move(texto);
    // The writer on its way takes this text after the one it writes.
    if (e_->escribiendo) return;
    e_->escribiendo = true;
  }
  ejecutor_([e = e_] { e->escribir(); });
}

bool ArchivoVigente::asentar(std::chrono::milliseconds limite) {
  std::unique_lock<std::mutex> l(e_->m);
  return e_->cv.wait_for(l, limite, [&] { return !e_->escribiendo && !e_->pendiente; });
}

}  // namespace rk::comun
