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
//    settings, as written there, or none linked), and keeps it in memory. A writer off the
//    window's thread puts the list in monedas.json beside the settings (atomic, synced); only
//    then is the coin "kept": the log says "guardada", the window tells the page
//    ("monedero:guardada"), and every screen may count or mention it. A write that fails leaves
//    the coin in memory: it counts in this run all the same, and the writer tries the list
//    again by itself, after a wait that doubles up to a limit (Reintentos), until a write
//    works, even when the list does not change. The operator reads why, in a bar's words
//    (comun::motivo_archivo), on the first screen, in a notice once per failure streak, and in
//    the settings screen's General section and the panel's coins card for as long as no write
//    works, with how many coins the list on disk lacks: those a close would lose
//    (monedas_estado).
// 3. The page's coin handling (web/src/cobro/senalMonedero.ts: on the jukebox, the settings
//    screen, the panel and the login screen; not on the loading and blocked screens) takes the
//    kept coins it was not handed yet (monedas_guardadas), in turn: those of the account linked
//    now, and those kept with none, which it tells the guest do not count and lets go. It sends
//    each coin of the account with ondal_moneda_teclado and the coin's own id, one after the
//    other in that order, and confirms each once the server answered it (counted, or refused:
//    moneda_guardada_atendida), which takes it off the disk. What an answer means for the coin
//    the window says by its code, never by its words: kept (kCodigoMonedaGuardada), kept for
//    another account (kCodigoMonedaDeOtraCuenta), refused by the server
//    (kCodigoMonedaRechazada); only a count or a refusal settles it. The guest hears of each coin
//    within about two seconds of its take, whatever the server does: its credits, or that it is
//    kept and counts once the server confirms it, and its credits when it counts.
// 4. Only the server's verdict settles a coin: a count, or a refusal (a status of 400 to 499
//    but 408 and 429, `ok` false: comun::Fallo::rechazo). Anything else leaves it kept: a send
//    the server gave no verdict on (comun::Fallo::sin_veredicto: no reply, a 408, 429 or 503
//    (try later), 500 or more, a body that does not read, a redirect not followed, among them
//    one to another origin (another port, host name or https), where neither the coin nor its
//    token go; the operator then reads that the server sends the jukebox to another address, to
//    fix it in the settings), and a send that never reached the server or could not even be
//    made (the address rule refused it, the address does not parse, the coin could not be
//    prepared): neither counted nor refused. ondal_moneda_teclado says so; the coin goes behind
//    every other coin of its account, and the account waits: a wait
//    that doubles with each such result in a row, up to a limit (Reintentos), is never shorter
//    than the server's Retry-After and ends with the server's next verdict on a coin of the
//    account. While it waits its coins are given back unsent (envio: en_espera; the guest reads
//    that the coin is kept) and, when it is over, handed again in turn on any screen that
//    counts coins. So a server that answers nothing gets one coin request per wait however many
//    coins wait, and a coin the server keeps failing (a 500 for that id alone, its request held
//    unanswered) holds no other: the next goes after one wait and, once it counts, the rest at
//    once. A coin never sent goes even during the wait when the server did reply about the last
//    one and did not ask to be left alone: the server is there. A start hands the coins in the
//    list's order again (the failed one first, once). Each coin goes in one attempt, with its
//    same id every time, which the server counts once. The operator reads how many coins of the
//    account linked have yet to count (this run's or an earlier one's), how many the server left
//    without a verdict kVecesSinConfirmar times or more, and the client's text for the latest
//    send without one (monedas_estado: porContar, sinConfirmar, motivo).
// 5. An account is one account however its address is written: two coins' accounts, or a
//    coin's and the settings', are compared by ondal::servidor_canonico and the user exactly
//    (the name the account's profile gave). A coin kept under another account than the one
//    linked now stays on disk, is never sent under this one (ondal_moneda_teclado refuses its
//    id too) and counts once that account is linked again; the settings screen and the panel
//    say how many wait for which account (monedas_estado). A record of an earlier version has
//    no account: it takes the one linked when it is first handed, and keeps it.
// 6. A page lost, the program killed, the power cut: whatever was not confirmed is handed to
//    the next page, with the same id, which the server counts once.
// 7. The screens that count no coin (the loading, start-failure and blocked screens, and the
//    window's own while its page is lost) say of each kept coin only what will happen to it
//    (texto_monedas_guardadas): it counts when the jukebox is ready, or when the server
//    confirms it, or when its account is linked again, or never (kept with no account).
//
// The file is read record by record: a record is a coin of ours only when its channel is 1 or
// 2, its id a version-4 UUID in lower case, not an id an earlier record has, its account, if
// any, a pair of texts, and it does not both name an account and say it was kept with none
// (sinCuenta). When any record is not, the file is moved aside (monedas.json.danado-<time>;
// the newest few of those are kept, comun/archivo_apartar.h), the start-up step tells the
// operator on the first screen, and the good records are kept and written back.
//
// The keeper's parts: monedas_teclas.cpp (point 1), monedas_guardadas.cpp (points 2 to 5),
// monedas_disco.cpp (the list on disk, of point 2, and the clock that tells the page when coins
// are due again, of point 4), monedas_textos.cpp (point 7).
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "comun/ajustes.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"

namespace rk::shell {
class Shell;
struct TeclasVentana;
}

namespace rk::app {

struct EstadoApp;

inline constexpr const char* kArchivoMonedas = "monedas.json";

// A text of src/app/textos_monedas.json, which the page reads too: among them
// ondal_moneda_teclado's answers for a kept coin that it did not settle, "monedaDeOtraCuenta"
// (kept under another account than the one linked) and "monedaSinRespuesta" (kept: sent with
// no verdict, not sent, or given back unsent while its account waits).
const std::string& texto_monedas(std::string_view clave);

// ondal_moneda_teclado's codes, by which the page knows what happened to a coin (point 3):
//   kept, to be sent again later in turn ("monedaSinRespuesta"; sin_veredicto when the send
//   may have counted)
inline constexpr const char* kCodigoMonedaGuardada = "moneda_guardada";
//   kept under another account than the one linked: not sent ("monedaDeOtraCuenta")
inline constexpr const char* kCodigoMonedaDeOtraCuenta = "moneda_de_otra_cuenta";
//   refused by the server, with its text: settled
inline constexpr const char* kCodigoMonedaRechazada = "moneda_rechazada";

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

// Whether two accounts are one: the same server however its address is written
// (ondal::servidor_canonico), the same user.
bool misma_cuenta(const CuentaMoneda& a, const CuentaMoneda& b);

// Kept coins that wait for an account other than the one linked now: the account as the first
// of them wrote it.
struct MonedasOtraCuenta {
  std::string servidor;
  std::string usuario;
  std::uint64_t cuantas = 0;

  bool operator==(const MonedasOtraCuenta&) const = default;
};

inline auto descripcion_json(std::type_identity<MonedasOtraCuenta>) {
  using namespace rk::comun;
  return registro_json<MonedasOtraCuenta>("MonedasOtraCuenta", campo("servidor", &MonedasOtraCuenta::servidor),
                                          campo("usuario", &MonedasOtraCuenta::usuario),
                                          campo("cuantas", &MonedasOtraCuenta::cuantas));
}

// Where a coin counts, or none; from the settings (the token decides whether one is linked).
using CuentaVinculada = std::optional<CuentaMoneda>;

// The kept coins by what will happen to each, with an account linked or none.
struct ResumenMonedas {
  std::size_t por_contar = 0;     // count for the account linked once a page sends them
  // of the account linked, sent with no verdict, or given back unsent while the account waits:
  // sent again in turn
  std::size_t sin_respuesta = 0;
  std::size_t otra_cuenta = 0;    // wait for an account that is not linked now
  std::size_t por_vincular = 0;   // of an earlier version, none linked: take the next one linked
  std::size_t sin_cuenta = 0;     // kept while no account was linked: they never count

  bool operator==(const ResumenMonedas&) const = default;
};

// What the operator's screens read of the kept coins (monedas_estado): those waiting for
// other accounts, how many of the account linked wait to count (sent or not, in this run or
// kept by an earlier one), how many that count are not in the last list that reached the disk
// (a restart would lose them), why the list cannot be written (none when the last write
// worked), in the operator's words (comun::motivo_archivo), how many of the account linked
// the server left without a verdict kVecesSinConfirmar times or more, and the client's text
// for the latest send of one of them that got no verdict (none when no kept coin got one).
struct EstadoMonedas {
  std::vector<MonedasOtraCuenta> otras_cuentas;
  std::uint64_t por_contar = 0;
  std::uint64_t pendientes = 0;
  std::optional<std::string> sin_guardar;
  std::uint64_t sin_confirmar = 0;
  std::optional<std::string> motivo;
};

inline auto descripcion_json(std::type_identity<EstadoMonedas>) {
  using namespace rk::comun;
  return registro_json<EstadoMonedas>("EstadoMonedas", campo("otrasCuentas", &EstadoMonedas::otras_cuentas),
                                      campo("porContar", &EstadoMonedas::por_contar),
                                      campo("pendientes", &EstadoMonedas::pendientes),
                                      campo("sinGuardar", &EstadoMonedas::sin_guardar),
                                      campo("sinConfirmar", &EstadoMonedas::sin_confirmar),
                                      campo("motivo", &EstadoMonedas::motivo));
}

// Sends of one coin with no verdict after which the operator reads that the server keeps
// leaving it so.
inline constexpr int kVecesSinConfirmar = 3;

class MonedasGuardadas {
 public:
  using Reloj = std::chrono::steady_clock;
  // Runs a write of the file off the window's thread; empty: the program's blocking pool.
  using Ejecutor = std::function<void(std::function<void()>)>;
  // Told, off the window's thread, each time coins became kept (on disk, or in memory after a
  // write failed): the window tells its page.
  using Aviso = std::function<void()>;
  // The waits of an account after sends of its coins with no verdict: `primera` after the
  // first, twice as long after each next one in a row, never more than `maxima`. The same waits
  // come before the list is written again after writes that failed.
  struct Reintentos {
    std::chrono::milliseconds primera{5000};
    std::chrono::milliseconds maxima{60000};
  };

  explicit MonedasGuardadas(Ejecutor ejecutor = {});
  ~MonedasGuardadas();
  MonedasGuardadas(const MonedasGuardadas&) = delete;
  MonedasGuardadas& operator=(const MonedasGuardadas&) = delete;

  // The file of the list; before it is set the coins live in memory only.
  void fijar(std::filesystem::path ruta);
  // Also told when coins given back while their account waited are due again.
  void al_guardar(Aviso aviso);
  void reintentos_fijar(Reintentos reintentos);
  // Reads the file now (the start-up step, where waiting on the disk is allowed). Answers where
  // a file with a bad record was moved; none otherwise.
  std::optional<std::filesystem::path> revisar();
  // Why the list could not be written, once (told again only after a write worked; none once
  // one works): its coins count in this run, but a restart would not find them. In the
  // operator's words (comun::motivo_archivo); the log has the system's.
  std::optional<std::string> sin_guardar_tomar();
  // Why the list cannot be written, for as long as no write works.
  std::optional<std::string> sin_guardar();

  // A signal of channel 1 or 2 at `cuando`, under `cuenta`: the coin, or none for a bounce
  // (within `intervalo` of the channel's last signal that was a coin, which the interval runs
  // from). It is kept (handed, counted, told) once the writer has been at it.
  std::optional<MonedaGuardada> senal(int canal, std::chrono::milliseconds intervalo, Reloj::time_point cuando,
                                      const CuentaVinculada& cuenta);
  // For the page that counts coins with `cuenta` linked: the kept coins of that account, and
  // those kept with none, that it has not been handed yet, in turn (arrival order, but a coin
  // sent with no verdict goes behind the others); not a coin given back while its account waits
  // before the wait is over. A record of an earlier version takes the account now and is
  // handed once that is on disk.
  std::vector<MonedaGuardada> entregar(const CuentaVinculada& cuenta);
  // The page settled that coin (the server counted or refused it; kept with no account, told)
  // with `cuenta` linked. A coin of another account stays: it was not sent for its own.
  void atendida(std::string_view solicitud, const CuentaVinculada& cuenta);
  // What ondal_moneda_teclado does with the coin of that id, with `cuenta` linked (point 4).
  enum class Envio {
    ajena,        // no kept coin has that id (settled, or the page's own): sent as any signal
    enviar,       // a kept coin of this account: sent, in one attempt
    otra_cuenta,  // kept under another account, or with none: not sent, handed again later
    en_espera,    // its account waits (point 4): not sent, handed again, and the page told,
                  // when the wait is over
  };
  Envio envio(std::string_view solicitud, const CuentaVinculada& cuenta);
  // The page gives that coin back unsent: handed again at the next take.
  void devolver(std::string_view solicitud);
  // The server gave no verdict on that coin (ondal_moneda_teclado): its send got none, or never
  // reached the server, or could not be made (`fallo` says why, whether the server replied
  // about it, and its Retry-After). It stays kept and goes behind the other coins of its
  // account, and the account waits (point 4). The account's wait, or none when no kept coin
  // has that id.
  std::optional<std::chrono::milliseconds> sin_veredicto(std::string_view solicitud, const comun::Fallo& fallo);
  // The server gave its verdict on a coin sent with `cuenta` linked: that account's wait is
  // over, and its coins given back are handed again now, in turn.
  void respondio(const CuentaVinculada& cuenta);
  // The page is gone (lost, or another one loading): what it was handed and did not settle goes
  // to the next one.
  void pagina_perdida();
  // The kept coins by what will happen to each with `cuenta` linked.
  ResumenMonedas resumen(const CuentaVinculada& cuenta);
  // How many kept coins will count for `cuenta` (none: 0): por_contar and sin_respuesta.
  std::size_t cuantas(const CuentaVinculada& cuenta);
  // The kept coins that wait for another account, by account, in the order first kept.
  std::vector<MonedasOtraCuenta> de_otras_cuentas(const CuentaVinculada& cuenta);
  // All the operator's screens read, with `cuenta` linked.
  EstadoMonedas estado(const CuentaVinculada& cuenta);

  // Waits up to `limite` for the file to hold the list as it is now (the program's exit).
  // True when it does.
  bool asentar(std::chrono::milliseconds limite);

 private:
  struct Guardada {
    MonedaGuardada moneda;
    std::uint64_t version = 0;  // of the list that first held the coin as it is
    bool entregada = false;
    std::optional<std::string> clave;  // its account's (clave_cuenta); none without one
    // Its place in the turn: lower goes first (0: read from the file, in the file's order).
    std::uint64_t turno = 0;
    int sin_veredicto = 0;             // its sends the server gave no verdict on
    std::string motivo;                // the client's text for the last of them
    bool retenida = false;             // given back unsent while its account waited
    Reloj::time_point proximo{};       // while retenida: not handed before this
    bool por_avisar = false;           // the page is told when `proximo` comes
  };
  // An account after sends of its coins with no verdict (point 4).
  struct EsperaCuenta {
    int seguidas = 0;            // such results in a row
    Reloj::time_point hasta{};   // none of its coins goes before this...
    bool contestada = false;     // ...but one never sent, when the server replied about the last
  };

  void cargar();             // under m_
  // Under m_: whether that coin may not go now, its account waiting.
  bool en_espera_locked(const Guardada& g, Reloj::time_point ahora) const;
  // Under m_: the coins of that account given back wait until `hasta`, and the page is told
  // then. Whether there were any.
  bool retener_locked(const std::string& clave, Reloj::time_point hasta);
  // Under m_: the coins of `clave` (an account's, or none) by what will happen to each.
  ResumenMonedas resumen_locked(const std::optional<std::string>& clave) const;
  // The thread that tells the page when coins are due again, and writes the list again after
  // a write failed.
  void reloj();
  // Under m_: the list changed. True when a writer must be started (after m_ is released).
  bool guardar_pronto();
  void lanzar_escritura();
  void escribir();  // the writer, off the window's thread
  std::string texto_locked() const;
  std::unordered_set<std::string> solicitudes_locked() const;
  bool guardada(const Guardada& g) const { return g.version <= escrita_; }
  // Under m_: a write of the list failed; logged, and kept for the operator, once until one
  // works; the list is written again after a wait.
  void fallo_anotar(const std::filesystem::path& ruta, const comun::Fallo& fallo);

  Ejecutor ejecutor_;
  Aviso aviso_;
  std::mutex m_;
  std::condition_variable cv_;
  std::filesystem::path ruta_;
  bool cargado_ = false;
  std::optional<std::filesystem::path> apartado_;
  std::vector<Guardada> guardadas_;
  std::uint64_t turno_ = 0;                         // the last turn given
  std::map<std::string, EsperaCuenta> esperas_;     // by clave_cuenta
  // The last coins of each channel (a few: a press handed back late is at most seconds old).
  static constexpr std::size_t kUltimasPorCanal = 16;
  std::array<std::deque<Reloj::time_point>, 2> ultimas_;
  // Versions of the list: as it is, and as far as the writer is through with it (written, or
  // failed): a coin of a version up to that one is kept.
  std::uint64_t version_ = 0;
  std::uint64_t escrita_ = 0;
  bool escribiendo_ = false;
  int fallos_ = 0;                          // writes in a row that failed: logged once
  std::string motivo_;                      // why, while fallos_
  std::optional<Reloj::time_point> reescribir_;  // the list is written again then, while fallos_
  std::unordered_set<std::string> en_disco_;     // ids of the last list that reached the disk
  std::optional<std::string> por_avisar_;  // why, while the operator was not told yet
  Reintentos reintentos_;
  std::condition_variable cv_reloj_;
  std::thread reloj_;  // started with the first coin given back, or write that failed
  bool parar_ = false;
};

// The account of the settings, when one is linked (a token that is not blank).
CuentaVinculada cuenta_vinculada(EstadoApp& app);

// Takes a signal of channel 1 or 2 (EstadoApp::monedas) with the acceptors' interval and the
// account of the settings; the writer logs it and tells the main window's page once it is
// kept. False for a bounce.
bool moneda_guardar(EstadoApp& app, int canal, MonedasGuardadas::Reloj::time_point cuando);

// What the main window does with each key before its page sees it (point 1 above).
shell::TeclasVentana teclas_ventana_monedero();

// The lines the screens that cannot count a coin show for the kept coins (the window's own
// while its page is lost, the page's loading, start-failure and blocked screens): one for each
// kind of coin there is, saying only what will happen to it (point 7 above); none for none.
// The texts are those of src/app/textos_monedas.json.
std::vector<std::string> texto_monedas_guardadas(const ResumenMonedas& resumen);
// Those lines for the coins kept now, with the account of the settings, as one text.
std::string aviso_monedas_guardadas(EstadoApp& app);
// The same for the main window's waiting screen while its page is lost (shell::LineasEspera).
std::vector<std::string> lineas_espera_monedas(shell::Shell& shell, const std::string& ventana);

}  // namespace rk::app
