#pragma once
// A media file opened once for reading, as TagLib's stream: its metadata comes with the
// opening, reads go through one 8 KiB window, and seeking and the length cost no system
// call (TagLib asks for the length and seeks many times per file).

#include <sys/stat.h>
#include <taglib/tiostream.h>

#include <filesystem>
#include <string>

#include "comun/descriptor.h"

namespace rk::catalogo {

class FlujoArchivo : public TagLib::IOStream {
 public:
  static constexpr std::size_t kVentana = 8192;

  // Opens the file read-only (links followed); a failure leaves the stream closed.
  explicit FlujoArchivo(std::string ruta);
  explicit FlujoArchivo(const std::filesystem::path& ruta) : FlujoArchivo(ruta.native()) {}
  ~FlujoArchivo() override;
  FlujoArchivo(const FlujoArchivo&) = delete;
  FlujoArchivo& operator=(const FlujoArchivo&) = delete;

  // The opened file's metadata (valid while open).
  const struct stat& metadatos() const { return metadatos_; }

  TagLib::FileName name() const override { return ruta_.c_str(); }
  TagLib::ByteVector readBlock(unsigned long largo) override;
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long = 0, unsigned long = 0) override {}
  void removeBlock(unsigned long = 0, unsigned long = 0) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return fd_.valido(); }
  // Past the end is allowed (reads then give nothing); before the start leaves the position
  // as it was, as a failed fseek does.
  void seek(long desplazamiento, Position desde = Beginning) override;
  long tell() const override { return posicion_; }
  long length() override { return tamano_; }
  void truncate(long) override {}

 private:
  std::string ruta_;
  comun::Descriptor fd_;
  struct stat metadatos_ {};
  long tamano_ = 0;
  long posicion_ = 0;
  // What the window holds: bytes of the file from ventana_inicio_ on.
  std::string ventana_;
  long ventana_inicio_ = 0;
};

}  // namespace rk::catalogo
