#include "app/monedas_guardadas.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <unordered_set>
#include <utility>

#include "app/estados.h"
#include "app/pulsaciones_cedidas.h"
#include "app/tareas.h"
#include "app/textos_monedas.h"
#include "comun/archivo_apartar.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/hashes.h"
#include "comun/utf8.h"
#include "ondal/direccion_servidor.h"
#include "shell/shell.h"

namespace rk::app {
namespace {

// The actions ahead of the coin acceptors in the page's table of actions
// (web/src/teclado/acciones.ts, read in order by accionDeTecla in teclas.ts), with their default keys: a key that one of
// them has is theirs, whatever a record written by hand gives the acceptors. A page test
// (web/src/teclado/accionesVentana.test.ts) reads this table and names the action that
// differs from the page's.
struct AccionPrevia {
  const char* id;
  const char* tecla;  // none: no default key
};
constexpr AccionPrevia kAntesDeLosMonederos[] = {
    {"subir", "ArrowUp"},     {"bajar", "ArrowDown"},    {"izquierda", "ArrowLeft"},
    {"derecha", "ArrowRight"}, {"aceptar", "Enter"},     {"genero", "KeyG"},
    {"abecedario", "KeyA"},   {"buscar", "KeyF"},        {"siguiente", "KeyN"},
    {"pausa", "Space"},       {"reproducir", "KeyP"},    {"vip", "KeyV"},
    {"encolar", "KeyQ"},      {"comprar", nullptr},      {"volumenSubir", "Equal"},
    {"volumenBajar", "Minus"}, {"silencio", nullptr},    {"pantallaCompleta", "F11"},
    {"cola", "KeyL"},         {"ranking", "KeyR"},       {"monedero1", nullptr},
    {"monedero2", nullptr},
};

// An assignment of the action when the record has one (null: no key), else its default key.
bool es_su_tecla(const comun::Teclado& teclado, const AccionPrevia& accion, std::string_view combinacion) {
  auto it = teclado.asignaciones.find(accion.id);
  if (it != teclado.asignaciones.end()) return it->second && *it->second == combinacion;
  return accion.tecla && combinacion == accion.tecla;
}

// A list of a few coins; anything far bigger is not ours.
constexpr std::uintmax_t kMayorArchivo = 1024 * 1024;

// The account's server however it is written, and its user: two coins with the same key count
// for the same account.
std::optional<std::string> clave_cuenta(const std::optional<CuentaMoneda>& cuenta) {
  if (!cuenta) return std::nullopt;
  return ondal::servidor_canonico(cuenta->servidor) + '\n' + cuenta->usuario;
}

// The wait before the `vez`-th try (1 for the first): doubled from the first, as far as the
// limit, with no shift past it.
std::chrono::milliseconds espera_reintento(const MonedasGuardadas::Reintentos& r, int vez) {
  std::chrono::milliseconds e = r.primera;
  for (int i = 1; i < vez && e < r.maxima; ++i) e *= 2;
  return std::min(e, r.maxima);
}

std::uint64_t segundos_unix() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return s.count() > 0 ? static_cast<std::uint64_t>(s.count()) : 0;
}

}  // namespace

int canal_monedero(const comun::Teclado& teclado, std::string_view combinacion) {
  if (combinacion.empty() || combinacion == "KeyM" || !teclado.habilitado) return 0;
  for (const AccionPrevia& a : kAntesDeLosMonederos) {
    if (!es_su_tecla(teclado, a, combinacion)) continue;
    const std::string_view id = a.id;
    return id == "monedero1" ? 1 : id == "monedero2" ? 2 : 0;
  }
  return 0;
}

DestinoTecla destino_tecla(const comun::Teclado& teclado, std::string_view combinacion, bool repetida, bool texto) {
  // The page may name a key the window cannot, and take it for a coin acceptor's: its press is
  // let through and noted, so the page can hand it back.
  if (combinacion.empty()) return {.cedida = repetida ? 0 : kCanalSinNombre};
  const int canal = canal_monedero(teclado, combinacion);
  if (canal == 0) return {};
  if (texto) return {.cedida = repetida ? 0 : canal};
  // A bounce is kept from the page too, and so is every repeat of a held key: the acceptor's
  // key is never anything else, and a page that never saw it pressed would take a repeat for a
  // new press.
  return {.ventana = true, .moneda = repetida ? 0 : canal};
}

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

std::optional<std::filesystem::path> MonedasGuardadas::revisar() {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  return apartado_;
}

std::optional<std::string> MonedasGuardadas::sin_guardar_tomar() {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  return std::exchange(por_avisar_, std::nullopt);
}

std::optional<std::string> MonedasGuardadas::sin_guardar() {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  if (fallos_ == 0) return std::nullopt;
  return motivo_;
}

namespace {

// A record that no run of this program could have written is not a coin: its id would go to
// the server as a request id, and its channel nowhere.
bool moneda_valida(const MonedaGuardada& m) {
  if (m.canal != 1 && m.canal != 2) return false;
  if (!comun::uuid_v4_valido(m.solicitud)) return false;
  return !(m.sin_cuenta && m.cuenta);
}

}  // namespace

void MonedasGuardadas::cargar() {
  if (cargado_) return;
  cargado_ = true;
  if (ruta_.empty()) return;
  auto texto = comun::archivo_leer(ruta_, kMayorArchivo, O_NOFOLLOW);
  bool danado = false;
  std::vector<MonedaGuardada> leidas;
  if (!texto) {
    danado = texto.numero() != ENOENT && texto.numero() != ENOTDIR;
  } else if (auto r = comun::json_leer<std::vector<comun::json>>(*texto)) {
    // Record by record: a bad one does not take the good ones with it.
    std::unordered_set<std::string> vistas;
    for (const comun::json& valor : *r) {
      auto m = comun::json_leer_valor<MonedaGuardada>(valor);
      if (!m || !moneda_valida(*m) || !vistas.insert(m->solicitud).second) {
        danado = true;
        continue;
      }
      leidas.push_back(std::move(m).valor());
    }
  } else {
    danado = true;
  }
  if (danado) {
    auto copia = comun::archivo_apartar(ruta_, std::chrono::system_clock::now());
    if (copia) apartado_ = std::move(copia).valor();
    std::fprintf(stderr, "rukcantarel: la lista de monedas guardadas %s no se pudo leer entera%s%s\n", ruta_.c_str(),
                 apartado_ ? "; quedó aparte en " : "", apartado_ ? apartado_->c_str() : "");
    std::fflush(stderr);
  }
  // Coins of an earlier run come first: they arrived first. They were kept already, and are on
  // disk unless the file was set aside.
  std::vector<Guardada> nuevas;
  en_disco_.clear();
  for (MonedaGuardada& m : leidas) {
    if (!danado) en_disco_.insert(m.solicitud);
    auto clave = clave_cuenta(m.cuenta);
    nuevas.push_back({std::move(m), 0, false, std::move(clave)});
  }
  for (Guardada& g : guardadas_) nuevas.push_back(std::move(g));
  guardadas_ = std::move(nuevas);
  if (!leidas.empty()) {
    std::fprintf(stderr, "rukcantarel: %zu %s del monedero guardadas antes esperan a contarse\n", leidas.size(),
                 leidas.size() == 1 ? "señal" : "señales");
    std::fflush(stderr);
  }
  // The good records of a file set aside are written back where it was (the start-up step may
  // wait for the disk); when that fails they still count in this run.
  if (danado && !leidas.empty()) {
    comun::Resultado<void> w = comun::archivo_escribir_atomico(ruta_, texto_locked(), 0600);
    if (!w) fallo_anotar(ruta_, w.error());
    else en_disco_ = solicitudes_locked();
  }
}

void MonedasGuardadas::fallo_anotar(const std::filesystem::path& ruta, const std::string& motivo) {
  motivo_ = motivo;
  // Nothing else writes the list while it does not change (a coin sent again keeps its id), and
  // the folder may be writable again in a while: the clock thread tries again.
  reescribir_ = Reloj::now() + espera_reintento(reintentos_, ++fallos_);
  if (!reloj_.joinable()) reloj_ = std::thread([this] { reloj(); });
  cv_reloj_.notify_all();
  if (fallos_ > 1) return;
  por_avisar_ = motivo;
  std::fprintf(stderr, "rukcantarel: no se pudieron guardar las monedas en %s: %s\n", ruta.c_str(), motivo.c_str());
  std::fflush(stderr);
}

std::unordered_set<std::string> MonedasGuardadas::solicitudes_locked() const {
  std::unordered_set<std::string> r;
  for (const Guardada& g : guardadas_) r.insert(g.moneda.solicitud);
  return r;
}

std::string MonedasGuardadas::texto_locked() const {
  std::vector<MonedaGuardada> r;
  r.reserve(guardadas_.size());
  for (const Guardada& g : guardadas_) r.push_back(g.moneda);
  return comun::json_escribir(r);
}

bool MonedasGuardadas::guardar_pronto() {
  ++version_;
  if (escribiendo_) return false;
  escribiendo_ = true;
  return true;
}

void MonedasGuardadas::lanzar_escritura() {
  ejecutor_([this] { escribir(); });
}

void MonedasGuardadas::escribir() {
  std::unique_lock<std::mutex> l(m_);
  while (escrita_ != version_) {
    const std::uint64_t version = version_;
    const std::string texto = texto_locked();
    std::unordered_set<std::string> solicitudes = solicitudes_locked();
    const std::filesystem::path ruta = ruta_;
    l.unlock();
    comun::Resultado<void> r;
    if (!ruta.empty()) {
      r = comun::carpeta_crear(ruta.parent_path());
      if (r) r = comun::archivo_escribir_atomico(ruta, texto, 0600);
    }
    l.lock();
    if (!r) {
      fallo_anotar(ruta, r.error());
    } else {
      if (fallos_ > 0) {
        std::fprintf(stderr, "rukcantarel: las monedas ya están guardadas en %s\n", ruta.c_str());
        // A notice not read yet would tell of a failure that is over.
        por_avisar_.reset();
      }
      fallos_ = 0;
      reescribir_.reset();
      if (!ruta.empty()) en_disco_ = std::move(solicitudes);
    }
    // The coins of a failed write stay in memory and count in this run all the same, while the
    // clock thread tries the write again.
    const std::uint64_t antes = std::exchange(escrita_, version);
    bool nuevas = false;
    for (const Guardada& g : guardadas_) {
      if (g.version <= antes || g.version > version) continue;
      nuevas = true;
      std::fprintf(stderr,
                   r ? "rukcantarel: señal del monedero %d guardada hasta que la rockola la cuente (solicitud %s)\n"
                     : "rukcantarel: señal del monedero %d sin guardar en disco: cuenta sólo hasta que el programa "
                       "se cierre (solicitud %s)\n",
                   g.moneda.canal, g.moneda.solicitud.c_str());
    }
    if (nuevas && aviso_) {
      std::fflush(stderr);
      const Aviso aviso = aviso_;
      l.unlock();
      aviso();
      l.lock();
    }
  }
  std::fflush(stderr);
  escribiendo_ = false;
  cv_.notify_all();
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
    guardadas_.push_back({m, version_, false, clave_cuenta(cuenta)});
  }
  if (escribir) lanzar_escritura();
  return m;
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
      if (!suya || g.entregada || g.proximo > ahora) continue;
      g.entregada = true;
      r.push_back(m);
    }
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

bool MonedasGuardadas::enviable(std::string_view solicitud, const CuentaVinculada& cuenta) {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  const auto clave = clave_cuenta(cuenta);
  for (Guardada& g : guardadas_) {
    if (g.moneda.solicitud != solicitud) continue;
    if (clave && g.clave == clave && guardada(g)) return true;
    g.entregada = false;
    return false;
  }
  // Not a kept coin (settled already, or an id of the page's own): the server answers it.
  return true;
}

void MonedasGuardadas::devolver(std::string_view solicitud) {
  std::lock_guard<std::mutex> l(m_);
  for (Guardada& g : guardadas_)
    if (g.moneda.solicitud == solicitud) g.entregada = false;
}

std::optional<std::chrono::milliseconds> MonedasGuardadas::sin_respuesta(std::string_view solicitud) {
  std::optional<std::chrono::milliseconds> espera;
  {
    std::lock_guard<std::mutex> l(m_);
    cargar();
    auto it = std::find_if(guardadas_.begin(), guardadas_.end(),
                           [&](const Guardada& g) { return g.moneda.solicitud == solicitud; });
    if (it == guardadas_.end()) return std::nullopt;
    Guardada& g = *it;
    ++g.sin_respuesta;
    espera = espera_reintento(reintentos_, g.sin_respuesta);
    g.proximo = Reloj::now() + *espera;
    g.entregada = false;
    g.por_avisar = true;
    if (!reloj_.joinable()) reloj_ = std::thread([this] { reloj(); });
  }
  cv_reloj_.notify_all();
  return espera;
}

void MonedasGuardadas::respondio() {
  {
    std::lock_guard<std::mutex> l(m_);
    const auto ahora = Reloj::now();
    bool alguna = false;
    for (Guardada& g : guardadas_) {
      if (!g.por_avisar) continue;
      g.proximo = std::min(g.proximo, ahora);
      alguna = true;
    }
    if (!alguna) return;
  }
  cv_reloj_.notify_all();
}

bool MonedasGuardadas::reenvio(std::string_view solicitud) {
  std::lock_guard<std::mutex> l(m_);
  return std::any_of(guardadas_.begin(), guardadas_.end(), [&](const Guardada& g) {
    return g.moneda.solicitud == solicitud && g.sin_respuesta > 0;
  });
}

void MonedasGuardadas::reloj() {
  std::unique_lock<std::mutex> l(m_);
  while (!parar_) {
    const auto ahora = Reloj::now();
    if (reescribir_ && *reescribir_ <= ahora) {
      reescribir_.reset();
      // The list as it is, once more; a writer already at it takes this too.
      if (guardar_pronto()) {
        l.unlock();
        lanzar_escritura();
        l.lock();
      }
      continue;
    }
    bool vencidas = false;
    std::optional<Reloj::time_point> siguiente = reescribir_;
    for (Guardada& g : guardadas_) {
      if (!g.por_avisar) continue;
      if (g.proximo <= ahora) {
        g.por_avisar = false;
        vencidas = true;
      } else if (!siguiente || g.proximo < *siguiente) {
        siguiente = g.proximo;
      }
    }
    if (vencidas && aviso_) {
      // The page takes them again; the window's waiting screen shows them anew.
      const Aviso aviso = aviso_;
      l.unlock();
      aviso();
      l.lock();
      continue;
    }
    if (siguiente)
      cv_reloj_.wait_until(l, *siguiente);
    else
      cv_reloj_.wait(l);
  }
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
      ++(g.sin_respuesta > 0 ? r.sin_respuesta : r.por_contar);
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

std::vector<MonedasDeOtraCuenta> MonedasGuardadas::de_otras_cuentas(const CuentaVinculada& cuenta) {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  const auto clave = clave_cuenta(cuenta);
  std::vector<MonedasDeOtraCuenta> r;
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
  e.sin_respuesta = r.sin_respuesta;
  // A coin of the list on disk counts after a restart all the same; one kept with no account
  // never counts.
  e.pendientes = static_cast<std::uint64_t>(std::count_if(guardadas_.begin(), guardadas_.end(), [&](const Guardada& g) {
    return guardada(g) && !g.moneda.sin_cuenta && !en_disco_.contains(g.moneda.solicitud);
  }));
  if (fallos_ > 0) e.sin_guardar = motivo_;
  return e;
}

bool MonedasGuardadas::asentar(std::chrono::milliseconds limite) {
  std::unique_lock<std::mutex> l(m_);
  return cv_.wait_for(l, limite, [&] { return !escribiendo_ && escrita_ == version_; });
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

shell::TeclasVentana teclas_ventana_monedero() {
  shell::TeclasVentana t;
  t.pagina_ida = [](shell::Shell& shell, const std::string& ventana) {
    if (ventana != "main") return;
    if (auto app = shell.estado<EstadoApp>()) {
      app->monedas.pagina_perdida();
      app->cedidas.olvidar();
    }
  };
  t.tecla = [](shell::Shell& shell, const std::string& ventana, const shell::TeclaVentana& tecla) {
    if (ventana != "main") return false;
    auto app = shell.estado<EstadoApp>();
    if (!app) return false;
    comun::Teclado teclado;
    {
      std::lock_guard<std::mutex> l(app->cerrojo_ajustes);
      teclado = app->ajustes.teclado;
    }
    const DestinoTecla d = destino_tecla(teclado, tecla.combinacion, tecla.repetida, tecla.texto);
    if (d.cedida) app->cedidas.cedida(d.cedida, tecla.cuando);
    if (d.moneda) moneda_guardar(*app, d.moneda, tecla.cuando);
    return d.ventana;
  };
  return t;
}

std::string aviso_monedas_guardadas(EstadoApp& app) {
  std::string texto;
  for (const std::string& linea : texto_monedas_guardadas(app.monedas.resumen(cuenta_vinculada(app)))) {
    if (!texto.empty()) texto += ' ';
    texto += linea;
  }
  return texto;
}

std::vector<std::string> lineas_espera_monedas(shell::Shell& shell, const std::string& ventana) {
  auto app = ventana == "main" ? shell.estado<EstadoApp>() : nullptr;
  if (!app) return {};
  return texto_monedas_guardadas(app->monedas.resumen(cuenta_vinculada(*app)));
}

const std::string& texto_monedas(std::string_view clave) {
  static const comun::json textos = comun::json::parse(kTextosMonedasJson);
  return textos.at(std::string(clave)).get_ref<const std::string&>();
}

std::vector<std::string> texto_monedas_guardadas(const ResumenMonedas& r) {
  std::vector<std::string> lineas;
  const auto linea = [&](std::size_t cuantas, const char* una, const char* varias) {
    if (cuantas == 0) return;
    std::string texto = texto_monedas(cuantas == 1 ? una : varias);
    if (auto n = texto.find("{}"); n != std::string::npos) texto.replace(n, 2, std::to_string(cuantas));
    lineas.push_back(std::move(texto));
  };
  linea(r.por_contar, "guardadaUna", "guardadasVarias");
  linea(r.sin_respuesta, "sinRespuestaUna", "sinRespuestaVarias");
  linea(r.otra_cuenta, "otraCuentaUna", "otraCuentaVarias");
  linea(r.por_vincular, "porVincularUna", "porVincularVarias");
  linea(r.sin_cuenta, "sinRegistrarUna", "sinRegistrarVarias");
  return lineas;
}

}  // namespace rk::app
