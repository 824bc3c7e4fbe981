#pragma once
// The coin acceptors' signals, from the key to the account server. The whole path is here:
//
// 1. The main window sees every key before its page does (shell.h, TeclasVentana). A key that
//    is a coin acceptor's (canal_monedero, by the page's rules for its keys) belongs to the
//    window, whatever the page shows or whether a page lives at all: its press, its automatic
//    repeats and its release never reach the page (destino_tecla; the window keeps a held key's
//    events together, shell/teclas_ventana.h, TeclasAbajo). Only the press is a coin: a key held
//    for any time is one, told by the X server's own repeat flag, so a focus lost and won back
//    or a page lost and loaded again in between changes nothing. The one exception is a page
//    that said its keys are text now (an operator's text field, or the keys card waiting for a
//    key: teclas_texto); a lost page, or a new one, has said nothing yet. A coin key's press let
//    through to such a page is noted (EstadoApp::cedidas, app/pulsaciones_cedidas.h); a page that
//    took "text" back just before the key reached it hands the key back (the command
//    moneda_guardar), which counts only as that noted press, once, at the moment of the press.
//    A key the window names no code for goes to the page too, its fresh press noted for either
//    acceptor: the page may name it and have it as a coin key.
// 2. MonedasGuardadas::senal applies the acceptor's interval per channel (the only interval
//    state of the program: a bounce counts for nothing, and a press handed back late is a
//    bounce only near a coin before or after it), gives the coin its request id (a
//    version-4 UUID) and the account it is kept under (the server address and user of the
//    settings, or none linked), and keeps it in memory. A writer off the window's thread puts
//    the list in monedas.json beside the settings (atomic, synced); only then is the coin
//    "kept": the log says "guardada", the window tells the page ("monedero:guardada"), and
//    every screen may count or mention it. A write that fails leaves the coin in memory: it
//    counts in this run all the same, and the operator is told (monedas_sin_guardar, the
//    first screen).
// 3. The page's coin handling (web/src/cobro/senalMonedero.ts: on the jukebox, the settings
//    screen, the panel and the login screen; not on the loading and blocked screens) takes the
//    kept coins it was not handed yet (monedas_guardadas): those of the account linked now,
//    and those kept with none, which only tell the guest that they do not count. It sends each
//    coin of its account with ondal_moneda_teclado and the coin's own id, one after the other in
//    arrival order, and confirms each once it settled (counted, refused, or unknown, as the
//    guest was told: moneda_guardada_atendida), which takes it off the disk. The loading and
//    blocked screens count none and say how many wait.
// 4. A coin kept under another account than the one linked now stays on disk, is never sent
//    under this one (ondal_moneda_teclado refuses its id too) and counts once that account is
//    linked again; the settings screen and the panel say how many wait for which account
//    (monedas_otras_cuentas). A record of an earlier version has no account: it takes the one
//    linked when it is first handed, and keeps it.
// 5. A page lost, the program killed, the power cut: whatever was not confirmed is handed to
//    the next page, with the same id, which the server counts once.
//
// The file is read record by record: a record is a coin of ours only when its channel is 1 or
// 2, its id a version-4 UUID in lower case and its account, if any, a pair of texts. When any
// record is not, the file is moved aside (monedas.json.danado-<time>), the start-up step tells
// the operator on the first screen, and the good records are kept and written back.
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/ajustes.h"
#include "comun/json_registro.h"

namespace rk::shell {
class Shell;
struct TeclasVentana;
}

namespace rk::app {

struct EstadoApp;

inline constexpr const char* kArchivoMonedas = "monedas.json";
// ondal_moneda_teclado's refusal of the id of a coin kept under another account.
inline constexpr const char* kTextoMonedaDeOtraCuenta =
    "Esta moneda se guardó con otra cuenta Ondal: se contará cuando esa cuenta vuelva a conectarse.";

// The coin channel (1 or 2) a key stands for, by the page's rules for its keys
// (web/src/teclado/teclas.ts, accionDeTecla): the first action whose key it is must be a coin
// acceptor's; M is always the settings; no key is a coin's with the keys switched off. 0 when it
// is no coin key.
int canal_monedero(const comun::Teclado& teclado, std::string_view combinacion);

// What the main window does with one key event (point 1 above): whether it keeps it from the
// page, the channel of the coin it is (only a fresh press of a coin key the page does not take
// as text) and the channel of a coin key's press let through to a page that takes it as text
// (kCanalSinNombre for a fresh press of a key the window cannot name, which the page may take
// for a coin's; 0 for none).
struct DestinoTecla {
  bool ventana = false;
  int moneda = 0;
  int cedida = 0;

  bool operator==(const DestinoTecla&) const = default;
};
DestinoTecla destino_tecla(const comun::Teclado& teclado, std::string_view combinacion, bool repetida, bool texto);

// The account a coin was kept under, as the settings held it when its key arrived.
struct CuentaMoneda {
  std::string servidor;
  std::string usuario;

  bool operator==(const CuentaMoneda&) const = default;
};

inline auto descripcion_json(std::type_identity<CuentaMoneda>) {
  using namespace rk::comun;
  return registro_json<CuentaMoneda>("CuentaMoneda", campo("servidor", &CuentaMoneda::servidor).requerido(),
                                     campo("usuario", &CuentaMoneda::usuario).requerido());
}

struct MonedaGuardada {
  int canal = 0;
  std::string solicitud;
  std::uint64_t llegada = 0;  // Unix seconds, for the operator reading the file
  // The account it counts for. None with sin_cuenta false: a record of an earlier version,
  // which takes the account linked when it is first handed.
  std::optional<CuentaMoneda> cuenta;
  bool sin_cuenta = false;  // kept while no account was linked: it never counts

  bool operator==(const MonedaGuardada&) const = default;
};

inline auto descripcion_json(std::type_identity<MonedaGuardada>) {
  using namespace rk::comun;
  return registro_json<MonedaGuardada>("MonedaGuardada", campo("canal", &MonedaGuardada::canal).requerido(),
                                       campo("solicitud", &MonedaGuardada::solicitud).requerido(),
                                       campo("llegada", &MonedaGuardada::llegada),
                                       campo("cuenta", &MonedaGuardada::cuenta),
                                       campo("sinCuenta", &MonedaGuardada::sin_cuenta));
}

// Kept coins that wait for an account other than the one linked now.
struct MonedasDeOtraCuenta {
  std::string servidor;
  std::string usuario;
  std::uint64_t cuantas = 0;

  bool operator==(const MonedasDeOtraCuenta&) const = default;
};

inline auto descripcion_json(std::type_identity<MonedasDeOtraCuenta>) {
  using namespace rk::comun;
  return registro_json<MonedasDeOtraCuenta>("MonedasDeOtraCuenta", campo("servidor", &MonedasDeOtraCuenta::servidor),
                                            campo("usuario", &MonedasDeOtraCuenta::usuario),
                                            campo("cuantas", &MonedasDeOtraCuenta::cuantas));
}

// Where a coin counts, or none; from the settings (the token decides whether one is linked).
using CuentaVinculada = std::optional<CuentaMoneda>;

class MonedasGuardadas {
 public:
  using Reloj = std::chrono::steady_clock;
  // Runs a write of the file off the window's thread; empty: the program's blocking pool.
  using Ejecutor = std::function<void(std::function<void()>)>;
  // Told, off the window's thread, each time coins became kept (on disk, or in memory after a
  // write failed): the window tells its page.
  using Aviso = std::function<void()>;

  explicit MonedasGuardadas(Ejecutor ejecutor = {});
  ~MonedasGuardadas();
  MonedasGuardadas(const MonedasGuardadas&) = delete;
  MonedasGuardadas& operator=(const MonedasGuardadas&) = delete;

  // The file of the list; before it is set the coins live in memory only.
  void fijar(std::filesystem::path ruta);
  void al_guardar(Aviso aviso);
  // Reads the file now (the start-up step, where waiting on the disk is allowed). Answers where
  // a file with a bad record was moved; none otherwise.
  std::optional<std::filesystem::path> revisar();
  // Why the list could not be written, once (told again only after a write worked): its
  // coins count in this run, but a restart would not find them.
  std::optional<std::string> sin_guardar_tomar();

  // A signal of channel 1 or 2 at `cuando`, under `cuenta`: the coin, or none for a bounce
  // (within `intervalo` of the channel's last signal that was a coin, which the interval runs
  // from). It is kept (handed, counted, told) once the writer has been at it.
  std::optional<MonedaGuardada> senal(int canal, std::chrono::milliseconds intervalo, Reloj::time_point cuando,
                                      const CuentaVinculada& cuenta);
  // For the page that counts coins with `cuenta` linked: the kept coins of that account, and
  // those kept with none, that it has not been handed yet, in arrival order. A record of an
  // earlier version takes the account now and is handed once that is on disk.
  std::vector<MonedaGuardada> entregar(const CuentaVinculada& cuenta);
  // The page settled that coin (counted, refused, or unknown, as it told the guest) with
  // `cuenta` linked. A coin of another account stays: it was not sent for its own.
  void atendida(std::string_view solicitud, const CuentaVinculada& cuenta);
  // Whether the coin with that id may be sent with `cuenta` linked: false for a kept coin of
  // another account (or one kept with none), which then waits to be handed again.
  bool enviable(std::string_view solicitud, const CuentaVinculada& cuenta);
  // The page is gone (lost, or another one loading): what it was handed and did not settle goes
  // to the next one.
  void pagina_perdida();
  // How many kept coins a guest is told of with `cuenta` linked: those that will count for it
  // (or, with none, all of them).
  std::size_t cuantas(const CuentaVinculada& cuenta);
  // The kept coins that wait for another account, by account, in the order first kept.
  std::vector<MonedasDeOtraCuenta> de_otras_cuentas(const CuentaVinculada& cuenta);

  // Waits up to `limite` for the file to hold the list as it is now (the program's exit).
  // True when it does.
  bool asentar(std::chrono::milliseconds limite);

 private:
  struct Guardada {
    MonedaGuardada moneda;
    std::uint64_t version = 0;  // of the list that first held the coin as it is
    bool entregada = false;
  };

  void cargar();             // under m_
  // Under m_: the list changed. True when a writer must be started (after m_ is released).
  bool guardar_pronto();
  void lanzar_escritura();
  void escribir();  // the writer, off the window's thread
  std::string texto_locked() const;
  bool guardada(const Guardada& g) const { return g.version <= escrita_; }
  // Under m_: a write of the list failed; logged, and kept for the operator, once until one works.
  void fallo_anotar(const std::filesystem::path& ruta, const std::string& motivo);

  Ejecutor ejecutor_;
  Aviso aviso_;
  std::mutex m_;
  std::condition_variable cv_;
  std::filesystem::path ruta_;
  bool cargado_ = false;
  std::optional<std::filesystem::path> apartado_;
  std::vector<Guardada> guardadas_;
  // The last coins of each channel (a few: a press handed back late is at most seconds old).
  static constexpr std::size_t kUltimasPorCanal = 16;
  std::array<std::deque<Reloj::time_point>, 2> ultimas_;
  // Versions of the list: as it is, and as far as the writer is through with it (written, or
  // failed): a coin of a version up to that one is kept.
  std::uint64_t version_ = 0;
  std::uint64_t escrita_ = 0;
  bool escribiendo_ = false;
  bool fallo_ = false;                      // the last write failed: logged once until one works
  std::optional<std::string> por_avisar_;  // why, while the operator was not told yet
};

// The account of the settings, when one is linked (a token that is not blank).
CuentaVinculada cuenta_vinculada(EstadoApp& app);

// Takes a signal of channel 1 or 2 (EstadoApp::monedas) with the acceptors' interval and the
// account of the settings; the writer logs it and tells the main window's page once it is
// kept. False for a bounce.
bool moneda_guardar(EstadoApp& app, int canal, MonedasGuardadas::Reloj::time_point cuando);

// What the main window does with each key before its page sees it (point 1 above).
shell::TeclasVentana teclas_ventana_monedero();

// The line the screens that cannot count a coin show for the coins waiting (the window's own
// while its page is lost, the page's loading and blocked screens): with an account they will
// count; without one they never will, and the guest is told to call the operator. Empty for 0.
// The texts are those of src/app/textos_monedas.json.
std::string texto_monedas_guardadas(std::size_t cuantas, bool con_cuenta);
// That line for the coins kept now that concern the account of the settings.
std::string aviso_monedas_guardadas(EstadoApp& app);
// The same for the main window's waiting screen while its page is lost (shell::LineasEspera).
std::vector<std::string> lineas_espera_monedas(shell::Shell& shell, const std::string& ventana);

}  // namespace rk::app
