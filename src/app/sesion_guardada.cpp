#include "app/sesion_guardada.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/tareas.h"
#include "catalogo/pista_json.h"
#include "comun/archivo_leer.h"
#include "comun/hashes.h"
#include "comun/hilo_ventana.h"
#include "comun/json_lector.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using Texto = comun::ArchivoVigente::Texto;

// How long a read or a write of the queue is waited for: far beyond any disk that still works.
constexpr auto kEsperaCola = std::chrono::seconds(30);

// sesion.json as a whole, as it is written and as it is read: the place on its own, so a
// place that is not one of the program's leaves the windows as they were.
template <class Lugar>
struct ArchivoSesion {
  Lugar reproductor;
  bool pantallaCompleta = false;
  bool pantalla = false;
};
using ArchivoEscrito = ArchivoSesion<std::optional<LugarReproductor>>;
using ArchivoLeido = ArchivoSesion<nlohmann::json>;

template <class Lugar>
auto descripcion_json(std::type_identity<ArchivoSesion<Lugar>>) {
  using namespace rk::comun;
  using A = ArchivoSesion<Lugar>;
  return registro_json<A>("ArchivoSesion", campo("reproductor", &A::reproductor),
                          campo("pantallaCompleta", &A::pantallaCompleta), campo("pantalla", &A::pantalla));
}

comun::Resultado<void> lugar_revisar(const LugarReproductor& l) {
  const comun::Fallo invalida{kTextoSesionInvalida};
  if (l.indice < -1 || !std::isfinite(l.tiempo) || l.tiempo < 0) return invalida;
  if (l.id && l.id->size() > kMaximoIdPista) return invalida;
  // A request id the program did not make would reach the account server as a charge's.
  if (l.solicitud && !comun::uuid_v4_valido(*l.solicitud)) return invalida;
  if (l.cobrada && !l.solicitud) return invalida;
  if (l.solicitud && l.indice < 0) return invalida;
  return {};
}

// Puts the place on its track in the queue: where its id stands (the queue may have changed
// around it); false when the track is not there.
template <class Cola>
bool ubicar(LugarReproductor& l, const Cola& cola) {
  if (l.indice < 0) {
    l.id.reset();
    return true;
  }
  if (!l.id) return false;
  const auto i = static_cast<std::size_t>(l.indice);
  if (i < cola.pistas.size() && cola.id(i) == *l.id) return true;
  for (std::size_t j = 0; j < cola.pistas.size(); ++j) {
    if (cola.id(j) != *l.id) continue;
    l.indice = static_cast<std::int64_t>(j);
    return true;
  }
  return false;
}

// The one failure the page acts on: it does not send that queue again until it is shorter.
comun::Fallo cola_grande() {
  comun::Fallo f{kTextoColaGrande};
  f.codigo = kCodigoColaGrande;
  return f;
}

}  // namespace

comun::Resultado<LugarReproductor> lugar_leer_valor(const nlohmann::json& valor) {
  auto lugar = comun::json_leer_valor<LugarReproductor>(valor);
  if (!lugar) return comun::Fallo{kTextoSesionInvalida};
  if (auto r = lugar_revisar(*lugar); !r) return r.fallo();
  // The program names the track, from its own queue.
  lugar->id.reset();
  return lugar;
}

comun::Resultado<PistasEnCola> pistas_leer(std::string_view texto) {
  const comun::Fallo invalida{kTextoColaInvalida};
  if (texto.size() > kMaximoCola) return cola_grande();
  comun::LectorJson l(texto);
  if (l.mirar() != '[' || !l.arreglo_abrir()) return invalida;
  PistasEnCola pistas;
  bool hay = false;
  // One track at a time, kept as it was written.
  while (l.arreglo_siguiente(hay) && hay) {
    l.mirar();
    const std::size_t inicio = l.posicion();
    catalogo::PistaDeCola e;
    if (!comun::json_leer_en(l, e)) return invalida;
    if (!std::isfinite(e.duracion) || e.duracion < 0) return invalida;
    // sesion.json names the current track by its id, within its own limit.
    if (e.id.size() > kMaximoIdPista) return invalida;
    pistas.push_back(std::make_shared<const PistaEnCola>(
        PistaEnCola{std::move(e.id), std::string(texto.substr(inicio, l.posicion() - inicio))}));
  }
  if (l.fallido() || !l.terminar()) return invalida;
  return pistas;
}

// A queue: its tracks, the bytes of their texts, and the whole text as its file holds it and the
// page takes it up (null while a change still comes in parts: it is checked and written whole
// once the last part is in).
struct SesionGuardada::Cola {
  PistasEnCola pistas;
  std::size_t bytes = 0;
  Texto texto;

  const std::string& id(std::size_t i) const { return pistas[i]->id; }
  // "[", the tracks with a comma between each two, "]"
  std::size_t largo() const { return bytes + (pistas.empty() ? 2 : 1 + pistas.size()); }
};

namespace {

std::shared_ptr<const SesionGuardada::Cola> cola_vacia() {
  static const auto vacia = std::make_shared<const SesionGuardada::Cola>(
      SesionGuardada::Cola{{}, 0, std::make_shared<const std::string>("[]")});
  return vacia;
}

// The queue whole, once no id stands twice in it.
comun::Resultado<void> cola_cerrar(SesionGuardada::Cola& cola) {
  std::vector<std::string_view> ids;
  ids.reserve(cola.pistas.size());
  for (const auto& p : cola.pistas) ids.push_back(p->id);
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return comun::Fallo{kTextoColaInvalida};
  std::string texto;
  texto.reserve(cola.largo());
  texto += '[';
  for (std::size_t i = 0; i < cola.pistas.size(); ++i) {
    if (i) texto += ',';
    texto += cola.pistas[i]->texto;
  }
  texto += ']';
  cola.texto = std::make_shared<const std::string>(std::move(texto));
  return {};
}

// `base` with the change applied, within the limit; whole (checked, with its text) unless more
// parts of the change come.
comun::Resultado<std::shared_ptr<const SesionGuardada::Cola>> cola_empalmar(const SesionGuardada::Cola& base,
                                                                             const CambioCola& c, PistasEnCola nuevas) {
  const auto n = static_cast<std::int64_t>(base.pistas.size());
  std::int64_t desde = c.desde, quitar = c.quitar;
  if (c.antes == -1) {
    desde = 0;
    quitar = n;
  } else if (c.antes != n) {
    return comun::Fallo{kTextoColaDesfasada};
  }
  if (desde < 0 || quitar < 0 || desde > n || quitar > n - desde) return comun::Fallo{kTextoColaInvalida};
  SesionGuardada::Cola cola;
  cola.bytes = base.bytes;
  for (auto it = base.pistas.begin() + desde; it != base.pistas.begin() + desde + quitar; ++it)
    cola.bytes -= (*it)->texto.size();
  for (const auto& p : nuevas) cola.bytes += p->texto.size();
  cola.pistas.reserve(static_cast<std::size_t>(n - quitar) + nuevas.size());
  cola.pistas.insert(cola.pistas.end(), base.pistas.begin(), base.pistas.begin() + desde);
  cola.pistas.insert(cola.pistas.end(), std::make_move_iterator(nuevas.begin()), std::make_move_iterator(nuevas.end()));
  cola.pistas.insert(cola.pistas.end(), base.pistas.begin() + desde + quitar, base.pistas.end());
  if (cola.largo() > kMaximoCola) return cola_grande();
  if (!c.sigue) {
    if (auto r = cola_cerrar(cola); !r) return r.fallo();
  }
  return std::make_shared<const SesionGuardada::Cola>(std::move(cola));
}

}  // namespace

// The queue's read after a fall, on the pool; the place read beside it waits here for it.
struct SesionGuardada::Lectura {
  LugarReproductor lugar;  // as sesion.json holds it
  std::mutex m;
  std::condition_variable cv;
  bool lista = false;
  std::shared_ptr<const Cola> cola;  // null: the queue's file does not read

  void leer(const fs::path& ruta) {
    std::shared_ptr<const Cola> leida;
    if (auto texto = comun::archivo_leer(ruta, kMaximoCola)) {
      if (auto pistas = pistas_leer(*texto)) {
        if (auto armada = cola_empalmar(*cola_vacia(), CambioCola{}, std::move(*pistas))) leida = std::move(*armada);
      }
    }
    std::lock_guard<std::mutex> l(m);
    cola = std::move(leida);
    lista = true;
    cv.notify_all();
  }

  bool esperar(std::chrono::milliseconds limite) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, limite, [&] { return lista; });
  }
};

SesionGuardada::SesionGuardada(Ejecutor ejecutor) : ejecutor_(std::move(ejecutor)), entera_(cola_vacia()) {
  if (!ejecutor_) ejecutor_ = [](std::function<void()> fn) { Tareas::global().bloquear(std::move(fn)); };
}

void SesionGuardada::abrir(const fs::path& ruta, bool retomar) {
  std::lock_guard<std::mutex> l(m_);
  const fs::path ruta_cola = ruta.parent_path() / kArchivoCola;
  archivo_ = std::make_unique<comun::ArchivoVigente>(ruta, 0600, ejecutor_);
  archivo_cola_ = std::make_unique<comun::ArchivoVigente>(ruta_cola, 0600, ejecutor_);
  lectura_.reset();
  entera_ = cola_vacia();
  en_camino_.reset();
  lugar_.reset();
  ventanas_ = previas_ = {};
  if (!retomar) {
    std::error_code ec;
    fs::remove(ruta, ec);
    fs::remove(ruta_cola, ec);
    return;
  }
  auto texto = comun::archivo_leer(ruta, kMaximoLugar);
  if (!texto) return;
  auto archivo = comun::json_leer<ArchivoLeido>(*texto);
  if (!archivo) return;
  ventanas_ = previas_ = {archivo->pantallaCompleta, archivo->pantalla};
  if (archivo->reproductor.is_null()) return;
  auto lugar = comun::json_leer_valor<LugarReproductor>(archivo->reproductor);
  if (!lugar || !lugar_revisar(*lugar)) return;
  // The queue may be large: it is read while the window shows.
  auto lectura = std::make_shared<Lectura>();
  lectura->lugar = std::move(*lugar);
  lectura_ = lectura;
  ejecutor_([lectura, ruta_cola] { lectura->leer(ruta_cola); });
}

SesionGuardada::Ventanas SesionGuardada::ventanas_previas() const {
  std::lock_guard<std::mutex> l(m_);
  return previas_;
}

void SesionGuardada::lectura_esperar() {
  std::shared_ptr<Lectura> lectura;
  {
    std::lock_guard<std::mutex> l(m_);
    lectura = lectura_;
  }
  if (lectura) lectura->esperar(kEsperaCola);
}

bool SesionGuardada::lectura_tomar_locked() {
  if (!lectura_) return true;
  std::shared_ptr<Lectura> lectura = lectura_;
  {
    std::lock_guard<std::mutex> l(lectura->m);
    if (!lectura->lista) return false;
  }
  lectura_.reset();
  LugarReproductor lugar = lectura->lugar;
  // A queue that does not read, or that does not hold the place's track, is no session.
  if (!lectura->cola || !ubicar(lugar, *lectura->cola)) return true;
  entera_ = lectura->cola;
  lugar_ = std::move(lugar);
  return true;
}

comun::Resultado<void> SesionGuardada::cola_cambiar(CambioCola cambio, std::string_view texto) {
  // It reads what comes, rebuilds the whole queue and waits for its file.
  comun::espera_vigilar("cola del reproductor");
  auto nuevas = pistas_leer(texto);
  // A change applies to the queue the page took up, which may still be being read.
  lectura_esperar();
  std::shared_ptr<const Cola> base;
  bool sigue_partes = false;
  {
    std::lock_guard<std::mutex> l(m_);
    // Still reading past the limit: the page's queue is not known to be this one.
    if (!lectura_tomar_locked()) lectura_.reset();
    // After a part that said more comes, the page's next change goes on from what came so far;
    // a change of the whole queue starts again.
    sigue_partes = en_camino_ && cambio.antes != -1;
    base = sigue_partes ? en_camino_ : entera_;
  }
  auto cola = nuevas ? cola_empalmar(*base, cambio, std::move(*nuevas))
                     : comun::Resultado<std::shared_ptr<const Cola>>(nuevas.fallo());
  comun::ArchivoVigente* archivo_cola = nullptr;
  {
    std::lock_guard<std::mutex> l(m_);
    // The page sends one change at a time; another that came in between makes this one stale,
    // and what that one left stays.
    if ((sigue_partes ? en_camino_ : entera_) != base) return comun::Fallo{kTextoColaDesfasada};
    // Refused, or one more part: the last whole session stays as it was, in memory and in the
    // files, for a page that comes back and for a fall. A refused part drops what came before it.
    if (!cola) {
      en_camino_.reset();
      return cola.fallo();
    }
    if (cambio.sigue) {
      en_camino_ = std::move(*cola);
      return {};
    }
    en_camino_.reset();
    entera_ = std::move(*cola);
    // The place stays on its track until the page sends the one that goes with this queue.
    if (lugar_ && !ubicar(*lugar_, *entera_)) lugar_.reset();
    if (archivo_cola_) archivo_cola_->poner(entera_->texto);
    guardar_locked();
    // Made once, at the start, and kept for the run.
    archivo_cola = archivo_cola_.get();
  }
  if (archivo_cola) archivo_cola->asentar(kEsperaCola);
  return {};
}

comun::Resultado<void> SesionGuardada::lugar_poner(LugarReproductor lugar) {
  if (auto r = lugar_revisar(lugar); !r) return r;
  std::lock_guard<std::mutex> l(m_);
  // Never waits here: until the queue of the files is in, no place can be checked.
  if (!lectura_tomar_locked()) return comun::Fallo{kTextoLugarSinCola};
  if (lugar.indice >= static_cast<std::int64_t>(entera_->pistas.size())) return comun::Fallo{kTextoLugarSinCola};
  if (lugar.indice >= 0)
    lugar.id = entera_->id(static_cast<std::size_t>(lugar.indice));
  else
    lugar.id.reset();
  lugar_ = std::move(lugar);
  guardar_locked();
  return {};
}

std::string SesionGuardada::reproductor_texto() {
  // It may wait for the queue's read and writes the whole queue.
  comun::espera_vigilar("cola del reproductor");
  lectura_esperar();
  std::shared_ptr<const Cola> cola;
  std::optional<LugarReproductor> lugar;
  {
    std::lock_guard<std::mutex> l(m_);
    // Still reading past the limit: nothing to take up.
    if (!lectura_tomar_locked()) return "null";
    // A new page asks: what a page before it left half sent will never be finished.
    en_camino_.reset();
    cola = entera_;
    lugar = lugar_;
  }
  if (!lugar) return "null";
  // The place's record after the queue: {"cola":[...],"indice":...}.
  const std::string resto = comun::json_escribir(*lugar);
  std::string texto;
  texto.reserve(cola->texto->size() + resto.size() + 8);
  texto += "{\"cola\":";
  texto += *cola->texto;
  texto += ',';
  texto.append(resto, 1);
  return texto;
}

void SesionGuardada::pantalla_completa_poner(bool valor) {
  std::lock_guard<std::mutex> l(m_);
  if (ventanas_.pantalla_completa == valor) return;
  ventanas_.pantalla_completa = valor;
  guardar_locked();
}

void SesionGuardada::pantalla_poner(bool abierta) {
  std::lock_guard<std::mutex> l(m_);
  if (ventanas_.pantalla == abierta) return;
  ventanas_.pantalla = abierta;
  guardar_locked();
}

bool SesionGuardada::asentar(std::chrono::milliseconds limite) {
  comun::ArchivoVigente* archivo = nullptr;
  comun::ArchivoVigente* archivo_cola = nullptr;
  {
    std::lock_guard<std::mutex> l(m_);
    archivo = archivo_.get();
    archivo_cola = archivo_cola_.get();
  }
  // Made once, at the start, and kept for the run.
  return (!archivo_cola || archivo_cola->asentar(limite)) && (!archivo || archivo->asentar(limite));
}

void SesionGuardada::guardar_locked() {
  // Before abrir the state lives in memory only.
  if (!archivo_) return;
  ArchivoEscrito a;
  // While the queue of the files is read, the place they hold stays in them.
  a.reproductor = lectura_ ? std::optional<LugarReproductor>(lectura_->lugar) : lugar_;
  a.pantallaCompleta = ventanas_.pantalla_completa;
  a.pantalla = ventanas_.pantalla;
  archivo_->poner(comun::json_escribir(a));
}

void sesion_ventana_atender(SesionGuardada& sesion, const std::string& etiqueta, shell::EventoVentana evento) {
  using shell::EventoVentana;
  if (etiqueta == "main") {
    if (evento == EventoVentana::PantallaCompletaPuesta) sesion.pantalla_completa_poner(true);
    if (evento == EventoVentana::PantallaCompletaQuitada) sesion.pantalla_completa_poner(false);
  } else if (etiqueta == "pantalla") {
    // The program's close destroys it too; a start of its own does not take it up anyway.
    if (evento == EventoVentana::Creada) sesion.pantalla_poner(true);
    if (evento == EventoVentana::Destruida) sesion.pantalla_poner(false);
  }
}

}  // namespace rk::app
