#pragma once
// The size and digest tests of an update package, fed piece by piece while it streams in
// (the download) or is read back from disk (the installer start): the count is checked
// before a piece is used, the digest once, after the last byte.
//
//   VerificacionPaquete v(oferta);
//   if (!v.admitir(pieza.size())) return Fallo{kTextoTamanoNoCoincide};  // before writing it
//   v.agregar(pieza);
//   ...
//   if (!v.completa()) return Fallo{kTextoNoVerificado};
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actualizaciones/estado_actualizador.h"
#include "comun/hashes.h"

namespace rk::actualizaciones {

inline constexpr const char* kTextoTamanoNoCoincide = "El tamaño de la descarga no coincide con la actualización.";
inline constexpr const char* kTextoNoVerificado = "El archivo no pasó la verificación. Vuelve a descargarlo.";
inline constexpr const char* kTextoDescargaInterrumpida = "Se interrumpió la descarga. Puedes volver a intentarlo.";

// Whatever `tamano` says, no package is longer; and the size of each read.
inline constexpr std::uint64_t kPaqueteMaximo = 1'500'000'000;
inline constexpr std::size_t kPiezaPaquete = 65536;

class VerificacionPaquete {
 public:
  explicit VerificacionPaquete(const Version& oferta) : tamano_(oferta.tamano), sha256_(oferta.sha256) {}

  // Counts `n` more bytes; false once the count passes the cap or `tamano`.
  bool admitir(std::uint64_t n);
  void agregar(std::string_view pieza) { digesto_.agregar(pieza); }
  // After the last byte: something came, exactly `tamano` when given, and the digest is
  // `sha256` (letter case aside). Spends the digest.
  bool completa();

  std::uint64_t bytes() const { return bytes_; }

 private:
  std::optional<std::uint64_t> tamano_;
  std::string sha256_;
  std::uint64_t bytes_ = 0;
  comun::Sha256 digesto_;
};

}  // namespace rk::actualizaciones
