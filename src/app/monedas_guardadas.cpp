// Points 2 to 5 of app/monedas_guardadas.h: each coin from its signal until a page settles it,
// its turn and its account's wait, and what the screens read of those kept. The list on disk
// and the clock are in monedas_disco.cpp, the keys in monedas_teclas.cpp, the texts in
// monedas_textos.cpp.
#include "app/monedas_guardadas.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>

#include "app/estados.h"
#include "app/monedas_partes.h"
#include "app/tareas.h"
#include "comun/hashes.h"
#include "comun/utf8.h"
#include "ondal/cliente_servidor.h"
#include "ondal/direccion_servidor.h"

namespace rk::app {

namespace monedas {

std::optional<std::string> clave_cuenta(const std::optional<CuentaMoneda>& cuenta) {
  if (!cuenta) return std::nullopt;
  return ondal::servidor_canonico(cuenta->servidor) + '\n' + cuenta->usuario;
}

std::chrono::milliseconds espera_reintento(const MonedasGuardadas::Reintentos& r, int vez) {
  std::chrono::milliseconds e = r.primera;
  for (int i = 1; i < vez && e < r.maxima; ++i) e *= 2;
  return std::min(e, r.maxima);
}

}  // namespace monedas

namespace {

using monedas::clave_cuenta;

std::uint64_t segundos_unix() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return s.count() > 0 ? static_cast<std::uint64_t>(s.count()) : 0;
}

}  // namespace

MonedasGuardadas::MonedasGuardadas(Ejecutor ejecutor) : ejecutor_(std::move(ejecutor)) {
  if (!ejecutor_) ejecutor_ = [](std::function<void()> fn) { Tareas::global().bloquear(std::move(fn)); };
}

bool misma_cuenta(const CuentaMoneda& a, const CuentaMoneda& b) { return clave_cuenta(a) == clave_cuenta(b); }

MonedasGuardadas::~MonedasGuardadas() {
  {
    // A writer still on its way holds `this`.
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return !escribiendo_; });
    parar_ = true;
  }
  cv_reloj_.notify_all();
  if (reloj_.joinable()) reloj_.join();
}

void MonedasGuardadas::fijar(std::filesystem::path ruta) {
  std::lock_guard<std::mutex> l(m_);
  ruta_ = std::move(ruta);
  cargado_ = false;
  apartado_.reset();
}

void MonedasGuardadas::al_guardar(Aviso aviso) {
  std::lock_guard<std::mutex> l(m_);
  aviso_ = std::move(aviso);
}

void MonedasGuardadas::reintentos_fijar(Reintentos reintentos) {
  std::lock_guard<std::mutex> l(m_);
  reintentos_ = reintentos;
}

std::optional<MonedaGuardada> MonedasGuardadas::senal(int canal, std::chrono::milliseconds intervalo,
                                                      Reloj::time_point cuando, const CuentaVinculada& cuenta) {
  MonedaGuardada m;
  bool escribir;
  {
    std::lock_guard<std::mutex> l(m_);
    cargar();
    // A press the page hands back may come after a later one the window kept: a bounce is a
    // signal within the interval of any recent coin, before or after it.
    std::deque<Reloj::time_point>& ultimas = ultimas_.at(static_cast<std::size_t>(canal - 1));
    const auto cerca = [&](Reloj::time_point t) { return (cuando > t ? cuando - t : t - cuando) < intervalo; };
    if (std::any_of(ultimas.begin(), ultimas.end(), cerca)) return std::nullopt;
    ultimas.push_back(cuando);
    if (ultimas.size() > kUltimasPorCanal) ultimas.pop_front();
    m = {canal, comun::uuid_aleatorio(), segundos_unix(), cuenta, !cuenta};
    escribir = guardar_pronto();
    guardadas_.push_back({.moneda = m, .version = version_, .clave = clave_cuenta(cuenta), .turno = ++turno_});
  }
  if (escribir) lanzar_escritura();
  return m;
}

bool MonedasGuardadas::en_espera_locked(const Guardada& g, Reloj::time_point ahora) const {
  if (!g.clave) return false;
  auto e = esperas_.find(*g.clave);
  if (e == esperas_.end() || e->second.hasta <= ahora) return false;
  // The server replied about the coin that made the account wait and is there: a coin never
  // sent goes at once. After silence, or a server that asked to be left alone, none goes.
  return !(e->second.contestada && g.sin_veredicto == 0);
}

bool MonedasGuardadas::retener_locked(const std::string& clave, Reloj::time_point hasta) {
  bool alguna = false;
  for (Guardada& g : guardadas_) {
    if (!g.retenida || g.clave != clave) continue;
    g.proximo = hasta;
    g.por_avisar = true;
    alguna = true;
  }
  if (alguna && !reloj_.joinable()) reloj_ = std::thread([this] { reloj(); });
  return alguna;
}

std::vector<MonedaGuardada> MonedasGuardadas::entregar(const CuentaVinculada& cuenta) {
  std::vector<MonedaGuardada> r;
  bool escribir = false;
  {
    std::lock_guard<std::mutex> l(m_);
    cargar();
    const auto clave = clave_cuenta(cuenta);
    const auto ahora = Reloj::now();
    std::vector<std::size_t> adoptadas;
    std::vector<Guardada*> dadas;
    for (std::size_t i = 0; i < guardadas_.size(); ++i) {
      Guardada& g = guardadas_[i];
      if (!guardada(g)) continue;
      MonedaGuardada& m = g.moneda;
      if (!m.sin_cuenta && !m.cuenta && cuenta) {
        // A record of an earlier version: it counts for the account linked now, and for no
        // other once it may have been sent; handed when that is on disk.
        m.cuenta = cuenta;
        g.clave = clave;
        adoptadas.push_back(i);
        continue;
      }
      const bool suya = m.sin_cuenta || (g.clave && g.clave == clave);
      // A coin of another account goes back to waiting: handed again when its account is.
      if (!suya) g.entregada = false;
      if (!suya || g.entregada) continue;
      // Given back unsent while its account waited: handed again when the wait is over.
      if (g.retenida && g.proximo > ahora) continue;
      g.retenida = false;
      g.entregada = true;
      dadas.push_back(&g);
    }
    // In turn: a coin the server gave no verdict on went behind the others.
    std::stable_sort(dadas.begin(), dadas.end(), [](const Guardada* a, const Guardada* b) { return a->turno < b->turno; });
    for (const Guardada* g : dadas) r.push_back(g->moneda);
    if (!adoptadas.empty()) {
      escribir = guardar_pronto();
      for (std::size_t i : adoptadas) guardadas_[i].version = version_;
    }
  }
  if (escribir) lanzar_escritura();
  return r;
}

void MonedasGuardadas::atendida(std::string_view solicitud, const CuentaVinculada& cuenta) {
  bool escribir = false;
  {
    std::lock_guard<std::mutex> l(m_);
    cargar();
    const auto clave = clave_cuenta(cuenta);
    const auto n = std::erase_if(guardadas_, [&](const Guardada& g) {
      return g.moneda.solicitud == solicitud && (g.moneda.sin_cuenta || (g.clave && g.clave == clave));
    });
    if (n > 0) escribir = guardar_pronto();
  }
  if (escribir) lanzar_escritura();
}

MonedasGuardadas::Envio MonedasGuardadas::envio(std::string_view solicitud, const CuentaVinculada& cuenta) {
  {
    std::lock_guard<std::mutex> l(m_);
    cargar();
    const auto clave = clave_cuenta(cuenta);
    auto it = std::find_if(guardadas_.begin(), guardadas_.end(),
                           [&](const Guardada& g) { return g.moneda.solicitud == solicitud; });
    // Not a kept coin (settled already, or an id of the page's own): the server answers it.
    if (it == guardadas_.end()) return Envio::ajena;
    Guardada& g = *it;
    if (!clave || g.clave != clave || !guardada(g)) {
      g.entregada = false;
      return Envio::otra_cuenta;
    }
    if (!en_espera_locked(g, Reloj::now())) return Envio::enviar;
    // Handed again, and the page told, when its account's wait is over.
    g.entregada = false;
    g.retenida = true;
    retener_locked(*clave, esperas_.at(*clave).hasta);
  }
  cv_reloj_.notify_all();
  return Envio::en_espera;
}

void MonedasGuardadas::devolver(std::string_view solicitud) {
  std::lock_guard<std::mutex> l(m_);
  for (Guardada& g : guardadas_)
    if (g.moneda.solicitud == solicitud) g.entregada = false;
}

std::optional<std::chrono::milliseconds> MonedasGuardadas::sin_veredicto(std::string_view solicitud,
                                                                        const comun::Fallo& fallo) {
  std::optional<std::chrono::milliseconds> espera;
  {
    std::lock_guard<std::mutex> l(m_);
    cargar();
    auto it = std::find_if(guardadas_.begin(), guardadas_.end(),
                           [&](const Guardada& g) { return g.moneda.solicitud == solicitud; });
    if (it == guardadas_.end()) return std::nullopt;
    Guardada& g = *it;
    ++g.sin_veredicto;
    g.motivo = fallo.texto;
    // Behind every other coin: one the server keeps failing never holds the rest.
    g.turno = ++turno_;
    g.entregada = false;
    g.retenida = true;
    EsperaCuenta& e = esperas_[g.clave.value_or(std::string())];
    ++e.seguidas;
    espera = std::max(monedas::espera_reintento(reintentos_, e.seguidas),
                      std::chrono::duration_cast<std::chrono::milliseconds>(
                          fallo.reintentar_tras.value_or(std::chrono::seconds::zero())));
    e.hasta = Reloj::now() + *espera;
    e.contestada = fallo.contestada;
    // The coins already given back wait for the new end too.
    retener_locked(g.clave.value_or(std::string()), e.hasta);
  }
  cv_reloj_.notify_all();
  return espera;
}

void MonedasGuardadas::respondio(const CuentaVinculada& cuenta) {
  {
    std::lock_guard<std::mutex> l(m_);
    const auto clave = clave_cuenta(cuenta);
    if (!clave) return;
    esperas_.erase(*clave);
    // The server answers: every coin given back goes now, in turn.
    if (!retener_locked(*clave, Reloj::now())) return;
  }
  cv_reloj_.notify_all();
}

void MonedasGuardadas::pagina_perdida() {
  std::lock_guard<std::mutex> l(m_);
  for (Guardada& g : guardadas_) g.entregada = false;
}

ResumenMonedas MonedasGuardadas::resumen_locked(const std::optional<std::string>& clave) const {
  ResumenMonedas r;
  for (const Guardada& g : guardadas_) {
    if (!guardada(g)) continue;
    if (g.moneda.sin_cuenta)
      ++r.sin_cuenta;
    else if (!g.moneda.cuenta)
      ++(clave ? r.por_contar : r.por_vincular);
    else if (!clave || g.clave != clave)
      ++r.otra_cuenta;
    else
      ++(g.sin_veredicto > 0 || g.retenida ? r.sin_respuesta : r.por_contar);
  }
  return r;
}

ResumenMonedas MonedasGuardadas::resumen(const CuentaVinculada& cuenta) {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  return resumen_locked(clave_cuenta(cuenta));
}

std::size_t MonedasGuardadas::cuantas(const CuentaVinculada& cuenta) {
  const ResumenMonedas r = resumen(cuenta);
  return r.por_contar + r.sin_respuesta;
}

std::vector<MonedasOtraCuenta> MonedasGuardadas::de_otras_cuentas(const CuentaVinculada& cuenta) {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  const auto clave = clave_cuenta(cuenta);
  std::vector<MonedasOtraCuenta> r;
  std::vector<std::string> claves;  // of r's accounts, in its order
  for (const Guardada& g : guardadas_) {
    if (!guardada(g) || !g.clave || g.clave == clave) continue;
    auto it = std::find(claves.begin(), claves.end(), *g.clave);
    if (it == claves.end()) {
      claves.push_back(*g.clave);
      r.push_back({g.moneda.cuenta->servidor, g.moneda.cuenta->usuario, 0});
      it = claves.end() - 1;
    }
    ++r[static_cast<std::size_t>(it - claves.begin())].cuantas;
  }
  return r;
}

EstadoMonedas MonedasGuardadas::estado(const CuentaVinculada& cuenta) {
  EstadoMonedas e;
  e.otras_cuentas = de_otras_cuentas(cuenta);
  std::lock_guard<std::mutex> l(m_);
  const ResumenMonedas r = resumen_locked(clave_cuenta(cuenta));
  // Every coin that will count for the account linked: sent or not, in this run or an earlier.
  e.por_contar = r.por_contar + r.sin_respuesta;
  // A coin of the list on disk counts after a restart all the same; one kept with no account
  // never counts.
  e.pendientes = static_cast<std::uint64_t>(std::count_if(guardadas_.begin(), guardadas_.end(), [&](const Guardada& g) {
    return guardada(g) && !g.moneda.sin_cuenta && !en_disco_.contains(g.moneda.solicitud);
  }));
  if (fallos_ > 0) e.sin_guardar = motivo_;
  // The account linked's coins the server keeps giving no verdict on, and why the latest such
  // send got none (the coin that went behind last).
  const auto clave = clave_cuenta(cuenta);
  const Guardada* ultima = nullptr;
  for (const Guardada& g : guardadas_) {
    if (!clave || g.clave != clave || !guardada(g) || g.sin_veredicto == 0) continue;
    if (g.sin_veredicto >= kVecesSinConfirmar) ++e.sin_confirmar;
    if (!ultima || g.turno > ultima->turno) ultima = &g;
  }
  if (ultima) e.motivo = ondal::texto_para_encargado(ultima->motivo);
  return e;
}

CuentaVinculada cuenta_vinculada(EstadoApp& app) {
  std::lock_guard<std::mutex> l(app.cerrojo_ajustes);
  if (comun::recortar_unicode(app.ajustes.token).empty()) return std::nullopt;
  return CuentaMoneda{app.ajustes.servidor, app.ajustes.usuario};
}

bool moneda_guardar(EstadoApp& app, int canal, MonedasGuardadas::Reloj::time_point cuando) {
  std::chrono::milliseconds intervalo;
  {
    std::lock_guard<std::mutex> l(app.cerrojo_ajustes);
    intervalo = std::chrono::milliseconds(app.ajustes.teclado.intervaloMonedero);
  }
  // The writer logs it and tells the page once it is kept (MonedasGuardadas::al_guardar).
  return app.monedas.senal(canal, intervalo, cuando, cuenta_vinculada(app)).has_value();
}

}  // namespace rk::app
