#include "support/medios_archivos.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "comun/ascii.h"
#include "comun/proceso.h"

namespace rk::pruebas {
namespace {

using comun::ascii_minusculas;

std::string ext_de(const std::filesystem::path& ruta) {
  std::string e = ruta.extension().string();
  return ascii_minusculas(e.empty() ? e : e.substr(1));
}

void u16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

void u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// No encoder for Monkey's Audio is at hand: a current-format descriptor and header
// describing one frame of silence are enough for a reader of lengths and tags.
std::string ape_cabecera(double segundos) {
  const std::uint32_t frecuencia = 44100;
  const auto bloques = static_cast<std::uint32_t>(segundos * frecuencia);
  const std::uint32_t datos = 4096;
  std::string s = "MAC ";
  u16(s, 3990);
  u16(s, 0);
  u32(s, 52);      // descriptor bytes
  u32(s, 24);      // header bytes
  u32(s, 4);       // seek table bytes
  u32(s, 0);       // header data bytes
  u32(s, datos);   // frame data bytes
  u32(s, 0);       // frame data bytes, high
  u32(s, 0);       // terminating data bytes
  s.append(16, '\0');  // MD5
  u16(s, 2000);    // compression level
  u16(s, 0);       // format flags
  u32(s, bloques); // blocks per frame
  u32(s, bloques); // final frame blocks
  u32(s, 1);       // total frames
  u16(s, 16);      // bits per sample
  u16(s, 2);       // channels
  u32(s, frecuencia);
  u32(s, 0);       // seek table: frame 0 at offset 0
  s.append(datos, '\0');
  return s;
}

struct Receta {
  std::vector<std::string> video;  // codec options; empty for audio only
  std::vector<std::string> audio;
  std::string formato;
};

const std::map<std::string, Receta>& recetas() {
  static const std::map<std::string, Receta> r = {
      {"mp3", {{}, {"-c:a", "libmp3lame", "-b:a", "64k"}, "mp3"}},
      {"aac", {{}, {"-c:a", "aac", "-b:a", "64k"}, "adts"}},
      {"wav", {{}, {"-c:a", "pcm_s16le"}, "wav"}},
      {"aif", {{}, {"-c:a", "pcm_s16be"}, "aiff"}},
      {"aiff", {{}, {"-c:a", "pcm_s16be"}, "aiff"}},
      {"m4a", {{}, {"-c:a", "aac", "-b:a", "64k"}, "ipod"}},
      {"flac", {{}, {"-c:a", "flac"}, "flac"}},
      {"ogg", {{}, {"-c:a", "libvorbis", "-q:a", "2"}, "ogg"}},
      {"opus", {{}, {"-c:a", "libopus", "-b:a", "32k"}, "opus"}},
      {"wma", {{}, {"-c:a", "wmav2", "-b:a", "64k"}, "asf"}},
      {"alac", {{}, {"-c:a", "alac"}, "ipod"}},
      {"mp4", {{"-c:v", "mpeg4"}, {"-c:a", "aac", "-b:a", "64k"}, "mp4"}},
      {"m4v", {{"-c:v", "mpeg4"}, {"-c:a", "aac", "-b:a", "64k"}, "mp4"}},
      {"mov", {{"-c:v", "mpeg4"}, {"-c:a", "aac", "-b:a", "64k"}, "mov"}},
      {"mkv", {{"-c:v", "mpeg4"}, {"-c:a", "libvorbis"}, "matroska"}},
      {"avi", {{"-c:v", "mpeg4"}, {"-c:a", "libmp3lame"}, "avi"}},
      {"mpg", {{"-c:v", "mpeg1video"}, {"-c:a", "mp2"}, "mpeg"}},
      {"mpeg", {{"-c:v", "mpeg2video"}, {"-c:a", "mp2"}, "mpeg"}},
      {"wmv", {{"-c:v", "wmv2"}, {"-c:a", "wmav2"}, "asf"}},
      {"flv", {{"-c:v", "flv"}, {"-c:a", "libmp3lame", "-ar", "44100"}, "flv"}},
      {"webm", {{"-c:v", "libvpx", "-deadline", "realtime"}, {"-c:a", "libvorbis"}, "webm"}},
  };
  return r;
}

// Kinds whose tags are written with TagLib after encoding.
bool etiquetable(const std::string& ext) {
  static const char* kLista[] = {"mp3", "aac", "wav", "aif", "aiff", "m4a", "mp4", "m4v", "flac", "ogg", "opus", "ape"};
  for (const char* e : kLista) {
    if (ext == e) return true;
  }
  return false;
}

}  // namespace

std::string imagen_bytes(const std::string& firma, std::size_t bytes) {
  std::string s = firma.substr(0, bytes);
  for (std::size_t i = s.size(); i < bytes; ++i) s.push_back(static_cast<char>((i * 31 + 7) & 0xFF));
  return s;
}

comun::Resultado<void> medio_crear(const std::filesystem::path& ruta, double segundos, const EtiquetasMedio& etiquetas) {
  const std::string ext = ext_de(ruta);
  if (ruta.has_parent_path()) std::filesystem::create_directories(ruta.parent_path());
  if (ext == "ape") {
    archivo_escribir(ruta, ape_cabecera(segundos));
    return medio_etiquetar(ruta, etiquetas);
  }
  const auto it = recetas().find(ext);
  if (it == recetas().end()) return comun::Fallo{"tipo de medio desconocido: " + ext};
  const Receta& r = it->second;
  const std::string duracion = std::to_string(segundos);
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  if (!r.video.empty()) {
    args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=" + duracion});
  }
  args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + duracion});
  args.insert(args.end(), r.video.begin(), r.video.end());
  args.insert(args.end(), r.audio.begin(), r.audio.end());
  if (!etiquetable(ext)) {
    // Container metadata that this program must not pick up.
    if (!etiquetas.titulo.empty()) args.insert(args.end(), {"-metadata", "title=" + etiquetas.titulo});
    if (!etiquetas.artista.empty()) args.insert(args.end(), {"-metadata", "artist=" + etiquetas.artista});
    if (!etiquetas.album.empty()) args.insert(args.end(), {"-metadata", "album=" + etiquetas.album});
    if (!etiquetas.genero.empty()) args.insert(args.end(), {"-metadata", "genre=" + etiquetas.genero});
  }
  args.insert(args.end(), {"-f", r.formato, ruta.string()});
  // A loaded machine may take a while to encode a long fixture.
  const auto fin = comun::proceso_ejecutar(args.front(), {args.begin() + 1, args.end()}, {.limite = std::chrono::minutes(10)});
  if (!fin || fin->codigo != 0) return comun::Fallo{"ffmpeg no pudo crear " + ruta.string()};
  if (!etiquetable(ext)) return {};
  return medio_etiquetar(ruta, etiquetas);
}

}  // namespace rk::pruebas
