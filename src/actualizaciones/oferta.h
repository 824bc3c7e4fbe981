#pragma once
// The two gates of every update offer, before it is kept or anything is downloaded for it:
// the offer checks (the download pinned to the update server's package folder, every field
// bounded) and the publisher's Ed25519 signature over the version and the package digest.
// Pure functions of their arguments; nothing is cached between calls.
#include <string>
#include <string_view>

#include "actualizaciones/estado_actualizador.h"
#include "comun/resultado.h"

namespace rk::actualizaciones {

inline constexpr const char* kTextoUrlInvalida = "Dirección de actualización inválida";
inline constexpr const char* kTextoNoOficial = "La descarga no pertenece al servidor oficial de RukCantarel.";
inline constexpr const char* kTextoSinVerificacion = "La actualización no incluye una verificación válida.";
inline constexpr const char* kTextoIncompatible = "El instalador no es compatible con este sistema.";
inline constexpr const char* kTextoInformacionInvalida = "La información de la actualización no es válida.";
inline constexpr const char* kTextoClaveEditor = "No se pudo verificar la clave del editor";
inline constexpr const char* kTextoFirmaMalFormada = "La actualización no incluye una firma válida.";
inline constexpr const char* kTextoFirmaInvalida =
    "La firma de la actualización no es válida. No se descargará este paquete.";

inline constexpr std::size_t kUrlMaxima = 2000;
inline constexpr std::size_t kFechaMaxima = 64;
inline constexpr std::uint64_t kTamanoMaximo = 1'500'000'000;
inline constexpr std::size_t kNotasMaximas = 80;
inline constexpr std::size_t kNotasBytesMaximos = 20000;

// The first failed rule's text, or the address as the URL parser wrote it: the one form the
// download may fetch (another parser could read the raw text as another host).
comun::Resultado<std::string> oferta_validar(const Version& oferta, std::string_view plataforma);

// The five signed lines: context, version as received, "linux", "x86_64", sha256 in ASCII
// lower case, each ended by a line feed.
std::string texto_firmado(const Version& oferta);

// Checks `firma` against the publisher key text (Base64, trimmed).
comun::Resultado<void> firma_verificar(const Version& oferta, std::string_view clave_publicador);

}  // namespace rk::actualizaciones
