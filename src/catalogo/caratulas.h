#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rk::catalogo {

// Tag pictures below this size are icons or junk, not covers.
inline constexpr std::size_t kCaratulaMinimaBytes = 256;
// Folder images above this size are not copied into the cache.
inline constexpr std::uint64_t kCaratulaCarpetaMaximaBytes = 8u * 1024 * 1024;

// <cache>/caratulas
std::filesystem::path carpeta_caratulas(const std::filesystem::path& carpeta_cache);

// A cover already in the cache is reused when its size matches its source's; one that does
// not (what a power cut may leave of an unflushed write) is written again.

// Stores a tag picture of the media file as <cache>/caratulas/<hash>.<png|gif|webp|jpg>,
// reusing an existing file of that name. Answers its path as text, or none.
std::optional<std::string> caratula_incrustada_guardar(const std::filesystem::path& archivo_medio,
                                                       std::string_view datos,
                                                       const std::filesystem::path& carpeta_cache);
// The same for a media file whose fingerprint text (huella_texto) is already known.
std::optional<std::string> caratula_incrustada_guardar_huella(std::string_view huella, std::string_view datos,
                                                              const std::filesystem::path& carpeta_cache);

// The cover of the folder holding the file: the first fixed name present, else the
// first image of the folder by name bytes; copied with caratula_copiar.
std::optional<std::string> caratula_carpeta_buscar(const std::filesystem::path& archivo,
                                                   const std::filesystem::path& carpeta_cache);

// Copies an image of at most 8 MiB as <cache>/caratulas/<hash>.<ext>, reusing an
// existing file of that name.
std::optional<std::string> caratula_copiar(const std::filesystem::path& imagen, const std::filesystem::path& carpeta_cache);

}  // namespace rk::catalogo
