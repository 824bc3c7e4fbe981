#include "app/monedas_guardadas.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/estados.h"
#include "app/tareas.h"
#include "comun/archivo_apartar.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/hashes.h"
#include "ondal/sesion_servidor.h"
#include "shell/shell.h"

namespace rk::app {
namespace {

// The actions ahead of the coin acceptors in the page's table of actions
// (web/src/teclado/acciones.ts), in its order and with their default keys: a key that one of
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

MonedasGuardadas::~MonedasGuardadas() {
  // A writer still on its way holds `this`.
  std::unique_lock<std::mutex> l(m_);
  cv_.wait(l, [&] { return !escribiendo_; });
}

void MonedasGuardadas::fijar(std::filesystem::path ruta) {
  std::lock_guard<std::mutex> l(m_);
  ruta_ = std::move(ruta);
  cargado_ = false;
  apartado_.reset();
}

std::optional<std::filesystem::path> MonedasGuardadas::revisar() {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  return apartado_;
}

void MonedasGuardadas::cargar() {
  if (cargado_) return;
  cargado_ = true;
  if (ruta_.empty()) return;
  auto texto = comun::archivo_leer(ruta_, kMayorArchivo, O_NOFOLLOW);
  bool danado = false;
  std::vector<MonedaGuardada> leidas;
  if (!texto) {
    danado = texto.numero() != ENOENT && texto.numero() != ENOTDIR;
  } else if (auto r = comun::json_leer<std::vector<MonedaGuardada>>(*texto)) {
    leidas = std::move(r).valor();
    // A record no page could send is not a coin of ours.
    danado = std::any_of(leidas.begin(), leidas.end(),
                         [](const MonedaGuardada& m) { return (m.canal != 1 && m.canal != 2) || m.solicitud.empty(); });
  } else {
    danado = true;
  }
  if (danado) {
    auto copia = comun::archivo_apartar(ruta_, std::chrono::system_clock::now());
    if (copia) apartado_ = std::move(copia).valor();
    std::fprintf(stderr, "rukcantarel: la lista de monedas guardadas %s no se pudo leer%s%s\n", ruta_.c_str(),
                 apartado_ ? "; quedó aparte en " : "", apartado_ ? apartado_->c_str() : "");
    std::fflush(stderr);
    return;
  }
  // Coins of an earlier run come first: they arrived first.
  std::vector<Guardada> nuevas;
  for (MonedaGuardada& m : leidas) nuevas.push_back({std::move(m), false});
  for (Guardada& g : guardadas_) nuevas.push_back(std::move(g));
  guardadas_ = std::move(nuevas);
  if (!leidas.empty()) {
    std::fprintf(stderr, "rukcantarel: %zu %s del monedero guardadas antes esperan a contarse\n", leidas.size(),
                 leidas.size() == 1 ? "señal" : "señales");
    std::fflush(stderr);
  }
}

std::vector<MonedaGuardada> MonedasGuardadas::lista_locked() const {
  std::vector<MonedaGuardada> r;
  r.reserve(guardadas_.size());
  for (const Guardada& g : guardadas_) r.push_back(g.moneda);
  return r;
}

bool MonedasGuardadas::guardar_pronto() {
  ++version_;
  if (ruta_.empty() || escribiendo_) return false;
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
    const std::string texto = comun::json_escribir(lista_locked());
    const std::filesystem::path ruta = ruta_;
    l.unlock();
    comun::Resultado<void> r = comun::carpeta_crear(ruta.parent_path());
    if (r) r = comun::archivo_escribir_atomico(ruta, texto, 0600);
    l.lock();
    if (!r && !fallo_) {
      std::fprintf(stderr, "rukcantarel: no se pudieron guardar las monedas en %s: %s\n", ruta.c_str(),
                   r.error().c_str());
      std::fflush(stderr);
    }
    fallo_ = !r;
    // A failed write is not tried again until the list changes: the coins stay in memory.
    escrita_ = version;
  }
  escribiendo_ = false;
  cv_.notify_all();
}

std::optional<MonedaGuardada> MonedasGuardadas::senal(int canal, std::chrono::milliseconds intervalo,
                                                      Reloj::time_point cuando) {
  MonedaGuardada m;
  bool escribir;
  {
    std::lock_guard<std::mutex> l(m_);
    cargar();
    std::optional<Reloj::time_point>& ultima = ultimas_.at(static_cast<std::size_t>(canal - 1));
    if (ultima && cuando - *ultima < intervalo) return std::nullopt;
    ultima = cuando;
    m = {canal, comun::uuid_aleatorio(), segundos_unix()};
    guardadas_.push_back({m, false});
    escribir = guardar_pronto();
  }
  if (escribir) lanzar_escritura();
  return m;
}

std::vector<MonedaGuardada> MonedasGuardadas::entregar() {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  std::vector<MonedaGuardada> r;
  for (Guardada& g : guardadas_) {
    if (g.entregada) continue;
    g.entregada = true;
    r.push_back(g.moneda);
  }
  return r;
}

void MonedasGuardadas::atendida(std::string_view solicitud) {
  bool escribir = false;
  {
    std::lock_guard<std::mutex> l(m_);
    cargar();
    if (std::erase_if(guardadas_, [&](const Guardada& g) { return g.moneda.solicitud == solicitud; }) > 0)
      escribir = guardar_pronto();
  }
  if (escribir) lanzar_escritura();
}

void MonedasGuardadas::pagina_perdida() {
  std::lock_guard<std::mutex> l(m_);
  for (Guardada& g : guardadas_) g.entregada = false;
}

std::size_t MonedasGuardadas::cuantas() {
  std::lock_guard<std::mutex> l(m_);
  cargar();
  return guardadas_.size();
}

bool MonedasGuardadas::asentar(std::chrono::milliseconds limite) {
  std::unique_lock<std::mutex> l(m_);
  return cv_.wait_for(l, limite, [&] { return ruta_.empty() || (!escribiendo_ && escrita_ == version_); });
}

bool moneda_guardar(shell::Shell* shell, EstadoApp& app, int canal, MonedasGuardadas::Reloj::time_point cuando) {
  std::chrono::milliseconds intervalo;
  {
    std::lock_guard<std::mutex> l(app.cerrojo_ajustes);
    intervalo = std::chrono::milliseconds(app.ajustes.teclado.intervaloMonedero);
  }
  auto m = app.monedas.senal(canal, intervalo, cuando);
  if (!m) return false;
  std::fprintf(stderr, "rukcantarel: señal del monedero %d guardada hasta que la rockola la cuente (solicitud %s)\n",
               canal, m->solicitud.c_str());
  std::fflush(stderr);
  if (shell) shell->emitir_a("main", "monedero:guardada", nullptr);
  return true;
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
    if (d.moneda) moneda_guardar(&shell, *app, d.moneda, tecla.cuando);
    return d.ventana;
  };
  return t;
}

std::string aviso_monedas_guardadas(EstadoApp& app) {
  return texto_monedas_guardadas(app.monedas.cuantas(), ondal::sesion_servidor_obtener(app).ok());
}

std::vector<std::string> lineas_espera_monedas(shell::Shell& shell, const std::string& ventana) {
  auto app = ventana == "main" ? shell.estado<EstadoApp>() : nullptr;
  std::string linea = app ? aviso_monedas_guardadas(*app) : std::string();
  if (linea.empty()) return {};
  return {std::move(linea)};
}

std::string texto_monedas_guardadas(std::size_t cuantas, bool con_cuenta) {
  if (cuantas == 0) return {};
  const std::string n = std::to_string(cuantas);
  if (con_cuenta) {
    return cuantas == 1 ? "Moneda guardada: se contará en cuanto la rockola esté lista."
                        : n + " monedas guardadas: se contarán en cuanto la rockola esté lista.";
  }
  return (cuantas == 1 ? std::string("Moneda sin registrar") : n + " monedas sin registrar") +
         ": no hay una cuenta Ondal conectada. Avisa al encargado.";
}

}  // namespace rk::app
