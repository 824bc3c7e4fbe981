/*
 * Maps a server track path to files on disk, judges which replies may become entries and trims the
 * folder when it grows too large. A path loses its download marker before it is hashed, and the
 * hash names the audio file and its siblings, so a lookup and a store of one track meet at the
 * same entry. Nothing is remembered between calls: the folder's own metadata holds sizes, pins and
 * order of use. The forms without a folder argument answer empty, or do nothing, while the process
 * has no audio folder.
 */
#include "stream/cache_audio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/descriptor.h"
#include "comun/hashes.h"
#include "comun/poda.h"
#include "comun/utf8.h"
#include "equipo/carpeta_audio.h"
#include "ondal/medio_servidor.h"
#include "stream/token_hex.h"

namespace rk::stream {
namespace fs = std::filesystem;

namespace {

// A type file is one short line; anything longer is not ours.
constexpr std::uint64_t kMayorTipo = 4096;

// The type goes into a reply head as the value of this header.
bool tipo_enviable(std::string_view tipo) { return comun::http_cabecera_valida("Content-Type", tipo); }

}  // namespace

std::string cache_audio_ruta_limpia(std::string_view ruta) {
  std::string limpia;
  limpia.reserve(ruta.size());
  constexpr std::string_view descarga = "&dl=1";
  for (std::size_t i = 0; i < ruta.size();) {
    // Only the whole member: "&dl=10" or "&dl=1x" names another file.
    const std::size_t tras = i + descarga.size();
    // With "/a?id=7&dl=1&x=2" the match ends at the second "&", so the result is "/a?id=7&x=2". In
    // "&dl=10" the next character is "0", so it is copied one character at a time. A "dl=1" right
    // after "?" stays, as the match needs its "&".
    if (ruta.substr(i, descarga.size()) == descarga && (tras == ruta.size() || ruta[tras] == '&')) {
      i = tras;
      continue;
    }
    limpia.push_back(ruta[i++]);
  }
  return limpia;
}

std::string cache_audio_clave(std::string_view ruta) { return comun::sha256_hex(cache_audio_ruta_limpia(ruta)); }

std::optional<RespuestaGuardable> respuesta_guardable(const comun::RespuestaHttp& r, std::uint64_t mayor) {
  auto completa = ondal::respuesta_completa(r.estado, r.cabecera("Content-Length"), r.cabecera("Content-Range"));
  // Zero bytes is refused because medio_guardado_tamano treats an empty file as no entry; exactly
  // `mayor` bytes is still accepted.
  if (!completa || *completa < 1 || *completa > mayor) return std::nullopt;
  // The type is passed on unchecked: cache_audio_tipo_escribir replaces one that cannot go into a
  // header.
  return RespuestaGuardable{*completa, r.cabecera("Content-Type").value_or(kTipoAudioPredeterminado)};
}

RutasCacheAudio cache_audio_rutas(const fs::path& carpeta, std::string_view ruta) {
  const std::string h = cache_audio_clave(ruta);
  return {carpeta / (h + ".audio"), carpeta / (h + ".tipo")};
}

std::optional<RutasCacheAudio> cache_audio_rutas(std::string_view ruta) {
  auto carpeta = equipo::carpeta_audio();
  if (!carpeta) return std::nullopt;
  return cache_audio_rutas(*carpeta, ruta);
}

// Only the last extension changes and the dot is added when `ext` lacks one: "{h}.audio" with
// "fija" gives "{h}.fija".
fs::path cache_audio_hermano(const fs::path& audio, std::string_view ext) {
  fs::path r = audio;
  r.replace_extension(std::string(ext));
  return r;
}

std::optional<std::uint64_t> medio_guardado_tamano(const fs::path& audio) {
  // The entry itself, never what a link planted under its name points at: nothing outside
  // the cache is served or counted as cached.
  struct stat info;
  if (::lstat(audio.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool medio_guardado_existe(const fs::path& carpeta, std::string_view ruta) {
  return medio_guardado_tamano(cache_audio_rutas(carpeta, ruta).audio).has_value();
}

bool medio_guardado_existe(std::string_view ruta) {
  auto carpeta = equipo::carpeta_audio();
  return carpeta && medio_guardado_existe(*carpeta, ruta);
}

std::string cache_audio_tipo_leer(const fs::path& tipo) {
  auto leido = comun::archivo_leer(tipo, kMayorTipo);
  if (!leido) return kTipoAudioPredeterminado;
  std::string_view t = comun::recortar_unicode(*leido);
  // Checked here as well as on writing, since the file may have changed on disk in between and its
  // text goes straight into a reply head.
  if (t.empty() || !tipo_enviable(t)) return kTipoAudioPredeterminado;
  return std::string(t);
}

comun::Resultado<void> cache_audio_tipo_escribir(const fs::path& tipo, std::string_view valor) {
  if (valor.empty() || !tipo_enviable(valor)) valor = kTipoAudioPredeterminado;
  return comun::archivo_escribir_atomico(tipo, valor);
}

void cache_audio_tocar(const fs::path& audio) {
  // O_NONBLOCK keeps a FIFO under this name from holding the caller, and O_NOFOLLOW makes a link
  // fail to open. Nothing is written, so the media stays as it was.
  comun::Descriptor f(::open(audio.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (!f) return;
  // The first slot is the access time, the second the modification time, which is the one
  // cache_audio_recortar passes on as the age.
  const timespec tiempos[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  (void)::futimens(f.fd(), tiempos);
}

void cache_audio_recortar(const fs::path& carpeta, std::uint64_t limite) {
  std::vector<comun::ArchivoPodable> entradas;
  {
    DIR* d = ::opendir(carpeta.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
      fs::path ruta = carpeta / e->d_name;
      if (ruta.extension() != ".audio") continue;
      struct stat info;
      // Skipped before its size is read, so a pinned track neither adds to the sum nor pushes
      // others out.
      if (::stat(cache_audio_hermano(ruta, "fija").c_str(), &info) == 0) continue;  // pinned
      if (::lstat(ruta.c_str(), &info) != 0) continue;
      entradas.push_back({std::move(ruta), static_cast<std::uint64_t>(info.st_size), info.st_mtim});
    }
    ::closedir(d);
  }
  std::uint64_t suma = 0;
  for (const auto& e : entradas) suma += e.tamano;
  if (suma <= limite) return;
  // With a limit of 100 and entries of 60 (oldest), 30 and 30, the sum of 120 drops to 60 after
  // one removal and the rest stay. The callback's result tells whether the bytes were really
  // freed.
  comun::podar_mas_viejos(std::move(entradas), suma, limite, [](const fs::path& ruta) {
    (void)::unlink(cache_audio_hermano(ruta, "tipo").c_str());
    // The audio goes last because the listing above looks only for ".audio": if the process stops
    // in between, the entry is still found next time, whereas a lone type file would not be.
    return ::unlink(ruta.c_str()) == 0;
  });
}

void cache_audio_recortar() {
  if (auto carpeta = equipo::carpeta_audio()) cache_audio_recortar(*carpeta);
}

comun::Resultado<comun::ArchivoParcial> cache_audio_parcial_crear(const fs::path& audio) {
  // Each call of the callback draws a new token, so two transfers of one track do not share a
  // partial file. The name ends in ".part", which keeps it out of the trimming.
  return comun::ArchivoParcial::crear(audio, [&] { return cache_audio_hermano(audio, token_hex_generar() + ".part"); },
                                      0666);
}

}  // namespace rk::stream
