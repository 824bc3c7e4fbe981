#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rk::catalogo {

class CachePendiente;

// Tag pictures below this size are icons or junk, not covers.
inline constexpr std::size_t kCaratulaMinimaBytes = 256;
// Folder images above this size are not copied into the cache.
inline constexpr std::uint64_t kCaratulaCarpetaMaximaBytes = 8u * 1024 * 1024;

// <cache>/caratulas
std::filesystem::path carpeta_caratulas(const std::filesystem::path& carpeta_cache);

// Every writer below takes an optional CachePendiente: with one, a new cover is only noted
// there and takes its name when the scan publishes its files; without, it is in place (and
// on disk) on return.

// Stores a tag picture of the media file as <cache>/caratulas/<hash>.<png|gif|webp|jpg>,
// reusing an existing file of that name. Answers its path as text, or none.
std::optional<std::string> caratula_incrustada_guardar(const std::filesystem::path& archivo_medio,
                                                       std::string_view datos,
                                                       const std::filesystem::path& carpeta_cache,
                                                       CachePendiente* pendiente = nullptr);
// The same for a media file whose fingerprint text (huella_texto) is already known.
std::optional<std::string> caratula_incrustada_guardar_huella(std::string_view huella, std::string_view datos,
                                                              const std::filesystem::path& carpeta_cache,
                                                              CachePendiente* pendiente = nullptr);

// The cover of the folder holding the file: the first fixed name present, else the
// first image of the folder by name bytes; copied with caratula_copiar.
std::optional<std::string> caratula_carpeta_buscar(const std::filesystem::path& archivo,
                                                   const std::filesystem::path& carpeta_cache,
                                                   CachePendiente* pendiente = nullptr);

// Copies an image of at most 8 MiB as <cache>/caratulas/<hash>.<ext>, reusing an
// existing file of that name.
std::optional<std::string> caratula_copiar(const std::filesystem::path& imagen, const std::filesystem::path& carpeta_cache,
                                           CachePendiente* pendiente = nullptr);

}  // namespace rk::catalogo
