#pragma once

#include <cstddef>
#include <functional>

#include "catalogo/zip_archivo.h"

namespace rk::catalogo {

// Decodes one entry's compressed bytes with libarchive (Deflate, BZIP2, LZMA, XZ, PPMd,
// Zstandard). libarchive is handed a one-entry stream made of a local header built from the
// central directory's record and the entry's raw bytes, so it never walks the real archive.
// Fails (kTextoZipIlegible) on any decoding error or when destino refuses more output.
comun::Resultado<void> zip_libarchive_decodificar(const ZipEntrada& entrada,
                                                  const std::function<std::ptrdiff_t(unsigned char*, std::size_t)>& fuente,
                                                  const ZipDestino& destino);

}  // namespace rk::catalogo
