#pragma once
// A file written piece by piece that takes its final name only when whole: a download, an
// export, a cache entry, an extracted archive entry, a file written whole at once.
//
//   auto p = comun::ArchivoParcial::crear(destino, [&] { return carpeta / (".x-" + id + ".part"); });
//   if (!p) return p.fallo();
//   ... p->escribir(pieza) ...
//   if (auto hecho = p->terminar(); !hecho) return hecho;  // on the disk, renamed, folder flushed
//   // destroyed before terminar() succeeded (an error, a cancel): the file is removed
//
// The partial name is always created new: never an existing file, never through a link, so
// nothing planted under it is written through or truncated, and two writers of the same
// destination write two files (the last rename wins).
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <source_location>
#include <string_view>

#include "comun/descriptor.h"
#include "comun/resultado.h"

namespace rk::comun {

class ArchivoParcial {
 public:
  enum class Durabilidad {
    // The bytes reach the disk before the name changes, and the folder after it: a power cut
    // leaves the old file or the whole new one.
    en_disco,
    // Nothing is flushed: for what is made again from its source (covers, extracted entries),
    // whose readers tell a short file by its size.
    reconstruible,
  };

  // Answers the path to try for the partial file; asked again while the one it gave is taken
  // (up to 16 times; a name given twice in a row is not tried again). It may answer the
  // destination itself: the file is then written in place and never renamed.
  using Nombrar = std::function<std::filesystem::path()>;

  // Creates the partial file for `destino` with `modo` reduced by the umask. A failure carries
  // the system's text and errno (EEXIST when every name was taken). Writing to the disk, and
  // flushing it for en_disco, may take seconds: never on the window's thread
  // (comun/hilo_ventana.h), which this checks, and the flushes check again.
  static Resultado<ArchivoParcial> crear(std::filesystem::path destino, const Nombrar& nombrar, mode_t modo = 0644,
                                         Durabilidad durabilidad = Durabilidad::en_disco,
                                         std::source_location donde = std::source_location::current());
  // The same under a hidden name beside `destino`, ".{name}.{16 hex}.tmp", which
  // archivo_atomico_limpiar_restos sweeps after a kill.
  static Resultado<ArchivoParcial> crear(std::filesystem::path destino, mode_t modo = 0644,
                                         Durabilidad durabilidad = Durabilidad::en_disco,
                                         std::source_location donde = std::source_location::current());

  ArchivoParcial(ArchivoParcial&& otro) noexcept;
  ArchivoParcial& operator=(ArchivoParcial&& otro) noexcept;
  ArchivoParcial(const ArchivoParcial&) = delete;
  ArchivoParcial& operator=(const ArchivoParcial&) = delete;
  ~ArchivoParcial() { abandonar(); }

  // Appends every byte; a failure (a full disk) leaves the file to be abandoned.
  Resultado<void> escribir(std::string_view datos);
  int fd() const { return archivo_.fd(); }
  std::uint64_t escritos() const { return escritos_; }
  const std::filesystem::path& ruta() const { return ruta_; }

  // The two steps of terminar(), for callers that tell their failures apart:
  // flushes the bytes to the disk (en_disco) and closes the file;
  Resultado<void> asentar(std::source_location donde = std::source_location::current());
  // then, once closed, renames it over the destination (replacing what is there) and flushes
  // the folder (en_disco; a failed folder flush only weakens durability). From here on the
  // file is the destination's, no longer this one's to remove.
  Resultado<void> colocar(std::source_location donde = std::source_location::current());
  Resultado<void> terminar(std::source_location donde = std::source_location::current());

  // Closes and removes the file now, unless it became the destination or is no longer the
  // one created here (another writer put its own under a shared name).
  void abandonar();

 private:
  ArchivoParcial(Descriptor archivo, std::filesystem::path ruta, std::filesystem::path destino,
                 Durabilidad durabilidad, dev_t dispositivo, ino_t nodo);

  Descriptor archivo_;
  std::filesystem::path ruta_, destino_;
  Durabilidad durabilidad_ = Durabilidad::en_disco;
  dev_t dispositivo_ = 0;
  ino_t nodo_ = 0;
  std::uint64_t escritos_ = 0;
  bool armado_ = false;
};

// The folder a file named `ruta` lies in ("." for a bare name).
std::filesystem::path carpeta_de(const std::filesystem::path& ruta);

// A new hidden name beside `destino` for its partial file: ".{name}.{16 hex}.tmp".
std::filesystem::path ruta_oculta(const std::filesystem::path& destino);

}  // namespace rk::comun
