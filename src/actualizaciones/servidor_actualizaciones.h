#pragma once
// The update server and the package signer, fixed in the build. The update server is the
// maker's own account host (the built-in default of the settings' `servidor`), whatever
// server the settings name; offers are checked against that host and signed by the
// publisher key below. Tests pin these values; tests and the test variant of the program hand
// their own key and reach a fake under the same host name (OpcionesActualizador).
#include <chrono>
#include <string>
#include <string_view>

#include "comun/ajustes.h"

namespace rk::actualizaciones {

// The host of an "https://host" base address.
constexpr std::string_view anfitrion_de_base(std::string_view base) {
  constexpr std::string_view esquema = "https://";
  if (base.substr(0, esquema.size()) != esquema) return {};
  base.remove_prefix(esquema.size());
  const auto fin = base.find_first_of("/:?#");
  return base.substr(0, fin);
}

inline constexpr std::string_view kAnfitrionActualizaciones = anfitrion_de_base(comun::kServidorPredeterminado);
static_assert(!kAnfitrionActualizaciones.empty());

// "https://" and the update host, no trailing '/'.
inline std::string base_actualizaciones() { return "https://" + std::string(kAnfitrionActualizaciones); }

inline constexpr std::string_view kPlataforma = "linux";
inline constexpr std::string_view kArquitectura = "x86_64";
inline constexpr std::string_view kPrefijoDescargas = "/descargas/rukcantarel/";

inline constexpr std::string_view kAgenteActualizaciones = "RukCantarel actualizaciones/1.1";
inline constexpr std::chrono::milliseconds kConexionActualizaciones{8000};
inline constexpr std::chrono::milliseconds kLecturaActualizaciones{20000};  // without a byte moving
inline constexpr std::chrono::milliseconds kTotalDescarga{1800000};
inline constexpr std::chrono::milliseconds kTotalComprobacion{20000};

// The Ed25519 public key of the maker's package signer: Base64 of its 32 bytes and a line feed.
inline constexpr std::string_view kClavePublicador = "3Q/lmVDsUSKunhbGNYtWNo6w1EK3bd6CTAAnW73+rk4=\n";
// The first line of every signed text, agreed with the signer (17 characters).
inline constexpr std::string_view kContextoFirma = "rukcantarel/act/1";
static_assert(kContextoFirma.size() == 17);

}  // namespace rk::actualizaciones
