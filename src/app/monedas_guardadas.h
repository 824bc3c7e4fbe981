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
// 2. MonedasGuardadas::senal applies the acceptor's interval per channel (the only interval
//    state of the program: a bounce counts for nothing), gives the coin its request id (a
//    version-4 UUID) and keeps it: in memory at once, and on disk (monedas.json beside the
//    settings) before any page can see it. The window tells the page ("monedero:guardada").
// 3. The page's screen that counts coins (web/src/cobro/monedero.ts: the jukebox, the settings
//    screen and the panel with an account; the login screen, which tells there is none) takes
//    the coins it was not handed yet (monedas_guardadas), sends each with ondal_moneda_teclado
//    and its own id, one after the other in arrival order, and confirms each once it settled
//    (counted, refused, or unknown, as the guest was told: moneda_guardada_atendida), which
//    takes it off the disk. The loading and blocked screens count none and say how many wait.
// 4. A page lost, the program killed, the power cut: whatever was not confirmed is handed to
//    the next page, with the same id, which the server counts once.
//
// A file that does not read is moved aside (monedas.json.danado-<time>) and the list starts
// empty; the start-up step tells the operator on the first screen, as for any damaged list.
#include <array>
#include <chrono>
#include <condition_variable>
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

// The coin channel (1 or 2) a key stands for, by the page's rules for its keys
// (web/src/teclado/teclas.ts, accionDeTecla): the first action whose key it is must be a coin
// acceptor's; M is always the settings; no key is a coin's with the keys switched off. 0 when it
// is no coin key.
int canal_monedero(const comun::Teclado& teclado, std::string_view combinacion);

// What the main window does with one key event (point 1 above): whether it keeps it from the
// page, the channel of the coin it is (only a fresh press of a coin key the page does not take
// as text) and the channel of a coin key's press let through to a page that takes it as text
// (0 for none).
struct DestinoTecla {
  bool ventana = false;
  int moneda = 0;
  int cedida = 0;

  bool operator==(const DestinoTecla&) const = default;
};
DestinoTecla destino_tecla(const comun::Teclado& teclado, std::string_view combinacion, bool repetida, bool texto);

struct MonedaGuardada {
  int canal = 0;
  std::string solicitud;
  std::uint64_t llegada = 0;  // Unix seconds, for the operator reading the file

  bool operator==(const MonedaGuardada&) const = default;
};

inline auto descripcion_json(std::type_identity<MonedaGuardada>) {
  using namespace rk::comun;
  return registro_json<MonedaGuardada>("MonedaGuardada", campo("canal", &MonedaGuardada::canal).requerido(),
                                       campo("solicitud", &MonedaGuardada::solicitud).requerido(),
                                       campo("llegada", &MonedaGuardada::llegada));
}

class MonedasGuardadas {
 public:
  using Reloj = std::chrono::steady_clock;
  // Runs a write of the file off the window's thread; empty: the program's blocking pool.
  using Ejecutor = std::function<void(std::function<void()>)>;

  explicit MonedasGuardadas(Ejecutor ejecutor = {});
  ~MonedasGuardadas();
  MonedasGuardadas(const MonedasGuardadas&) = delete;
  MonedasGuardadas& operator=(const MonedasGuardadas&) = delete;

  // The file of the list; before it is set the coins live in memory only.
  void fijar(std::filesystem::path ruta);
  // Reads the file now (the start-up step, where waiting on the disk is allowed). Answers where
  // a damaged file was moved; none otherwise.
  std::optional<std::filesystem::path> revisar();

  // A signal of channel 1 or 2 at `cuando`: the coin kept, or none for a bounce (within
  // `intervalo` of the channel's last kept signal, which the interval runs from).
  std::optional<MonedaGuardada> senal(int canal, std::chrono::milliseconds intervalo, Reloj::time_point cuando);
  // For the page that counts coins: those it has not been handed yet, in arrival order.
  std::vector<MonedaGuardada> entregar();
  // The page settled that coin (counted, refused, or unknown, as it told the guest).
  void atendida(std::string_view solicitud);
  // The page is gone (lost, or another one loading): what it was handed and did not settle goes
  // to the next one.
  void pagina_perdida();
  // How many are kept and not settled, handed or not.
  std::size_t cuantas();

  // Waits up to `limite` for the file to hold the list as it is now (the program's exit).
  // True when it does.
  bool asentar(std::chrono::milliseconds limite);

 private:
  void cargar();             // under m_
  // Under m_: the list changed. True when a writer must be started (after m_ is released).
  bool guardar_pronto();
  void lanzar_escritura();
  void escribir();  // the writer, off the window's thread
  std::vector<MonedaGuardada> lista_locked() const;

  struct Guardada {
    MonedaGuardada moneda;
    bool entregada = false;
  };
  Ejecutor ejecutor_;
  std::mutex m_;
  std::condition_variable cv_;
  std::filesystem::path ruta_;
  bool cargado_ = false;
  std::optional<std::filesystem::path> apartado_;
  std::vector<Guardada> guardadas_;
  // The last signal kept on each channel: the acceptor's interval runs from it.
  std::array<std::optional<Reloj::time_point>, 2> ultimas_;
  // Versions of the list: as it is, and as the file last got it; one writer at a time.
  std::uint64_t version_ = 0;
  std::uint64_t escrita_ = 0;
  bool escribiendo_ = false;
  bool fallo_ = false;  // the last write failed: told once until one works
};

// Keeps a signal of channel 1 or 2 pressed at `cuando` (EstadoApp::monedas) with the acceptors'
// interval of the settings, logs it and tells the main window's page (through `shell`, when
// there is one). False for a bounce.
bool moneda_guardar(shell::Shell* shell, EstadoApp& app, int canal, MonedasGuardadas::Reloj::time_point cuando);

// What the main window does with each key before its page sees it (point 1 above).
shell::TeclasVentana teclas_ventana_monedero();

// The line the screens that cannot count a coin show for the coins waiting (the window's own
// while its page is lost, the page's loading and blocked screens): with an account they will
// count; without one they never will, and the guest is told to call the operator. Empty for 0.
std::string texto_monedas_guardadas(std::size_t cuantas, bool con_cuenta);
// That line for the coins kept now and the account of the settings.
std::string aviso_monedas_guardadas(EstadoApp& app);
// The same for the main window's waiting screen while its page is lost (shell::LineasEspera).
std::vector<std::string> lineas_espera_monedas(shell::Shell& shell, const std::string& ventana);

}  // namespace rk::app
