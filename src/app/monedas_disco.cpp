// The list on disk of point 2 of app/monedas_guardadas.h (reading monedas.json record by record,
// the writer off the window's thread, a list written again after a failed write) and the clock
// of point 4, which tells the page when coins given back while their account waited are due
// again (and starts those writes again).
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <unordered_set>
#include <utility>

#include "app/monedas_guardadas.h"
#include "app/monedas_partes.h"
#include "comun/archivo_apartar.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/error_sistema.h"
#include "comun/hashes.h"

namespace rk::app {
namespace {

// A list of a few coins; anything far bigger is not ours.
constexpr std::uintmax_t kMayorArchivo = 1024 * 1024;

// A record that no run of this program could have written is not a coin: its id would go to
// the server as a request id, and its channel nowhere.
bool moneda_valida(const MonedaGuardada& m) {
  if (m.canal != 1 && m.canal != 2) return false;
  if (!comun::uuid_v4_valido(m.solicitud)) return false;
  return !(m.sin_cuenta && m.cuenta);
}

}  // namespace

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

void MonedasGuardadas::cargar() {
  if (cargado_) return;
  cargado_ = true;
  if (ruta_.empty()) return;
  auto texto = comun::archivo_leer(ruta_, kMayorArchivo, O_NOFOLLOW);
  bool danado = false;
  std::vector<MonedaGuardada> leidas;
  if (!texto) {
    // A list this user may not read is someone else's, whole as far as anyone knows: it is not
    // moved aside (the start refuses to open on it, app/inicio.h).
    if (comun::sin_permiso(texto.numero())) {
      std::fprintf(stderr, "rukcantarel: la lista de monedas guardadas %s no se deja leer (%s); queda como está\n",
                   ruta_.c_str(), texto.error().c_str());
      std::fflush(stderr);
    }
    danado = texto.numero() != ENOENT && texto.numero() != ENOTDIR && !comun::sin_permiso(texto.numero());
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
    auto clave = monedas::clave_cuenta(m.cuenta);
    nuevas.push_back({.moneda = std::move(m), .clave = std::move(clave)});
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
    if (!w) fallo_anotar(ruta_, w.fallo());
    else en_disco_ = solicitudes_locked();
  }
}

void MonedasGuardadas::fallo_anotar(const std::filesystem::path& ruta, const comun::Fallo& fallo) {
  // The operator reads why in a bar's words; the log keeps the system's.
  motivo_ = comun::motivo_archivo(fallo);
  // Nothing else writes the list while it does not change (a coin sent again keeps its id), and
  // the folder may be writable again in a while: the clock thread tries again.
  reescribir_ = Reloj::now() + monedas::espera_reintento(reintentos_, ++fallos_);
  if (!reloj_.joinable()) reloj_ = std::thread([this] { reloj(); });
  cv_reloj_.notify_all();
  if (fallos_ > 1) return;
  por_avisar_ = motivo_;
  std::fprintf(stderr, "rukcantarel: no se pudieron guardar las monedas en %s: %s\n", ruta.c_str(), fallo.texto.c_str());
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
      fallo_anotar(ruta, r.fallo());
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

bool MonedasGuardadas::asentar(std::chrono::milliseconds limite) {
  std::unique_lock<std::mutex> l(m_);
  return cv_.wait_for(l, limite, [&] { return !escribiendo_ && escrita_ == version_; });
}

}  // namespace rk::app
