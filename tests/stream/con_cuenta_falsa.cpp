/*
 * Shares one fake server across a suite while giving each test a fresh catalogue, folder and
 * identity. A subclass calls preparar from its SetUp, then builds its client from cliente(), which
 * reads the identity made there.
 */
#include "con_cuenta_falsa.h"

#include "comun/hashes.h"
#include "ondal/direccion_servidor.h"
#include "support/archivos_prueba.h"

namespace rk::stream::prueba {

namespace fs = std::filesystem;

void ConCuentaFalsa::SetUpTestSuite() { falsa_ = new pruebas::CuentaFalsa(); }

void ConCuentaFalsa::TearDownTestSuite() {
  delete falsa_;
  falsa_ = nullptr;
}

void ConCuentaFalsa::preparar(const std::string& nombre, int pistas, int segundos) {
  pistas_ = pistas;
  segundos_ = segundos;
  // resembrar reads pistas_ and segundos_, so they must be set first.
  resembrar();
  raiz_ = raiz_temporal() / ("rk-" + nombre + "-" + comun::id_aleatorio_hex(16));
  fs::create_directories(raiz_);

  identidad_ = std::make_shared<equipo::EstadoEquipo>();
  identidad_->ruta = raiz_ / "config" / "equipo.json";
  identidad_->inicio = std::chrono::steady_clock::now();
  identidad_->disco.id = "equipo-" + nombre;
  identidad_->disco.servidor = falsa_->base();
  identidad_->disco.sesion = "sesion-" + nombre;
  identidad_->disco.clave = "clave-" + nombre;
}

void ConCuentaFalsa::TearDown() {
  std::error_code ec;
  // Still empty if preparar never got as far as naming the folder.
  if (!raiz_.empty()) fs::remove_all(raiz_, ec);
}

void ConCuentaFalsa::resembrar() {
  falsa_->reiniciar();
  falsa_->control("POST", "/sembrar", {{"catalogo", {{"n", pistas_}, {"videos", 0}, {"segundos", segundos_}}}});
  // Cleared in place, not replaced: clients already handed out hold this same vector.
  esperas_->clear();
}

ondal::OpcionesCliente ConCuentaFalsa::cliente() const {
  ondal::OpcionesCliente o;
  // Both lambdas copy the shared pointer, so the identity and the recorded waits outlive the
  // fixture if a client does.
  o.equipo = [id = identidad_] { return id; };
  o.dormir = [e = esperas_](std::chrono::milliseconds ms) { e->push_back(ms.count()); };
  return o;
}

std::string ConCuentaFalsa::pista(int i) { return falsa_->control("GET", "/catalogo")[i]["path"]; }

std::string ConCuentaFalsa::contenido(const std::string& ruta) {
  return pruebas::archivo_leer(
      falsa_->control("GET", "/medio?ruta=" + ondal::url_componente_codificar(ruta))["archivo"].get<std::string>());
}

void ConCuentaFalsa::regla(const nlohmann::json& r) { falsa_->control("POST", "/reglas", r); }

nlohmann::json ConCuentaFalsa::medios_pedidos() { return falsa_->registro("/player/media"); }

}  // namespace rk::stream::prueba
