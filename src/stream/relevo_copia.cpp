/*
 * Passes body pieces through a ring with one write count and two read counts, which only grow and
 * are taken modulo kAnillo to find a place. escribir() fills free space and wakes the threads in
 * hilo(); each hands its stretch to entregar(), moves its own count on and wakes escribir() again.
 * While threads run, counts and flags change under the lock, but copying, sending and writing go
 * on outside it.
 */
#include "stream/relevo_copia.h"

#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace rk::stream {

CopiaRelevo::CopiaRelevo(Conexion& pagina, std::optional<comun::ArchivoParcial> parcial, Modo modo)
    : pagina_(pagina), parcial_(std::move(parcial)), parcial_fuera_(!parcial_) {
  if (modo == Modo::en_linea) return;
  try {
    anillo_ = std::make_unique_for_overwrite<char[]>(kAnillo);
    envio_ = std::thread([this] { hilo(Destino::pagina); });
    if (parcial_) guardado_hilo_ = std::thread([this] { hilo(Destino::parcial); });
    en_hilos_ = true;
  } catch (const std::exception&) {
    // No memory or no thread: the caller's thread sends and writes.
    detener_hilos();
    cancelado_ = false;
  }
}

CopiaRelevo::~CopiaRelevo() {
  if (en_hilos_ && !terminada_) (void)::shutdown(pagina_.descriptor(), SHUT_RDWR);
  detener_hilos();
}

void CopiaRelevo::detener_hilos() {
  {
    // Set under the lock, so a thread that has just checked its condition cannot miss the wake-up.
    std::lock_guard bloqueo(cerrojo_);
    cancelado_ = true;
  }
  hay_datos_.notify_all();
  if (envio_.joinable()) envio_.join();
  if (guardado_hilo_.joinable()) guardado_hilo_.join();
}

// The slower reader decides: with puesto_ at 1,000,000, enviado_ at 900,000 and guardado_ at
// 600,000, 648,576 bytes are free. Once the file is out its count stands still and must not hold
// the page back.
std::uint64_t CopiaRelevo::libre() const {
  std::uint64_t mas_atras = enviado_;
  if (!parcial_fuera_) mas_atras = std::min(mas_atras, guardado_);
  return kAnillo - (puesto_ - mas_atras);
}

bool CopiaRelevo::entregar(Destino destino, std::string_view tramo) {
  if (destino == Destino::pagina) return pagina_.escribir(tramo).ok();
  if (parcial_->escribir(tramo)) return true;
  // The space goes back at once.
  parcial_->abandonar();
  return false;
}

bool CopiaRelevo::escribir(std::string_view pieza) {
  if (!en_hilos_) {
    if (pagina_fuera_ || !entregar(Destino::pagina, pieza)) {
      pagina_fuera_ = true;
      return false;
    }
    if (!parcial_fuera_ && !entregar(Destino::parcial, pieza)) parcial_fuera_ = true;
    return true;
  }
  while (!pieza.empty()) {
    std::unique_lock bloqueo(cerrojo_);
    hay_sitio_.wait(bloqueo, [&] { return pagina_fuera_ || libre() > 0; });
    if (pagina_fuera_) return false;
    const std::size_t desde = static_cast<std::size_t>(puesto_ % kAnillo);
    // One copy stops at the ring's end: from place 1,048,000 a 1000-byte piece goes in as 576
    // bytes, then 424 at the start.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({libre(), kAnillo - desde, pieza.size()}));
    bloqueo.unlock();
    // Readers never look past puesto_, and this space is behind both of them.
    std::memcpy(anillo_.get() + desde, pieza.data(), n);
    bloqueo.lock();
    puesto_ += n;
    bloqueo.unlock();
    hay_datos_.notify_all();
    pieza.remove_prefix(n);
  }
  return true;
}

void CopiaRelevo::hilo(Destino destino) {
  pthread_setname_np(pthread_self(), destino == Destino::pagina ? "medios-envio" : "medios-parcial");
  std::uint64_t& cursor = destino == Destino::pagina ? enviado_ : guardado_;
  // The file is of no use once the page is gone; the page is served without the file.
  auto fuera = [&] { return destino == Destino::pagina ? pagina_fuera_ : pagina_fuera_ || parcial_fuera_; };
  std::unique_lock bloqueo(cerrojo_);
  for (;;) {
    hay_datos_.wait(bloqueo, [&] { return cancelado_ || fuera() || cursor < puesto_ || fin_; });
    // fin_ wakes the thread but does not end it: it leaves only when its count reaches puesto_, so
    // what remains in the ring still goes out.
    if (cancelado_ || fuera() || cursor == puesto_) return;
    const std::size_t desde = static_cast<std::size_t>(cursor % kAnillo);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({puesto_ - cursor, kAnillo - desde, kTramo}));
    bloqueo.unlock();
    const bool hecho = entregar(destino, {anillo_.get() + desde, n});
    bloqueo.lock();
    if (hecho) {
      cursor += n;
    } else if (destino == Destino::pagina) {
      pagina_fuera_ = true;
      // The file's thread may be asleep waiting for data, and has to see that the page is gone.
      hay_datos_.notify_all();
    } else {
      parcial_fuera_ = true;
    }
    hay_sitio_.notify_one();
  }
}

std::optional<comun::ArchivoParcial> CopiaRelevo::terminar() {
  terminada_ = true;
  if (en_hilos_) {
    {
      std::lock_guard bloqueo(cerrojo_);
      fin_ = true;
    }
    hay_datos_.notify_all();
    if (envio_.joinable()) envio_.join();
    if (guardado_hilo_.joinable()) guardado_hilo_.join();
  }
  if (pagina_fuera_ || parcial_fuera_) return std::nullopt;
  return std::move(parcial_);
}

}  // namespace rk::stream
