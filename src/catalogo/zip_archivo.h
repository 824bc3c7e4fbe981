#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "comun/descriptor.h"
#include "comun/resultado.h"

namespace rk::catalogo {

// One entry as the central directory describes it.
struct ZipEntrada {
  std::string nombre;  // decoded text (UTF-8 flag or code page 437)
  std::uint16_t banderas = 0;
  std::uint16_t metodo = 0;
  std::uint32_t crc = 0;
  std::uint64_t comprimido = 0;
  std::uint64_t descomprimido = 0;
  std::uint64_t cabecera_local = 0;  // offset of the local header
};

// An entry whose local header was read and checked: ready to be read.
struct ZipEntradaAbierta {
  std::size_t posicion = 0;
  std::uint64_t datos = 0;  // offset of the compressed bytes
};

// Receives decompressed bytes in order; false stops the reading.
using ZipDestino = std::function<bool(const unsigned char* datos, std::size_t n)>;

// Read-only zip archive: the end record (Zip64 included) and the central directory are read
// on opening; entry content is decompressed on demand. Entries are addressed by their
// position in central-directory order.
class ZipArchivo {
 public:
  // Fails on a file that cannot be opened, has no end record, spans several disks or whose
  // sizes and offsets do not fit the file.
  static std::optional<ZipArchivo> abrir(const std::filesystem::path& ruta);


  std::size_t cantidad() const { return entradas_.size(); }
  const ZipEntrada& entrada(std::size_t posicion) const { return entradas_.at(posicion); }

  // Position of the first entry with exactly this name.
  std::optional<std::size_t> buscar(std::string_view nombre) const;

  // Reads and checks the entry's local header. Fails for an encrypted entry (no password is
  // ever supplied), a compression method that cannot be decoded, and a bad local header.
  std::optional<ZipEntradaAbierta> entrada_abrir(std::size_t posicion) const;

  // Decompresses the whole entry into destino. Fails on a decompression error (or destino
  // stopping it), on more or less content than the declared size and on a CRC-32 mismatch;
  // destino may already have received content by then, so the caller must not trust it
  // until this succeeds.
  comun::Resultado<void> entrada_leer(const ZipEntradaAbierta& abierta, const ZipDestino& destino) const;

 private:
  ZipArchivo() = default;

  comun::Descriptor fd_;
  std::uint64_t tamano_ = 0;
  std::uint64_t inicio_directorio_ = 0;
  std::vector<ZipEntrada> entradas_;
  std::unordered_map<std::string, std::size_t> indice_;
};

inline constexpr const char* kTextoZipIlegible = "No se pudo descomprimir la entrada del zip.";
inline constexpr const char* kTextoZipTamano = "La entrada del zip no tiene el tamaño declarado.";
inline constexpr const char* kTextoZipCrc = "La entrada del zip no pasa la comprobación CRC-32.";

// Compression methods this reader decodes: stored (0), Deflate (8), Deflate64 (9),
// BZIP2 (12), LZMA (14), Zstandard (93), XZ (95) and PPMd (98).
bool zip_metodo_soportado(std::uint16_t metodo);

}  // namespace rk::catalogo
