#pragma once
// The dispatcher as the page meets it, for the tests of the command table: a dispatcher
// over a state in a temporary folder, its own runtime, channels that record what they send,
// and calls whose answers can be awaited.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "actualizaciones/estado_actualizador.h"
#include "app/despachador.h"
#include "app/estados.h"
#include "comun/hilo_ventana.h"
#include "portadas/servicio_portadas.h"
#include "shell/puente.h"
#include "support/compuerta.h"
#include "support/medios_temporal.h"
#include "support/servidor_http_prueba.h"

namespace rk::app::prueba {

// The answer of one call as the page would see it.
struct Respondida {
  bool ok = false;
  nlohmann::json valor;
  std::thread::id hilo;
  std::uint64_t orden = 0;  // answers of one fixture are numbered as they arrive
  std::string texto;        // the answer as written, when the command wrote it itself
};

struct Envio {
  std::shared_ptr<std::promise<Respondida>> promesa = std::make_shared<std::promise<Respondida>>();
  std::future<Respondida> futuro = promesa->get_future();
  bool manejada = false;

  bool respondida_ya() const { return futuro.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  Respondida esperar() {
    EXPECT_EQ(futuro.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return futuro.get();
  }
};

using pruebas::Compuerta;

class Despacho : public ::testing::Test {
 protected:
  Despacho() {
    app_->carpeta_cache = t_.ruta();
    prov_.estado_app = [this](const shell::Llamada&) { return app_; };
    prov_.estado_actualizador = [this](const shell::Llamada&) { return upd_; };
    prov_.canal = [this](const shell::Llamada&, const nlohmann::json& valor, std::string_view clave,
                         std::string_view comando) -> comun::Resultado<shell::Canal> {
      auto id = shell::canal_id_leer(valor, clave, comando);
      if (!id) return id.fallo();
      return shell::Canal(*id, [this](std::uint32_t canal, std::uint64_t i, const nlohmann::json& m) {
        std::lock_guard<std::mutex> l(m_);
        mensajes_.push_back({{"canal", canal}, {"i", i}, {"m", m}});
      });
    };
    prov_.medios_base = [] { return std::string("http://127.0.0.1:4321/0123456789abcdef01234567"); };
    prov_.portadas_servicio = [this](const shell::Llamada&) { return portadas_; };
    despachador_ = std::make_unique<Despachador>(OpcionesDespacho{prov_, &tareas_});
  }
  ~Despacho() override { tareas_.apagar(); }

  Envio llamar(const std::string& comando, nlohmann::json args = nlohmann::json::object(),
               std::string ventana = "main") {
    Envio e;
    auto promesa = e.promesa;
    shell::Llamada l;
    l.comando = comando;
    l.args = std::move(args);
    l.ventana = std::move(ventana);
    l.respuesta = shell::Respuesta(
        [promesa, orden = orden_](bool ok, nlohmann::json v) {
          promesa->set_value({ok, std::move(v), std::this_thread::get_id(), ++*orden, {}});
        },
        [promesa, orden = orden_](std::string texto) {
          nlohmann::json v = nlohmann::json::parse(texto, nullptr, false);
          promesa->set_value({true, std::move(v), std::this_thread::get_id(), ++*orden, std::move(texto)});
        });
    // The call arrives on the window's thread, as the page's do: a body that waits there (the
    // network, a program, a flush to disk) stops the test program.
    comun::hilo_ventana_marcar();
    e.manejada = despachador_->despachar(std::move(l));
    comun::hilo_ventana_marcar(false);
    return e;
  }
  // The error text of a call that must be rejected.
  std::string error_de(const std::string& comando, nlohmann::json args) {
    auto r = llamar(comando, std::move(args)).esperar();
    EXPECT_FALSE(r.ok) << r.valor;
    // A refusal marked (sinVeredicto) or with its code comes as an object around its text.
    if (r.valor.is_object()) return r.valor.value("error", r.valor.dump());
    return r.valor.is_string() ? r.valor.get<std::string>() : r.valor.dump();
  }

  pruebas::CarpetaTemporal t_{"rk-despacho"};
  std::shared_ptr<EstadoApp> app_ = std::make_shared<EstadoApp>();
  // The update and cover services reach no outside host: every request goes to a closed port
  // (the tests that search or check use their own fakes).
  static comun::DesviosRed a_ninguna_parte() {
    return {{}, {"::127.0.0.1:" + std::to_string(pruebas::puerto_cerrado())}};
  }
  std::shared_ptr<EstadoActualizador> upd_ =
      std::make_shared<EstadoActualizador>(actualizaciones::OpcionesActualizador{a_ninguna_parte()});
  // A cover service whose clock stands still, so a pause reads whole seconds.
  std::shared_ptr<portadas::ServicioPortadas> portadas_ = [] {
    portadas::OpcionesPortadas o;
    o.desvios = a_ninguna_parte();
    o.ahora = [t = portadas::RelojPortadas::now()] { return t; };
    return std::make_shared<portadas::ServicioPortadas>(std::move(o));
  }();
  std::mutex m_;
  std::vector<nlohmann::json> mensajes_;
  std::shared_ptr<std::atomic<std::uint64_t>> orden_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  Tareas tareas_{Tareas::Opciones{2, 64, std::chrono::milliseconds(2000)}};
  Proveedores prov_;
  std::unique_ptr<Despachador> despachador_;
};

}  // namespace rk::app::prueba
