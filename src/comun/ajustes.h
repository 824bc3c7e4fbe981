#pragma once
// The settings record, its file ajustes.json and its JSON forms.
//
// Member initialisers are the missing-key defaults; ajustes_predeterminados() is
// the record used when there is no usable file (it differs only in fondoAjuste).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/json_registro.h"
#include "comun/resultado.h"

namespace rk::comun {

// The maker's account service, used while the operator has named no other.
inline constexpr std::string_view kServidorPredeterminado = "https://ondal.rukcantarel.com";
// Its host, the official server's: the customer screen's TV page lives there.
inline constexpr std::string_view kServidorOficialHost = kServidorPredeterminado.substr(sizeof("https://") - 1);

// The address of an endpoint of the maker's API under a base address (an account server's,
// the update host's): base + "/api/cantarel/" + ruta ("tarifas", "version?plataforma=linux").
inline std::string url_api_en(std::string_view base, std::string_view ruta) {
  return std::string(base) + "/api/cantarel/" + std::string(ruta);
}

// One advertising slide; every field is required.
struct Publicidad {
  std::string id;
  std::string ruta;
  std::string titulo;
  std::string subtitulo;
  bool activo = false;
  bool operator==(const Publicidad&) const = default;
};

// Keys and coin acceptors.
struct Teclado {
  // Declared so the type is no aggregate: GCC 12 warns falsely about maps inside
  // brace-initialised aggregates.
  Teclado() = default;
  bool habilitado = true;
  // Action id -> key code; null: the action has no key. Written in key order.
  std::map<std::string, std::optional<std::string>> asignaciones;
  bool repetirNavegacion = true;
  std::uint32_t pasoVolumen = 5;
  std::uint32_t monedero1Unidades = 1;
  std::uint32_t monedero2Unidades = 1;
  std::uint32_t intervaloMonedero = 250;
  bool operator==(const Teclado&) const = default;
};

// The three built-in slides, in order.
std::vector<Publicidad> publicidades_predeterminadas();

struct Ajustes {
  Ajustes() = default;  // as in Teclado
  std::string servidor{kServidorPredeterminado};
  std::string token;
  std::string usuario;
  std::string nombre;
  std::string rol;
  std::vector<std::string> carpetas;
  double volumen = 0.9;
  double brilloCantarel = 100.0;
  std::string precioUnidad = "creditos";
  std::uint32_t precioDuracionSegundos = 5;
  std::uint32_t portadaReposoSegundos = 10;
  std::uint64_t configRemotaVersion = 0;
  bool permisosPreguntados = false;
  bool ambienteActivo = false;
  std::string ambienteGenero;
  bool kiosco = false;
  std::string logoUrl;
  std::string acento;
  std::uint32_t fundidoSeg = 0;
  std::string logoVideo;
  bool silenciado = false;
  bool aleatorio = false;
  std::string repetir = "no";
  std::string fuente = "servidor";
  bool cobrarCredito = true;
  bool escucharPanel = true;
  std::string tema = "clasico";
  std::string skin = "sotaval";
  std::string pantallaExterna;
  bool animarPortada = true;
  std::string fondo;
  std::string fondoAjuste;
  bool compartirUbicacion = false;
  bool portadasOnline = true;
  Teclado teclado;
  std::vector<Publicidad> publicidades = publicidades_predeterminadas();
  bool publicidadActiva = true;
  std::uint32_t publicidadIntervalo = 8;
  std::string publicidadAjuste = "cover";
  bool operator==(const Ajustes&) const = default;
};

inline auto descripcion_json(std::type_identity<Publicidad>) {
  return registro_json<Publicidad>("Publicidad",
      campo("id", &Publicidad::id).requerido(),
      campo("ruta", &Publicidad::ruta).requerido(),
      campo("titulo", &Publicidad::titulo).requerido(),
      campo("subtitulo", &Publicidad::subtitulo).requerido(),
      campo("activo", &Publicidad::activo).requerido());
}

inline auto descripcion_json(std::type_identity<Teclado>) {
  return registro_json<Teclado>("Teclado",
      campo("habilitado", &Teclado::habilitado),
      campo("asignaciones", &Teclado::asignaciones),
      campo("repetirNavegacion", &Teclado::repetirNavegacion),
      campo("pasoVolumen", &Teclado::pasoVolumen),
      campo("monedero1Unidades", &Teclado::monedero1Unidades),
      campo("monedero2Unidades", &Teclado::monedero2Unidades),
      campo("intervaloMonedero", &Teclado::intervaloMonedero));
}

inline auto descripcion_json(std::type_identity<Ajustes>) {
  return registro_json<Ajustes>("Ajustes",
      campo("servidor", &Ajustes::servidor),
      campo("token", &Ajustes::token),
      campo("usuario", &Ajustes::usuario),
      campo("nombre", &Ajustes::nombre),
      campo("rol", &Ajustes::rol),
      campo("carpetas", &Ajustes::carpetas),
      campo("volumen", &Ajustes::volumen),
      campo("brilloCantarel", &Ajustes::brilloCantarel),
      campo("precioUnidad", &Ajustes::precioUnidad),
      campo("precioDuracionSegundos", &Ajustes::precioDuracionSegundos),
      campo("portadaReposoSegundos", &Ajustes::portadaReposoSegundos),
      campo("configRemotaVersion", &Ajustes::configRemotaVersion),
      campo("permisosPreguntados", &Ajustes::permisosPreguntados),
      campo("ambienteActivo", &Ajustes::ambienteActivo),
      campo("ambienteGenero", &Ajustes::ambienteGenero),
      campo("kiosco", &Ajustes::kiosco),
      campo("logoUrl", &Ajustes::logoUrl),
      campo("acento", &Ajustes::acento),
      campo("fundidoSeg", &Ajustes::fundidoSeg),
      campo("logoVideo", &Ajustes::logoVideo),
      campo("silenciado", &Ajustes::silenciado),
      campo("aleatorio", &Ajustes::aleatorio),
      campo("repetir", &Ajustes::repetir),
      campo("fuente", &Ajustes::fuente),
      campo("cobrarCredito", &Ajustes::cobrarCredito),
      campo("escucharPanel", &Ajustes::escucharPanel),
      campo("tema", &Ajustes::tema),
      campo("skin", &Ajustes::skin),
      campo("pantallaExterna", &Ajustes::pantallaExterna),
      campo("animarPortada", &Ajustes::animarPortada),
      campo("fondo", &Ajustes::fondo),
      campo("fondoAjuste", &Ajustes::fondoAjuste),
      campo("compartirUbicacion", &Ajustes::compartirUbicacion),
      campo("portadasOnline", &Ajustes::portadasOnline),
      campo("teclado", &Ajustes::teclado),
      campo("publicidades", &Ajustes::publicidades),
      campo("publicidadActiva", &Ajustes::publicidadActiva),
      campo("publicidadIntervalo", &Ajustes::publicidadIntervalo),
      campo("publicidadAjuste", &Ajustes::publicidadAjuste));
}

// The built-in record: every missing-key default, with fondoAjuste "cover".
Ajustes ajustes_predeterminados();

// The whole text of ajustes.json; refusals end with " at line L column C".
Resultado<Ajustes> ajustes_analizar(std::string_view texto);

// A value the shell already parsed (the argument of a save); refusals without position.
Resultado<Ajustes> ajustes_analizar_valor(const json& valor);

// Compact form: the reply of every command that answers the settings.
std::string ajustes_a_json(const Ajustes& ajustes);

// File form: two-space indent, no line break after the final brace.
std::string ajustes_a_texto_archivo(const Ajustes& ajustes);

// Makes the folder with its missing ancestors, then replaces the file atomically
// with mode 0600 (it holds the account token). A failure carries the text
// "{description} (os error {n})"; on failure the old file is untouched.
Resultado<void> ajustes_escribir(const std::filesystem::path& ruta, const Ajustes& ajustes);

}  // namespace rk::comun
