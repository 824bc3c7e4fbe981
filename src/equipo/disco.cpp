#include "equipo/disco.h"

#include <array>
#include <set>

namespace rk::equipo {
namespace {

using nlohmann::json;

constexpr std::array<const char*, 13> kCampos = {"id",      "instalacion", "nombre", "so",      "version_so",
                                                 "tipo_id", "servidor",    "cuenta", "sesion",  "clave",
                                                 "baneado", "motivo",      "estado"};
constexpr int kProfundidadMaxima = 128;

// Field i of the record, as a pointer to its text (null for baneado and estado).
std::string* texto_de(Disco& d, std::size_t i) {
  switch (i) {
    case 0: return &d.id;
    case 1: return &d.instalacion;
    case 2: return &d.nombre;
    case 3: return &d.so;
    case 4: return &d.version_so;
    case 5: return &d.tipo_id;
    case 6: return &d.servidor;
    case 7: return &d.cuenta;
    case 8: return &d.sesion;
    case 9: return &d.clave;
    case 11: return &d.motivo;
    default: return nullptr;
  }
}

bool campo_tomar(Disco& d, std::size_t i, const json& valor) {
  if (i == 10) {
    if (!valor.is_boolean()) return false;
    d.baneado = valor.get<bool>();
    return true;
  }
  if (i == 12) {
    d.estado = valor;
    return true;
  }
  if (!valor.is_string()) return false;
  *texto_de(d, i) = valor.get<std::string>();
  return true;
}

}  // namespace

std::optional<Disco> disco_leer(std::string_view texto) {
  bool fallo = false;
  std::set<std::string> vistas;
  // The value type keeps only the last of two equal keys, so repeats are caught while parsing.
  auto vigilar = [&](int profundidad, json::parse_event_t evento, json& valor) {
    if (profundidad > kProfundidadMaxima) fallo = true;
    if (evento == json::parse_event_t::key && profundidad == 1) {
      const auto& clave = valor.get_ref<const std::string&>();
      for (const char* campo : kCampos)
        if (clave == campo && !vistas.insert(clave).second) fallo = true;
    }
    return true;
  };
  json raiz = json::parse(texto.begin(), texto.end(), vigilar, /*allow_exceptions=*/false);
  if (fallo || raiz.is_discarded()) return std::nullopt;

  Disco d;
  if (raiz.is_object()) {
    for (std::size_t i = 0; i < kCampos.size(); ++i) {
      auto it = raiz.find(kCampos[i]);
      if (it != raiz.end() && !campo_tomar(d, i, *it)) return std::nullopt;
    }
    return d;
  }
  if (raiz.is_array()) {
    if (raiz.size() > kCampos.size()) return std::nullopt;
    for (std::size_t i = 0; i < raiz.size(); ++i)
      if (!campo_tomar(d, i, raiz[i])) return std::nullopt;
    return d;
  }
  return std::nullopt;
}

std::string disco_texto(const Disco& d) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  Disco copia = d;
  for (std::size_t i = 0; i < kCampos.size(); ++i) {
    if (i == 10)
      o[kCampos[i]] = d.baneado;
    else if (i == 12)
      o[kCampos[i]] = nlohmann::ordered_json::parse(d.estado.dump(-1, ' ', false, json::error_handler_t::replace));
    else
      o[kCampos[i]] = *texto_de(copia, i);
  }
  return o.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace rk::equipo
