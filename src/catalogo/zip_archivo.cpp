/*
 * Opens a zip archive, lists its entries from the central directory and decompresses one entry at
 * a time. Opening finds the end record at the tail of the file, checks the directory's range, then
 * parses its headers in order into a vector plus a name index. Reading takes two steps:
 * entrada_abrir checks the local header and works out where the compressed bytes start, and
 * entrada_leer streams them through the decoder for the method while counting and checksumming the
 * output. The start of the central directory is kept as the bound that headers and entry data must
 * stay below.
 */
#include "catalogo/zip_archivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "catalogo/deflate64.h"
#include "catalogo/zip_crc32.h"
#include "catalogo/zip_lectura.h"
#include "catalogo/zip_libarchive.h"
#include "catalogo/zip_nombre.h"

namespace rk::catalogo {

namespace {

constexpr std::uint32_t kFirmaLocal = 0x04034b50;
constexpr std::uint32_t kFirmaCentral = 0x02014b50;
constexpr std::uint32_t kFirmaFin = 0x06054b50;
constexpr std::uint32_t kFirmaFin64 = 0x06064b50;
constexpr std::uint32_t kFirmaLocalizador64 = 0x07064b50;
constexpr std::size_t kFin = 22;
constexpr std::size_t kLocalizador64 = 20;
constexpr std::size_t kFin64 = 56;
constexpr std::size_t kCentral = 46;
constexpr std::size_t kLocal = 30;

constexpr std::uint16_t kBanderaCifrado = 0x0001;
constexpr std::uint16_t kBanderaCifradoFuerte = 0x0040;
constexpr std::uint16_t kBanderaUtf8 = 0x0800;
constexpr std::uint16_t kMetodoAes = 99;

// Zip numbers are little-endian. Building them byte by byte works on any host and at any
// alignment: 16 00 in hex reads as 22.
std::uint16_t u16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(u16(p)) | static_cast<std::uint32_t>(u16(p + 2)) << 16;
}
std::uint64_t u64(const unsigned char* p) {
  return static_cast<std::uint64_t>(u32(p)) | static_cast<std::uint64_t>(u32(p + 4)) << 32;
}

// Reads exactly n bytes or fails; an end of file before that is a failure. pread leaves the
// descriptor's own offset alone, so reads do not disturb each other's position.
bool leer_en(int fd, std::uint64_t desde, unsigned char* destino, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::pread(fd, destino, n, static_cast<off_t>(desde));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    destino += k;
    desde += static_cast<std::uint64_t>(k);
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// a + b <= limite without overflowing.
bool cabe(std::uint64_t a, std::uint64_t b, std::uint64_t limite) {
  return a <= limite && b <= limite - a;
}

struct Directorio {
  std::uint64_t entradas = 0;
  std::uint64_t tamano = 0;
  std::uint64_t desplazamiento = 0;
  std::uint64_t limite = 0;  // where the end records begin
};

// Finds the end record, then prefers the Zip64 record when a locator stands right before it. The
// range it returns is not checked here against limite; abrir does that.
std::optional<Directorio> directorio_encontrar(int fd, std::uint64_t tamano) {
  if (tamano < kFin) return std::nullopt;
  // A comment takes at most 65535 bytes, so the record must start within the last 22 + 65535 =
  // 65557 bytes.
  std::size_t cola = static_cast<std::size_t>(std::min<std::uint64_t>(tamano, kFin + 0xFFFF));
  std::vector<unsigned char> b(cola);
  std::uint64_t base = tamano - cola;
  if (!leer_en(fd, base, b.data(), cola)) return std::nullopt;

  // The last end record whose comment fits in the file.
  std::optional<std::size_t> fin;
  // Walks backwards from the last place a whole record fits: with cola 100, the first i tested is
  // 78. The comment length is checked too, because the signature bytes can also turn up inside a
  // comment.
  for (std::size_t i = cola - kFin + 1; i-- > 0;) {
    if (u32(&b[i]) == kFirmaFin && i + kFin + u16(&b[i + 20]) <= cola) {
      fin = i;
      break;
    }
  }
  if (!fin) return std::nullopt;
  const unsigned char* r = &b[*fin];
  std::uint16_t disco = u16(r + 4);
  std::uint16_t disco_dir = u16(r + 6);
  std::uint16_t en_disco = u16(r + 8);
  Directorio d;
  d.entradas = u16(r + 10);
  d.tamano = u32(r + 12);
  d.desplazamiento = u32(r + 16);
  d.limite = base + *fin;

  if (d.limite >= kLocalizador64) {
    std::array<unsigned char, kLocalizador64> loc{};
    if (!leer_en(fd, d.limite - kLocalizador64, loc.data(), loc.size())) return std::nullopt;
    if (u32(loc.data()) == kFirmaLocalizador64) {
      std::uint64_t pos64 = u64(&loc[8]);
      // The Zip64 record must be on disk 0 of an archive with at most one disk.
      if (u32(&loc[4]) != 0 || u32(&loc[16]) > 1) return std::nullopt;
      std::uint64_t limite64 = d.limite - kLocalizador64;
      // The record must end before the locator. This also keeps pos64, a raw 64-bit value from the
      // file, from sending the read elsewhere.
      if (!cabe(pos64, kFin64, limite64)) return std::nullopt;
      std::array<unsigned char, kFin64> r64{};
      if (!leer_en(fd, pos64, r64.data(), r64.size())) return std::nullopt;
      if (u32(r64.data()) != kFirmaFin64) return std::nullopt;
      if (u32(&r64[16]) != 0 || u32(&r64[20]) != 0) return std::nullopt;
      // Entries on this disk and entries in total differ only when the archive is split.
      if (u64(&r64[24]) != u64(&r64[32])) return std::nullopt;
      d.entradas = u64(&r64[32]);
      d.tamano = u64(&r64[40]);
      d.desplazamiento = u64(&r64[48]);
      // The directory must now end before the Zip64 record, which comes earlier than the classic
      // one.
      d.limite = pos64;
      return d;
    }
  }
  // Checked only without a locator: with Zip64 these 16-bit fields may be saturated and say
  // nothing.
  if (disco != 0 || disco_dir != 0 || en_disco != d.entradas) return std::nullopt;
  return d;
}

// Zip64 extended information: each field is present only when the fixed field is saturated.
bool zip64_aplicar(const unsigned char* extra, std::size_t n, ZipEntrada& e, bool u_lleno,
                   bool c_lleno, bool o_lleno) {
  // Walks blocks of a 2-byte id, a 2-byte length and that many bytes of data, until the Zip64
  // block is found. A block that overruns the area ends the walk.
  std::size_t i = 0;
  while (i + 4 <= n) {
    std::uint16_t id = u16(extra + i);
    std::uint16_t largo = u16(extra + i + 2);
    if (i + 4 + largo > n) break;
    if (id == 0x0001) {
      const unsigned char* p = extra + i + 4;
      std::size_t resto = largo;
      // The values have no labels, only a fixed order, so a field that is not saturated must not
      // consume 8 bytes. When only the compressed size is saturated, the first value is the
      // compressed size.
      auto tomar = [&](std::uint64_t& campo) {
        if (resto < 8) return false;
        campo = u64(p);
        p += 8;
        resto -= 8;
        return true;
      };
      if (u_lleno && !tomar(e.descomprimido)) return false;
      if (c_lleno && !tomar(e.comprimido)) return false;
      if (o_lleno && !tomar(e.cabecera_local)) return false;
      return true;
    }
    i += 4 + largo;
  }
  // Without a Zip64 block, a saturated field has no real value, so the entry is refused.
  return !(u_lleno || c_lleno || o_lleno);
}

}  // namespace

bool zip_metodo_soportado(std::uint16_t metodo) {
  switch (metodo) {
    case 0: case 8: case 9: case 12: case 14: case 93: case 95: case 98: return true;
    default: return false;
  }
}

std::optional<ZipArchivo> ZipArchivo::abrir(const std::filesystem::path& ruta) {
  ZipArchivo z;
  z.fd_ = comun::Descriptor(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (!z.fd_) return std::nullopt;
  struct stat st {};
  // Asking the open descriptor, not the path, makes the type and size those of the very file being
  // read.
  if (::fstat(z.fd_.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  z.tamano_ = static_cast<std::uint64_t>(st.st_size);

  auto dir = directorio_encontrar(z.fd_.fd(), z.tamano_);
  if (!dir) return std::nullopt;
  if (!cabe(dir->desplazamiento, dir->tamano, dir->limite)) return std::nullopt;
  // Every central header takes at least 46 bytes: a count that cannot fit is a lie.
  if (dir->entradas > dir->tamano / kCentral) return std::nullopt;
  // From here on this is the upper bound for local headers and compressed data.
  z.inicio_directorio_ = dir->desplazamiento;

  // Limited to the directory's declared range, so a header that runs past it fails to read instead
  // of taking in the bytes that follow.
  ZipLectura lectura(z.fd_.fd(), dir->desplazamiento, dir->desplazamiento + dir->tamano);
  // The count is only a claim until the headers are read: grow as they prove it.
  z.entradas_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(dir->entradas, 4096)));
  std::vector<unsigned char> extra;
  std::string nombre;
  for (std::uint64_t k = 0; k < dir->entradas; ++k) {
    std::array<unsigned char, kCentral> c{};
    if (!lectura.leer_exacto(c.data(), c.size()) || u32(c.data()) != kFirmaCentral) {
      return std::nullopt;
    }
    ZipEntrada e;
    e.banderas = u16(&c[8]);
    e.metodo = u16(&c[10]);
    e.crc = u32(&c[16]);
    e.comprimido = u32(&c[20]);
    e.descomprimido = u32(&c[24]);
    std::uint16_t largo_nombre = u16(&c[28]);
    std::uint16_t largo_extra = u16(&c[30]);
    std::uint16_t largo_comentario = u16(&c[32]);
    e.cabecera_local = u32(&c[42]);
    // Both buffers are reused from one entry to the next, and so keep their capacity.
    nombre.resize(largo_nombre);
    extra.resize(largo_extra);
    if (!lectura.leer_exacto(reinterpret_cast<unsigned char*>(nombre.data()), largo_nombre) ||
        !lectura.leer_exacto(extra.data(), largo_extra) || !lectura.saltar(largo_comentario)) {
      return std::nullopt;
    }
    // Noted before zip64_aplicar overwrites the fields they are taken from.
    bool u_lleno = e.descomprimido == 0xFFFFFFFFu;
    bool c_lleno = e.comprimido == 0xFFFFFFFFu;
    bool o_lleno = e.cabecera_local == 0xFFFFFFFFu;
    if (!zip64_aplicar(extra.data(), extra.size(), e, u_lleno, c_lleno, o_lleno)) return std::nullopt;
    if (!cabe(e.cabecera_local, kLocal, z.inicio_directorio_)) return std::nullopt;
    e.nombre = zip_nombre_decodificar(nombre, (e.banderas & kBanderaUtf8) != 0);
    // emplace keeps the first position when a name is repeated. It must run before the move below
    // empties e.nombre.
    z.indice_.emplace(e.nombre, z.entradas_.size());
    z.entradas_.push_back(std::move(e));
  }
  return z;
}

std::optional<std::size_t> ZipArchivo::buscar(std::string_view nombre) const {
  auto it = indice_.find(std::string(nombre));
  if (it == indice_.end()) return std::nullopt;
  return it->second;
}

std::optional<ZipEntradaAbierta> ZipArchivo::entrada_abrir(std::size_t posicion) const {
  if (posicion >= entradas_.size()) return std::nullopt;
  const ZipEntrada& e = entradas_[posicion];
  if ((e.banderas & (kBanderaCifrado | kBanderaCifradoFuerte)) != 0 || e.metodo == kMetodoAes) {
    return std::nullopt;
  }
  if (!zip_metodo_soportado(e.metodo)) return std::nullopt;
  std::array<unsigned char, kLocal> l{};
  if (!leer_en(fd_.fd(), e.cabecera_local, l.data(), l.size())) return std::nullopt;
  if (u32(l.data()) != kFirmaLocal) return std::nullopt;
  if ((u16(&l[6]) & (kBanderaCifrado | kBanderaCifradoFuerte)) != 0) return std::nullopt;
  // The name and extra lengths come from the local header, as they may differ from the central
  // ones. A header at 0 with an 8-byte name and no extra puts the data at 38.
  std::uint64_t datos = e.cabecera_local + kLocal + u16(&l[26]) + u16(&l[28]);
  // Uses the central directory's compressed size; the sizes in the local header are not read.
  if (!cabe(datos, e.comprimido, inicio_directorio_)) return std::nullopt;
  return ZipEntradaAbierta{posicion, datos};
}

// abierta must come from entrada_abrir on this same archive: only the position is checked again,
// not the data range.
comun::Resultado<void> ZipArchivo::entrada_leer(const ZipEntradaAbierta& abierta, const ZipDestino& destino) const {
  if (abierta.posicion >= entradas_.size()) return comun::Fallo{kTextoZipIlegible};
  const ZipEntrada& e = entradas_[abierta.posicion];
  ZipLectura lectura(fd_.fd(), abierta.datos, abierta.datos + e.comprimido);
  std::function<std::ptrdiff_t(unsigned char*, std::size_t)> fuente =
      [&lectura](unsigned char* p, std::size_t n) { return lectura.leer(p, n); };

  // The declared size bounds the output: nothing beyond it reaches destino.
  std::uint64_t total = 0;
  std::uint32_t crc = 0;
  ZipDestino vigilado = [&](const unsigned char* p, std::size_t n) {
    // total never exceeds the declared size, so the subtraction cannot wrap. With 100 declared and
    // 90 delivered, a block of 20 is refused whole.
    if (n > e.descomprimido - total) return false;
    total += n;
    crc = zip_crc32(crc, p, n);
    return destino(p, n);
  };

  comun::Resultado<void> leido;
  if (e.metodo == 0) {
    std::array<unsigned char, 65536> b;
    for (;;) {
      std::ptrdiff_t n = fuente(b.data(), b.size());
      // A negative count is a read error and zero is the end of the data; both leave the loop on
      // the next line.
      if (n < 0) leido = comun::Fallo{kTextoZipIlegible};
      if (n <= 0) break;
      if (!vigilado(b.data(), static_cast<std::size_t>(n))) {
        leido = comun::Fallo{kTextoZipIlegible};
        break;
      }
    }
  } else if (e.metodo == 9) {
    if (deflate64_inflar(fuente, vigilado) != Deflate64Error::ninguno) leido = comun::Fallo{kTextoZipIlegible};
  } else {
    leido = zip_libarchive_decodificar(e, fuente, vigilado);
  }
  if (!leido) return leido;
  // Too much output was stopped above, so this catches entries that end short.
  if (total != e.descomprimido) return comun::Fallo{kTextoZipTamano};
  if (crc != e.crc) return comun::Fallo{kTextoZipCrc};
  return {};
}

}  // namespace rk::catalogo
