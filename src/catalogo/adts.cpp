#include "catalogo/adts.h"

#include <array>
#include <cstdint>
#include <memory>

namespace rk::catalogo {
namespace {

constexpr std::array<std::uint32_t, 13> kFrecuencias = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                        22050, 16000, 12000, 11025, 8000,  7350};
// How far past the tags a first frame is looked for before the file counts as not AAC.
constexpr long kBusquedaMaxima = 64 * 1024;

struct Cabecera {
  std::uint32_t frecuencia = 0;
  std::uint32_t largo = 0;
  std::uint32_t muestras = 0;
};

std::optional<Cabecera> cabecera_leer(const std::uint8_t* b) {
  if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return std::nullopt;  // sync, layer 0
  const unsigned indice = (b[2] >> 2) & 0x0F;
  if (indice >= kFrecuencias.size()) return std::nullopt;
  const std::uint32_t largo = ((b[3] & 0x03u) << 11) | (std::uint32_t{b[4]} << 3) | (b[5] >> 5);
  const bool con_crc = (b[1] & 0x01) == 0;
  if (largo < (con_crc ? 9u : 7u)) return std::nullopt;
  return Cabecera{kFrecuencias[indice], largo, 1024u * ((b[6] & 0x03u) + 1)};
}

bool leer_en(std::FILE* f, long pos, std::uint8_t* b, std::size_t n) {
  return std::fseek(f, pos, SEEK_SET) == 0 && std::fread(b, 1, n, f) == n;
}

long tamano(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

// Skips ID3v2 tags at the start; answers the offset of the audio.
long tras_id3v2(std::FILE* f) {
  long pos = 0;
  std::uint8_t b[10];
  while (leer_en(f, pos, b, 10) && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80) break;
    const long cuerpo = (long{b[6]} << 21) | (long{b[7]} << 14) | (long{b[8]} << 7) | long{b[9]};
    pos += 10 + cuerpo + ((b[5] & 0x10) ? 10 : 0);
  }
  return pos;
}

}  // namespace

std::optional<double> adts_duracion(std::FILE* f) {
  const long fin = tamano(f);
  if (fin <= 0) return std::nullopt;
  long pos = tras_id3v2(f);

  // The first frame is one whose successor also starts where its length says (or the
  // file ends there), so a stray 0xFFF in leading junk is not taken for audio.
  std::uint8_t b[7];
  std::optional<Cabecera> primera;
  for (const long limite = std::min(fin, pos + kBusquedaMaxima); pos + 7 <= limite; ++pos) {
    if (!leer_en(f, pos, b, 7)) return std::nullopt;
    auto c = cabecera_leer(b);
    if (!c) continue;
    const long siguiente = pos + static_cast<long>(c->largo);
    if (siguiente > fin) continue;
    std::uint8_t s[7];
    if (siguiente == fin || (siguiente + 7 <= fin && leer_en(f, siguiente, s, 7) && cabecera_leer(s))) {
      primera = c;
      break;
    }
  }
  if (!primera) return std::nullopt;

  std::uint64_t muestras = 0;
  while (pos + 7 <= fin && leer_en(f, pos, b, 7)) {
    const auto c = cabecera_leer(b);
    // A truncated last frame holds no complete block: it is not counted.
    if (!c || pos + static_cast<long>(c->largo) > fin) break;
    muestras += c->muestras;
    pos += static_cast<long>(c->largo);
  }
  return static_cast<double>(muestras) / primera->frecuencia;
}

std::optional<double> adts_duracion(const std::filesystem::path& ruta) {
  char bufer[8192];  // declared first: it must outlive the stream
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(ruta.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  std::setvbuf(f.get(), bufer, _IOFBF, sizeof bufer);
  return adts_duracion(f.get());
}

}  // namespace rk::catalogo
