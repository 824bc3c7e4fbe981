/*
 * Decodes one zip entry by letting libarchive read a small archive made up on the fly. A local
 * header is built in memory from the entry's record; the read callback gives it out first, then
 * whatever the byte source delivers. The main loop pulls decoded blocks and pushes them to the
 * destination until the data ends.
 */
#include "catalogo/zip_libarchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

namespace rk::catalogo {

namespace {

void le16(std::vector<unsigned char>& v, std::uint16_t x) {
  v.push_back(static_cast<unsigned char>(x));
  v.push_back(static_cast<unsigned char>(x >> 8));
}

void le32(std::vector<unsigned char>& v, std::uint32_t x) {
  le16(v, static_cast<std::uint16_t>(x));
  le16(v, static_cast<std::uint16_t>(x >> 16));
}

void le64(std::vector<unsigned char>& v, std::uint64_t x) {
  le32(v, static_cast<std::uint32_t>(x));
  le32(v, static_cast<std::uint32_t>(x >> 32));
}

std::vector<unsigned char> cabecera_local(const ZipEntrada& e) {
  // A 32-bit size field holding 0xFFFFFFFF means "look in the zip64 field", so a size of exactly
  // that value needs zip64 too.
  const bool zip64 = e.comprimido >= 0xFFFFFFFFu || e.descomprimido >= 0xFFFFFFFFu;
  std::vector<unsigned char> v;
  le32(v, 0x04034b50);
  le16(v, zip64 ? 45 : 20);
  // Sizes are known from the central directory: no data descriptor follows. Encryption bits
  // cannot be set here, encrypted entries never get this far.
  le16(v, static_cast<std::uint16_t>(e.banderas & 0x0006));
  le16(v, e.metodo);
  le16(v, 0);
  le16(v, 0x21);
  le32(v, e.crc);
  le32(v, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.comprimido));
  le32(v, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.descomprimido));
  le16(v, 1);
  // Length of the extra field appended below: 2 bytes of id, 2 of length and two 8-byte sizes make
  // 20.
  le16(v, zip64 ? 20 : 0);
  v.push_back('e');
  if (zip64) {
    le16(v, 0x0001);
    le16(v, 16);
    // Uncompressed size first, the reverse of the order in the fixed header above.
    le64(v, e.descomprimido);
    le64(v, e.comprimido);
  }
  return v;
}

struct Flujo {
  std::vector<unsigned char> cabecera;
  bool cabecera_dada = false;
  const std::function<std::ptrdiff_t(unsigned char*, std::size_t)>* fuente = nullptr;
  std::array<unsigned char, 65536> buffer;  // filled before it is read; not cleared
};

la_ssize_t flujo_leer(struct archive* a, void* dato, const void** bloque) {
  auto* f = static_cast<Flujo*>(dato);
  if (!f->cabecera_dada) {
    f->cabecera_dada = true;
    *bloque = f->cabecera.data();
    return static_cast<la_ssize_t>(f->cabecera.size());
  }
  // A source answer of 0 is passed on as it is: libarchive takes it as the end of the stream.
  std::ptrdiff_t n = (*f->fuente)(f->buffer.data(), f->buffer.size());
  if (n < 0) {
    archive_set_error(a, EIO, "lectura fallida");
    return -1;
  }
  *bloque = f->buffer.data();
  return static_cast<la_ssize_t>(n);
}

struct CerrarArchive {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

}  // namespace

comun::Resultado<void> zip_libarchive_decodificar(const ZipEntrada& entrada,
                                                  const std::function<std::ptrdiff_t(unsigned char*, std::size_t)>& fuente,
                                                  const ZipDestino& destino) {
  const comun::Fallo ilegible{kTextoZipIlegible};
  // Plain new leaves the 64 KiB buffer uncleared; make_unique would zero it for every entry.
  std::unique_ptr<Flujo> flujo(new Flujo);
  flujo->cabecera = cabecera_local(entrada);
  flujo->fuente = &fuente;

  // Declared after flujo so that it is freed first, while the state its callback uses still
  // exists.
  std::unique_ptr<struct archive, CerrarArchive> a(archive_read_new());
  if (!a) return ilegible;
  if (archive_read_support_format_zip_streamable(a.get()) != ARCHIVE_OK) return ilegible;
  if (archive_read_open(a.get(), flujo.get(), nullptr, flujo_leer, nullptr) != ARCHIVE_OK) return ilegible;
  struct archive_entry* ae = nullptr;
  int r = archive_read_next_header(a.get(), &ae);
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return ilegible;

  // Handed on straight from the decoder's own buffer. A zip entry has no holes: every block
  // starts where the last one ended.
  std::int64_t esperado = 0;
  for (;;) {
    const void* bloque = nullptr;
    std::size_t n = 0;
    la_int64_t desde = 0;
    r = archive_read_data_block(a.get(), &bloque, &n, &desde);
    if (r == ARCHIVE_EOF) return {};
    // A warning is tolerated for the header but not for data. After a first block of 1000 bytes at
    // offset 0, the next must start at 1000.
    if (r != ARCHIVE_OK || desde != esperado) return ilegible;
    esperado += static_cast<std::int64_t>(n);
    if (n > 0 && !destino(static_cast<const unsigned char*>(bloque), n)) return ilegible;
  }
}

}  // namespace rk::catalogo
