/*
 * Keeps the device identity in memory, saves it to disk, and derives from it the request headers
 * and the state shown to the page. The process-wide instance is published once through an atomic
 * pointer, and the overloads without an identity argument look it up there. The record is guarded
 * by `cerrojo`, which is not recursive, so disco_guardar, cabeceras_equipo and
 * informe_equipo_construir must be called with it released, as equipo_bloquear does.
 */
#include "equipo/estado_equipo.h"

#include <atomic>

#include "comun/archivo_atomico.h"

namespace rk::equipo {
namespace {
// Points to a heap shared_ptr that is not deleted once published, so readers can copy it without a
// lock.
std::atomic<std::shared_ptr<EstadoEquipo>*> g_estado{nullptr};

}  // namespace

comun::Resultado<void> disco_guardar(EstadoEquipo& estado) {
  std::lock_guard<std::mutex> turno(estado.cerrojo_archivo);
  std::string texto;
  {
    std::lock_guard<std::mutex> l(estado.cerrojo);
    texto = disco_texto(estado.disco);
  }
  if (estado.ruta.has_parent_path())
    if (auto hecho = comun::carpeta_crear(estado.ruta.parent_path()); !hecho) return hecho;
  // Holds the device key: private from the moment the file exists.
  return comun::archivo_escribir_atomico(estado.ruta, texto, 0600);
}

bool equipo_bloqueado_consultar(const std::shared_ptr<EstadoEquipo>& estado) {
  if (!estado) return false;
  std::lock_guard<std::mutex> l(estado->cerrojo);
  return estado->disco.baneado;
}

bool equipo_bloqueado_consultar() { return equipo_bloqueado_consultar(estado_equipo()); }

std::vector<std::pair<std::string, std::string>> cabeceras_equipo(std::string_view url) {
  auto e = estado_equipo();
  if (!e) return {};
  return cabeceras_equipo(*e, url);
}

namespace {
bool apto_para_cabecera(std::string_view v) {
  // Read as unsigned char so that UTF-8 bytes above 0x7F pass; as signed values they would be
  // negative and fail the test.
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> cabeceras_equipo(EstadoEquipo& estado, std::string_view url) {
  std::lock_guard<std::mutex> l(estado.cerrojo);
  const Disco& d = estado.disco;
  if (d.sesion.empty()) return {};
  if (!apto_para_cabecera(d.id) || !apto_para_cabecera(d.sesion) || !apto_para_cabecera(d.clave)) return {};
  std::string prefijo = d.servidor;
  while (!prefijo.empty() && prefijo.back() == '/') prefijo.pop_back();
  // The closing '/' makes the server name match whole: with "srv" registered, "srv/x" passes and
  // "srv2/x" does not.
  prefijo.push_back('/');
  if (url.substr(0, prefijo.size()) != prefijo) return {};
  return {{"X-Ruk-Device", d.id}, {"X-Ruk-Session", d.sesion}, {"X-Ruk-Key", d.clave}};
}

void cabeceras_equipo_agregar(comun::PeticionHttp& peticion, std::shared_ptr<EstadoEquipo> estado) {
  if (!estado) return;
  auto previas = std::move(peticion.cabeceras_salto);
  // The function owns a share of the identity, so it stays valid as long as the request keeps it.
  // Headers from the function set earlier come first.
  peticion.cabeceras_salto = [estado = std::move(estado), previas = std::move(previas)](const comun::DireccionHttp& d) {
    comun::CabecerasHttp r = previas ? previas(d) : comun::CabecerasHttp{};
    for (auto& c : cabeceras_equipo(*estado, d.url)) r.push_back(std::move(c));
    return r;
  };
}

void cabeceras_equipo_agregar(comun::PeticionHttp& peticion) { cabeceras_equipo_agregar(peticion, estado_equipo()); }

void equipo_bloquear(EstadoEquipo& estado, std::string motivo) {
  {
    std::lock_guard<std::mutex> l(estado.cerrojo);
    estado.disco.baneado = true;
    estado.disco.motivo = std::move(motivo);
  }
  (void)disco_guardar(estado);
  nlohmann::json informe = informe_equipo_construir(estado);
  // Emitted after `cerrojo` is released, so a listener that asks for the device state does not
  // deadlock.
  if (estado.emitir) estado.emitir("equipo:bloqueado", informe);
}

std::uint64_t equipo_uptime(const EstadoEquipo& estado) {
  auto transcurrido = std::chrono::steady_clock::now() - estado.inicio;
  if (transcurrido.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(transcurrido).count());
}

nlohmann::json equipo_estado_consultar(const std::shared_ptr<EstadoEquipo>& estado) {
  if (!estado) return {{"baneado", false}, {"registrado", false}};
  nlohmann::json informe = informe_equipo_construir(*estado);
  informe.erase("comando");
  informe.erase("comandoId");
  return informe;
}

nlohmann::json informe_equipo_construir(EstadoEquipo& estado) {
  std::lock_guard<std::mutex> l(estado.cerrojo);
  const Disco& d = estado.disco;
  nlohmann::json informe = d.estado.is_object() ? d.estado : nlohmann::json::object();
  informe["id"] = d.id;
  informe["nombre"] = d.nombre;
  informe["so"] = d.so;
  informe["tipoId"] = d.tipo_id;
  informe["registrado"] = !d.sesion.empty();
  informe["baneado"] = d.baneado;
  informe["motivo"] = d.motivo;
  // equipo_uptime takes no lock, so it can be called while `cerrojo` is held.
  informe["uptime"] = equipo_uptime(estado);
  return informe;
}

bool estado_equipo_fijar(std::shared_ptr<EstadoEquipo> estado) {
  auto* nuevo = new std::shared_ptr<EstadoEquipo>(std::move(estado));
  std::shared_ptr<EstadoEquipo>* esperado = nullptr;
  // The release half publishes the finished shared_ptr to the acquire load in estado_equipo. On
  // failure nobody else has seen `nuevo`, so it can be deleted.
  if (g_estado.compare_exchange_strong(esperado, nuevo, std::memory_order_acq_rel)) return true;
  delete nuevo;
  return false;
}

std::shared_ptr<EstadoEquipo> estado_equipo() {
  auto* p = g_estado.load(std::memory_order_acquire);
  return p ? *p : nullptr;
}

}  // namespace rk::equipo
