#pragma once
// How the relay hands a server reply's body on: to the page, and into the cache's partial
// file when the reply is kept. The transfer's thread (libcurl's callbacks) only copies each
// piece into a ring; one thread sends the ring to the page and another writes it to the
// file, each as much as has arrived in one call. On one thread the three would take turns,
// and a new file's writes (pages to allocate, blocks to reserve) cost more than the socket.
//
//   CopiaRelevo copia(conexion, std::move(parcial));   // parcial: none, or the partial file
//   ... copia.escribir(pieza) ...                      // false: the page went away, stop
//   std::optional<comun::ArchivoParcial> lleno = copia.terminar();  // after the page got every byte
//
// The ring is bounded: when the page reads slowly (or the disk writes slowly) the transfer
// waits, as it did when it sent and wrote itself, and the server feels it. Without threads to
// be had, escribir() sends and writes on the caller's thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "comun/archivo_parcial.h"
#include "stream/conexion.h"

namespace rk::stream {

class CopiaRelevo {
 public:
  static constexpr std::size_t kAnillo = 1 << 20;
  // The largest send or write of one call.
  static constexpr std::size_t kTramo = 256 << 10;

  enum class Modo { hilos, en_linea };

  // en_linea: the caller's thread sends and writes (what hilos falls back to without threads).
  CopiaRelevo(Conexion& pagina, std::optional<comun::ArchivoParcial> parcial, Modo modo = Modo::hilos);
  // Without terminar() the transfer was abandoned: the page's connection is shut (a send
  // blocked on a page that stopped reading ends at once), both threads stop, and the partial
  // file is removed.
  ~CopiaRelevo();
  CopiaRelevo(const CopiaRelevo&) = delete;
  CopiaRelevo& operator=(const CopiaRelevo&) = delete;

  // Appends a piece of the body. False once the page is gone: the transfer stops. A failed
  // file write only drops the partial file (the page is still served).
  bool escribir(std::string_view pieza);

  // Waits until the page has every byte (or is gone) and the file holds them (or failed).
  // Answers the partial file when every byte went into it and the page got them all.
  // Called once, after the last escribir().
  std::optional<comun::ArchivoParcial> terminar();

 private:
  enum class Destino { pagina, parcial };
  void hilo(Destino destino);
  bool entregar(Destino destino, std::string_view tramo);  // with the lock not held
  std::uint64_t libre() const;                             // with the lock held
  void detener_hilos();

  Conexion& pagina_;
  std::optional<comun::ArchivoParcial> parcial_;
  std::unique_ptr<char[]> anillo_;

  std::mutex cerrojo_;
  std::condition_variable hay_datos_, hay_sitio_;
  std::uint64_t puesto_ = 0;     // bytes put into the ring so far
  std::uint64_t enviado_ = 0;    // of those, sent to the page
  std::uint64_t guardado_ = 0;   // written to the file
  bool fin_ = false;             // no more pieces
  bool pagina_fuera_ = false;    // a send failed
  bool parcial_fuera_ = false;   // no file, or a write failed
  bool cancelado_ = false;       // the threads stop without finishing
  bool terminada_ = false;
  std::thread envio_, guardado_hilo_;
  bool en_hilos_ = false;
};

}  // namespace rk::stream
