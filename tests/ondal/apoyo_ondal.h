#pragma once
// Shared pieces of the account-client tests: a device identity in a temporary folder that
// records what it emits, and client options with a recorded sleeper.
#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "equipo/estado_equipo.h"
#include "ondal/cliente_servidor.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::ondal::prueba {

struct Emitidos {
  std::mutex m;
  std::vector<std::pair<std::string, nlohmann::json>> eventos;
  std::vector<std::pair<std::string, nlohmann::json>> copia() {
    std::lock_guard<std::mutex> l(m);
    return eventos;
  }
};

struct Identidad {
  pruebas::CarpetaTemporal carpeta{"rk-ondal"};
  std::shared_ptr<equipo::EstadoEquipo> estado = std::make_shared<equipo::EstadoEquipo>();
  std::shared_ptr<Emitidos> emitidos = std::make_shared<Emitidos>();

  Identidad() {
    estado->ruta = carpeta.ruta() / "config" / "equipo.json";
    estado->inicio = std::chrono::steady_clock::now();
    estado->disco.id = "dispositivo-1";
    auto e = emitidos;
    estado->emitir = [e](const std::string& evento, const nlohmann::json& datos) {
      std::lock_guard<std::mutex> l(e->m);
      e->eventos.emplace_back(evento, datos);
    };
  }
  void registrar(const std::string& servidor, const std::string& sesion, const std::string& clave) {
    estado->disco.servidor = servidor;
    estado->disco.sesion = sesion;
    estado->disco.clave = clave;
  }
};

// Options whose waits are recorded instead of slept, with the given identity (none: a device
// that has no identity yet).
struct Opciones {
  std::shared_ptr<std::vector<long>> esperas = std::make_shared<std::vector<long>>();
  OpcionesCliente o;
  explicit Opciones(std::shared_ptr<equipo::EstadoEquipo> equipo = nullptr) {
    auto e = esperas;
    o.dormir = [e](std::chrono::milliseconds ms) { e->push_back(static_cast<long>(ms.count())); };
    o.equipo = [equipo] { return equipo; };
    o.tiempo_total = std::chrono::seconds(10);
  }
};

}  // namespace rk::ondal::prueba
