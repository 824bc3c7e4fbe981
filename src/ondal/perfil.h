#pragma once
// The account profile the server sends inside login, status, catalogue and panel replies.
// The back end only reads, passes on and stores it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "comun/json_registro.h"

namespace rk::ondal {

struct Perfil {
  std::string usuario;
  std::string nombre;
  std::string rol;
  std::int64_t creditos = 0;
  bool monedas = false;
  std::string skin;
  std::optional<std::string> mensaje;  // null and missing are the same
  bool mantenimiento = false;
  std::int64_t umbralBajo = 0;
  // Free-form members for the page; null when missing. Objects inside keep their keys in
  // byte order; a key repeated inside one keeps its last value.
  nlohmann::json configApp;
  nlohmann::json desarrollador;
  nlohmann::json pedidos;

  bool operator==(const Perfil&) const = default;
};

// Keys match exactly (umbral_bajo and config_app are also read, never written); unknown
// keys are skipped; every member may be missing; the array form follows this order.
inline auto descripcion_json(std::type_identity<Perfil>) {
  using namespace rk::comun;
  return registro_json<Perfil>("Perfil", campo("usuario", &Perfil::usuario), campo("nombre", &Perfil::nombre),
                               campo("rol", &Perfil::rol), campo("creditos", &Perfil::creditos),
                               campo("monedas", &Perfil::monedas), campo("skin", &Perfil::skin),
                               campo("mensaje", &Perfil::mensaje), campo("mantenimiento", &Perfil::mantenimiento),
                               campo("umbralBajo", &Perfil::umbralBajo).alias("umbral_bajo"),
                               campo("configApp", &Perfil::configApp).alias("config_app"),
                               campo("desarrollador", &Perfil::desarrollador), campo("pedidos", &Perfil::pedidos));
}

// Reads a profile at the reader's cursor (for the readers of the replies that carry one);
// on failure the reader holds the error.
bool perfil_leer(comun::LectorJson& lector, Perfil& destino);
// Writes the profile as one compact object, the twelve members in declared order.
void perfil_a_json(comun::EscritorJson& escritor, const Perfil& perfil);

}  // namespace rk::ondal
