#pragma once
// The audio cache: a flat folder (<cache>/audio, fixed at start-up) of server tracks named
// after a hash of their path, so that a track that played once plays again without the
// server. Shared by the relay, the offline downloads and the audio-cache commands.
//
// Files of one entry, h being cache_audio_clave(ruta):
//   {h}.audio        the media exactly as the server sent it; present when its size is not 0
//   {h}.tipo         its content type, one line ("audio/mpeg" when the server gave none)
//   {h}.fija         empty marker: an offline download, never counted nor evicted
//   {h}.{t}.part     a transfer in progress (t: 24 hex digits), renamed to {h}.audio when
//                    whole; start-up removes any left by a process that stopped
// No lock guards the folder: each transfer writes its own partial file, and a rename
// replaces an entry in one step (the last one wins, and a reader keeps its open file).
//
//   auto rutas = cache_audio_rutas(ruta);            // none: no audio folder, no cache
//   auto parcial = cache_audio_parcial_crear(rutas->audio);
//   parcial->escribir(bytes) ...;
//   if (parcial->terminar()) { cache_audio_tipo_escribir(rutas->tipo, tipo); cache_audio_recortar(); }
//   // a partial file destroyed before terminar() is removed
//
// Every function here has a form with an explicit folder (tests, tools) and one on the
// process's folder (equipo::carpeta_audio).
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "comun/archivo_parcial.h"
#include "comun/http_cliente.h"
#include "comun/resultado.h"

namespace rk::stream {

// Sum of the unpinned {h}.audio files above which the oldest are removed.
inline constexpr std::uint64_t kLimiteCacheAudio = 1'500'000'000;
// Largest reply that the relay and the downloads keep.
inline constexpr std::uint64_t kMayorMedioGuardable = 300'000'000;
inline constexpr const char* kTipoAudioPredeterminado = "audio/mpeg";

struct RutasCacheAudio {
  std::filesystem::path audio;  // {h}.audio
  std::filesystem::path tipo;   // {h}.tipo
};

// h: SHA-256 (64 lower-case hex digits) of the track path with every "&dl=1" member removed,
// so a download's path and the plain one name the same entry.
std::string cache_audio_clave(std::string_view ruta);
// The track path with every whole "&dl=1" query member removed (one left-to-right pass; not
// the start of "&dl=10"): the key a download is stored under.
std::string cache_audio_ruta_limpia(std::string_view ruta);

RutasCacheAudio cache_audio_rutas(const std::filesystem::path& carpeta, std::string_view ruta);
std::optional<RutasCacheAudio> cache_audio_rutas(std::string_view ruta);

// The same path with its extension replaced: "fija" (pin marker), "tipo".
std::filesystem::path cache_audio_hermano(const std::filesystem::path& audio, std::string_view extension);

// A server reply that can become an entry: the whole track (a 200 with its length, or a 206
// from byte 0 to the end) of 1 to `mayor` bytes. Answers its size and the type to store.
struct RespuestaGuardable {
  std::uint64_t total = 0;
  std::string tipo;  // its Content-Type, else kTipoAudioPredeterminado
};
std::optional<RespuestaGuardable> respuesta_guardable(const comun::RespuestaHttp& r, std::uint64_t mayor);

// The size of an entry's {h}.audio when it is a regular file (a link is not an entry) and is
// not empty.
std::optional<std::uint64_t> medio_guardado_tamano(const std::filesystem::path& audio);
// {h}.audio is a regular file (not a link) and is not empty.
bool medio_guardado_existe(const std::filesystem::path& carpeta, std::string_view ruta);
bool medio_guardado_existe(std::string_view ruta);

// The type to send for an entry: {h}.tipo trimmed, when it reads, is not empty and holds no
// control character (it goes into a reply head); else kTipoAudioPredeterminado.
std::string cache_audio_tipo_leer(const std::filesystem::path& tipo);
// Replaces {h}.tipo whole (a reader never sees half of it); a type with a control character
// is stored as kTipoAudioPredeterminado.
comun::Resultado<void> cache_audio_tipo_escribir(const std::filesystem::path& tipo, std::string_view valor);

// Sets the entry's modification time to now (its access time stays): eviction goes least
// recently played first. Failures are ignored.
void cache_audio_tocar(const std::filesystem::path& audio);

// Removes unpinned entries, least recently touched first (equal times in listing order),
// while their sum is above `limite`; each removal takes the type file first. Every file
// system error is ignored: an entry that cannot be removed keeps its bytes in the sum.
void cache_audio_recortar(const std::filesystem::path& carpeta, std::uint64_t limite = kLimiteCacheAudio);
void cache_audio_recortar();

// The partial file of one transfer, {h}.{t}.part beside `audio` (t: 24 hex digits), created
// new with 0666 reduced by the umask. Its terminar() makes it the entry `audio`; destroyed
// before that, it is removed.
comun::Resultado<comun::ArchivoParcial> cache_audio_parcial_crear(const std::filesystem::path& audio);

}  // namespace rk::stream
