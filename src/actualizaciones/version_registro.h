#pragma once
// The update record `Version` as the update server sends it and the page receives it back,
// and `ConsultaVersion`, the answer of a version check.
//
// Reading: one JSON object (white space around it, nothing else); unknown keys skipped; a key
// given twice refused; `version` required, the other keys default to empty; `tamano` an
// unsigned 64-bit integer or null (absent); `notas` a list of texts. Writing: all eight keys
// in table order, `tamano` null when absent.
#include <optional>
#include <string>
#include <string_view>

#include "actualizaciones/estado_actualizador.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"

namespace rk::actualizaciones {

inline auto descripcion_json(std::type_identity<Version>) {
  using comun::campo;
  return comun::registro_json<Version>("Version", campo("version", &Version::version).requerido(),
                                       campo("notas", &Version::notas), campo("fecha", &Version::fecha),
                                       campo("url", &Version::url), campo("sha256", &Version::sha256),
                                       campo("tamano", &Version::tamano), campo("formato", &Version::formato),
                                       campo("firma", &Version::firma));
}

// The reply of version_comprobar.
struct ConsultaVersion {
  std::string versionActual;
  std::string plataforma;
  std::string arquitectura;
  std::optional<Version> disponible;  // the accepted newer offer, or null
};

inline auto descripcion_json(std::type_identity<ConsultaVersion>) {
  using comun::campo;
  return comun::registro_json<ConsultaVersion>(
      "ConsultaVersion", campo("versionActual", &ConsultaVersion::versionActual),
      campo("plataforma", &ConsultaVersion::plataforma), campo("arquitectura", &ConsultaVersion::arquitectura),
      campo("disponible", &ConsultaVersion::disponible));
}

// A `Version` from the reply's bytes, or the reader's text (for a log; callers answer their
// own sentence).
comun::Resultado<Version> version_leer(std::string_view texto);

}  // namespace rk::actualizaciones
