/*
 * Decompresses a raw Deflate64 stream, pulling input from a source callback and pushing output to
 * a destination callback. Inflador::inflar reads block after block until one is flagged last;
 * stored blocks copy bytes, while fixed and dynamic ones share bloque_codificado and differ only
 * in their Huffman tables. Input passes through a bit buffer filled a byte at a time, except for
 * the bulk copy of stored blocks. Output lands in a circular 64 KiB window that serves back
 * references and is handed on when full and at the end. Helpers return false or -1 on failure and
 * leave the reason in error_.
 */
#include "catalogo/deflate64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rk::catalogo {

namespace {

constexpr int kBitsMax = 15;
constexpr int kLiteralesMax = 288;
constexpr int kDistanciasMax = 32;
constexpr std::size_t kVentana = 65536;

// Canonical Huffman code kept as counts per length and symbols in code order; decoding walks
// the lengths one bit at a time.
struct Huffman {
  std::array<std::uint16_t, kBitsMax + 1> cuenta{};
  std::array<std::uint16_t, kLiteralesMax> simbolo{};
};

// 0: complete code; > 0: incomplete; < 0: over-subscribed.
int huffman_construir(Huffman& h, const std::uint8_t* longitudes, int n) {
  h.cuenta.fill(0);
  for (int i = 0; i < n; ++i) ++h.cuenta[longitudes[i]];
  // A set with no symbol in use passes as complete, which lets a literal-only block go without
  // distances; decoding from such a table fails with datos.
  if (h.cuenta[0] == n) return 0;
  // libres counts the codes still unassigned at each length: it doubles per extra bit and drops by
  // the codes used. Lengths {2, 1, 3, 3} give 1, 1, 0, a complete code, and the symbols end up
  // ordered 1, 0, 2, 3.
  int libres = 1;
  for (int l = 1; l <= kBitsMax; ++l) {
    libres <<= 1;
    libres -= h.cuenta[l];
    if (libres < 0) return libres;
  }
  std::array<std::uint16_t, kBitsMax + 1> desde{};
  for (int l = 1; l < kBitsMax; ++l) desde[l + 1] = desde[l] + h.cuenta[l];
  for (int s = 0; s < n; ++s) {
    if (longitudes[s] != 0) h.simbolo[desde[longitudes[s]]++] = static_cast<std::uint16_t>(s);
  }
  return libres;
}

// An incomplete code is only acceptable when it holds a single symbol.
bool huffman_valido(const Huffman& h, int resultado, int n) {
  if (resultado < 0) return false;
  if (resultado > 0) return n - h.cuenta[0] == 1;
  return true;
}

constexpr std::array<std::uint16_t, 29> kLongitudBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
// The last entry is symbol 285: 16 extra bits on a base of 3, so it alone covers lengths 3 to
// 65538.
constexpr std::array<std::uint8_t, 29> kLongitudExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr std::array<std::uint32_t, 32> kDistanciaBase = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,    33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025,  1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistanciaExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

struct CodigosFijos {
  Huffman literales;
  Huffman distancias;
  CodigosFijos() {
    std::array<std::uint8_t, kLiteralesMax> l{};
    for (int i = 0; i < 144; ++i) l[i] = 8;
    for (int i = 144; i < 256; ++i) l[i] = 9;
    for (int i = 256; i < 280; ++i) l[i] = 7;
    // Symbols 286 and 287 get lengths only so that the fixed code is complete; bloque_codificado
    // refuses them when they turn up in the data.
    for (int i = 280; i < 288; ++i) l[i] = 8;
    huffman_construir(literales, l.data(), kLiteralesMax);
    std::array<std::uint8_t, kDistanciasMax> d{};
    d.fill(5);
    huffman_construir(distancias, d.data(), kDistanciasMax);
  }
};

class Inflador {
 public:
  Inflador(const Deflate64Fuente& fuente, const Deflate64Destino& destino, Deflate64Medidas* medidas)
      : fuente_(fuente), destino_(destino), medidas_(medidas), ventana_(kVentana) {}

  Deflate64Error inflar() {
    bool ultimo = false;
    while (!ultimo) {
      std::uint32_t v;
      if (!leer(1, v)) return error_;
      ultimo = v != 0;
      if (!leer(2, v)) return error_;
      bool bien;
      switch (v) {
        case 0: bien = bloque_almacenado(); break;
        case 1: {
          static const CodigosFijos fijos;
          bien = bloque_codificado(fijos.literales, fijos.distancias);
          break;
        }
        case 2: bien = bloque_dinamico(); break;
        default: return Deflate64Error::datos;
      }
      if (!bien) return error_;
    }
    // Hands on what the window gathered since the last flush. On failure that remainder is
    // dropped, though earlier full windows have already gone to the destination.
    if (!volcar()) return error_;
    return Deflate64Error::ninguno;
  }

 private:
  bool fallar(Deflate64Error e) {
    if (error_ == Deflate64Error::ninguno) error_ = e;
    return false;
  }

  bool byte_cargar() {
    if (entrada_pos_ == entrada_fin_) {
      std::ptrdiff_t n = fuente_(entrada_.data(), entrada_.size());
      if (n < 0) return fallar(Deflate64Error::lectura);
      if (n == 0) return fallar(Deflate64Error::truncado);
      entrada_pos_ = 0;
      entrada_fin_ = static_cast<std::size_t>(std::min<std::ptrdiff_t>(n, entrada_.size()));
    }
    bits_ |= static_cast<std::uint64_t>(entrada_[entrada_pos_++]) << cuantos_;
    cuantos_ += 8;
    return true;
  }

  // Bits leave from the low end, earliest first. Asking for 0 bits loads nothing and gives 0,
  // which symbols without extra bits rely on. Bytes are loaded only when short, so fewer than 8
  // bits remain after a read.
  bool leer(int n, std::uint32_t& v) {
    while (cuantos_ < n) {
      if (!byte_cargar()) return false;
    }
    v = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
    bits_ >>= n;
    cuantos_ -= n;
    return true;
  }

  // Huffman codes arrive most significant bit first, so codigo grows by one bit per length.
  // primero is the first code of the current length and indice its place in simbolo. With lengths
  // {2, 1, 3, 3}, the bits 1, 1, 0 reach codigo 6, primero 6 and indice 2 at length 3, and give
  // symbol 2.
  int decodificar(const Huffman& h) {
    int codigo = 0, primero = 0, indice = 0;
    for (int l = 1; l <= kBitsMax; ++l) {
      std::uint32_t b = 0;
      if (!leer(1, b)) return -1;
      codigo |= static_cast<int>(b);
      int cuenta = h.cuenta[l];
      if (codigo - cuenta < primero) return h.simbolo[indice + (codigo - primero)];
      indice += cuenta;
      primero += cuenta;
      primero <<= 1;
      codigo <<= 1;
    }
    fallar(Deflate64Error::datos);
    return -1;
  }

  bool volcar() {
    if (ventana_pos_ > ventana_listo_) {
      if (!destino_(ventana_.data() + ventana_listo_, ventana_pos_ - ventana_listo_)) {
        return fallar(Deflate64Error::destino);
      }
    }
    ventana_listo_ = ventana_pos_;
    return true;
  }

  // The flush comes the moment the window fills, before position 0 is reused; the old bytes stay
  // in place for back references after the wrap.
  bool emitir(unsigned char b) {
    ventana_[ventana_pos_++] = b;
    ++total_;
    if (ventana_pos_ == kVentana) {
      if (!volcar()) return false;
      ventana_pos_ = 0;
      ventana_listo_ = 0;
    }
    return true;
  }

  bool bloque_almacenado() {
    // Drop the bits left in the current byte; what remains in the bit buffer is whole bytes.
    int resto = cuantos_ % 8;
    bits_ >>= resto;
    cuantos_ -= resto;
    std::uint32_t longitud, complemento;
    if (!leer(16, longitud) || !leer(16, complemento)) return false;
    // The length comes twice, the second time inverted: 5 is sent as 0x0005 and 0xFFFA. Zero is
    // valid and copies nothing.
    if (longitud != (~complemento & 0xFFFFu)) return fallar(Deflate64Error::datos);
    while (longitud > 0 && cuantos_ >= 8) {
      std::uint32_t b = 0;
      leer(8, b);
      if (!emitir(static_cast<unsigned char>(b))) return false;
      --longitud;
    }
    while (longitud > 0) {
      if (entrada_pos_ == entrada_fin_) {
        if (!byte_cargar()) return false;
        std::uint32_t b = 0;
        leer(8, b);
        if (!emitir(static_cast<unsigned char>(b))) return false;
        --longitud;
        continue;
      }
      // The bit buffer is empty here, so the next unread byte of entrada_ is the next of the
      // stream and whole runs can be copied. Each run stops at the shortest of block, input and
      // window space.
      std::size_t n = std::min<std::size_t>(
          {longitud, entrada_fin_ - entrada_pos_, kVentana - ventana_pos_});
      std::memcpy(ventana_.data() + ventana_pos_, entrada_.data() + entrada_pos_, n);
      entrada_pos_ += n;
      ventana_pos_ += n;
      total_ += n;
      longitud -= static_cast<std::uint32_t>(n);
      if (ventana_pos_ == kVentana) {
        if (!volcar()) return false;
        ventana_pos_ = 0;
        ventana_listo_ = 0;
      }
    }
    return true;
  }

  bool bloque_dinamico() {
    static constexpr std::array<std::uint8_t, 19> kOrden = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::uint32_t hlit, hdist, hclen;
    if (!leer(5, hlit) || !leer(5, hdist) || !leer(4, hclen)) return false;
    int nlit = static_cast<int>(hlit) + 257;
    int ndist = static_cast<int>(hdist) + 1;
    int nlon = static_cast<int>(hclen) + 4;
    if (nlit > 286 || ndist > kDistanciasMax) return fallar(Deflate64Error::datos);

    std::array<std::uint8_t, kLiteralesMax + kDistanciasMax> longitudes{};
    for (int i = 0; i < nlon; ++i) {
      std::uint32_t v;
      if (!leer(3, v)) return false;
      longitudes[kOrden[i]] = static_cast<std::uint8_t>(v);
    }
    Huffman codigo_longitudes;
    if (huffman_construir(codigo_longitudes, longitudes.data(), 19) != 0) {
      return fallar(Deflate64Error::datos);
    }
    longitudes.fill(0);
    int i = 0;
    // Literal and distance lengths form one sequence, so a repeat may run from the first set into
    // the second, but not past the end. Symbol 16 repeats the previous length 3 to 6 times, 17
    // gives 3 to 10 zeros and 18 gives 11 to 138.
    while (i < nlit + ndist) {
      int s = decodificar(codigo_longitudes);
      if (s < 0) return false;
      if (s < 16) {
        longitudes[i++] = static_cast<std::uint8_t>(s);
        continue;
      }
      std::uint8_t valor = 0;
      std::uint32_t repetir;
      if (s == 16) {
        if (i == 0) return fallar(Deflate64Error::datos);
        valor = longitudes[i - 1];
        if (!leer(2, repetir)) return false;
        repetir += 3;
      } else if (s == 17) {
        if (!leer(3, repetir)) return false;
        repetir += 3;
      } else {
        if (!leer(7, repetir)) return false;
        repetir += 11;
      }
      if (i + static_cast<int>(repetir) > nlit + ndist) return fallar(Deflate64Error::datos);
      while (repetir--) longitudes[i++] = valor;
    }
    // Symbol 256 ends a block; without a code for it the loop of bloque_codificado could finish
    // only by an error.
    if (longitudes[256] == 0) return fallar(Deflate64Error::datos);

    Huffman literales, distancias;
    int r = huffman_construir(literales, longitudes.data(), nlit);
    if (!huffman_valido(literales, r, nlit)) return fallar(Deflate64Error::datos);
    r = huffman_construir(distancias, longitudes.data() + nlit, ndist);
    if (!huffman_valido(distancias, r, ndist)) return fallar(Deflate64Error::datos);
    return bloque_codificado(literales, distancias);
  }

  bool bloque_codificado(const Huffman& literales, const Huffman& distancias) {
    for (;;) {
      int s = decodificar(literales);
      if (s < 0) return false;
      if (s < 256) {
        if (!emitir(static_cast<unsigned char>(s))) return false;
        continue;
      }
      if (s == 256) return true;
      s -= 257;
      if (s >= 29) return fallar(Deflate64Error::datos);
      std::uint32_t extra;
      if (!leer(kLongitudExtra[s], extra)) return false;
      std::uint32_t longitud = kLongitudBase[s] + extra;
      int d = decodificar(distancias);
      if (d < 0) return false;
      if (!leer(kDistanciaExtra[d], extra)) return false;
      std::uint32_t distancia = kDistanciaBase[d] + extra;
      // total_ counts the whole output, so a reference to before its start is refused instead of
      // reading the window's initial zeros.
      if (distancia > total_) return fallar(Deflate64Error::datos);
      if (medidas_) {
        medidas_->longitud_maxima = std::max<std::size_t>(medidas_->longitud_maxima, longitud);
        medidas_->distancia_maxima = std::max<std::size_t>(medidas_->distancia_maxima, distancia);
        medidas_->codigo_285 = medidas_->codigo_285 || s == 28;
      }
      // Adding kVentana keeps the unsigned subtraction from wrapping. The largest distance, 49153
      // + 16383 = 65536, gives ventana_pos_ itself: the oldest byte, read before emitir overwrites
      // it.
      std::size_t desde = (ventana_pos_ + kVentana - distancia) % kVentana;
      // Copied byte by byte because source and target may overlap: distance 1 with length 4
      // repeats the last byte four times, each read seeing what was just written. A length can
      // also exceed the window.
      while (longitud--) {
        unsigned char b = ventana_[desde];
        desde = (desde + 1) % kVentana;
        if (!emitir(b)) return false;
      }
    }
  }

  const Deflate64Fuente& fuente_;
  const Deflate64Destino& destino_;
  Deflate64Medidas* medidas_;
  std::array<unsigned char, 8192> entrada_{};
  std::size_t entrada_pos_ = 0;
  std::size_t entrada_fin_ = 0;
  std::uint64_t bits_ = 0;
  int cuantos_ = 0;
  std::vector<unsigned char> ventana_;
  std::size_t ventana_pos_ = 0;
  std::size_t ventana_listo_ = 0;
  std::uint64_t total_ = 0;
  Deflate64Error error_ = Deflate64Error::ninguno;
};

}  // namespace

Deflate64Error deflate64_inflar(const Deflate64Fuente& fuente, const Deflate64Destino& destino,
                               Deflate64Medidas* medidas) {
  Inflador inflador(fuente, destino, medidas);
  return inflador.inflar();
}

}  // namespace rk::catalogo
