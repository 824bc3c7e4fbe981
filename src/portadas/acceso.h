#pragma once
// Every request of the cover search to an outside service goes through here: a new client per
// request with the cover agent, 5 s to connect, 16 s in all and at most 6 redirects; first the
// checkpoint (a newer search gives up this one), then the host's pause and the process-wide
// 1.1 s spacing (ServicioPortadas); replies bounded before they are parsed.
//
//   auto v = metadatos_pedir(servicio, std::string(kMusicBrainzServicio) + "/ws/2/release-group/?query=" +
//                                          componente_codificar(consulta) + "&fmt=json&limit=25", n);
//   if (!v) return v.fallo();                      // one Spanish sentence for the command
//   auto f = imagen_descargar(servicio, url, carpeta, clave, n);
//   if (!f) return f.fallo();
//   if (!*f) ... the service answered 404: try the next candidate
//   Portada{.ruta = (*f)->string(), ...}
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "comun/porcentaje.h"
#include "comun/resultado.h"
#include "portadas/servicio_portadas.h"

namespace rk::portadas {

inline constexpr std::size_t kJsonMaximo = 2'097'152;    // 2 MiB
inline constexpr std::size_t kImagenMaxima = 5'242'880;  // 5 MiB, "5 MB" to the guest
inline constexpr int kRedireccionesPortadas = 6;

inline constexpr const char* kTextoInterrumpida = "Respuesta de imágenes interrumpida";
inline constexpr const char* kTextoDemasiadoGrande = "Respuesta de imágenes demasiado grande.";
inline constexpr const char* kTextoMetadatosInvalidos = "El servicio no devolvió metadatos válidos.";
inline constexpr const char* kTextoOrigenNoPermitido = "Origen de imagen no permitido.";
inline constexpr const char* kTextoRedirigio = "La imagen redirigió a un origen inesperado.";
inline constexpr const char* kTextoImagenGrande = "La imagen supera 5 MB.";
inline constexpr const char* kTextoImagenInterrumpida = "Se interrumpió la descarga de la imagen";
inline constexpr const char* kTextoImagenInvalida = "El servicio no devolvió una imagen válida.";

// One JSON request (GET, "Accept: application/json") of search number `n`: the value the
// service answered, or the failure text.
comun::Resultado<nlohmann::json> metadatos_pedir(ServicioPortadas& servicio, const std::string& url, std::uint64_t n);

// Downloads an image of search number `n` into `carpeta` as "{clave}.jpg|png|webp" (the
// extension from its first bytes), through the one atomic writer: the stored file's path,
// none when the service answered 404, or the failure text (a file-system failure as the
// system's text). Every hop, redirects included, must pass origen_imagen_permitido.
comun::Resultado<std::optional<std::filesystem::path>> imagen_descargar(ServicioPortadas& servicio,
                                                                        const std::string& url,
                                                                        const std::filesystem::path& carpeta,
                                                                        std::string_view clave, std::uint64_t n);

// True when the address begins with "https://" and its host text (anfitrion_de) is, byte for
// byte, the Commons file host, the Cover Art Archive, the Internet Archive or one of its
// storage servers ("." and the archive's host at the end), and when the HTTP client's own
// parse of the address connects to that very host: "https://evil.example?.archive.org/x"
// ends its host text in ".archive.org" but would connect to evil.example.
bool origen_imagen_permitido(std::string_view url);

// "jpg", "png" or "webp" by the first bytes of an image; none for anything else.
std::optional<std::string_view> extension_imagen(std::string_view bytes);

// A text for a query value or a path segment: A-Z a-z 0-9 - . _ ~ kept, every other byte %XX.
inline std::string componente_codificar(std::string_view texto) { return comun::porcentaje_codificar(texto); }

}  // namespace rk::portadas
