#pragma once
// What a run that comes back after a fall takes up (comun/supervisor.h): the player's session
// as the main window's page last sent it (its queue, the current track and its position, whether
// it plays, its request id and whether it was charged, how many times it was resumed) and the
// windows as they were (the main window in full screen, the external screen open).
//
// Two files beside the settings, each written off the window's thread as it changes and without
// waiting for the disk (comun/archivo_vigente.h: the window's crash loses nothing the system
// holds; a power cut ends in a start of the program's own, which takes nothing up anyway):
//   sesion.json       small, rewritten as the player moves (its position every 2 s while a song
//                     plays): the player's place (`LugarReproductor`) and the windows;
//   sesion-cola.json  the queue (an array of tracks, each as the page wrote it), written only
//                     when the queue changes.
// The page sends what changed in its queue (reproductor_cola: the stretch that changed, so a
// song added to a long queue crosses alone; the whole queue only when the program's copy is not
// the page's, in parts of a few hundred tracks; read, checked and applied on a worker, answered
// once the file is written) and its
// place after that answer (reproductor_guardar: memory only, on the window's thread). The place
// names the current track by its id, taken from the queue it came after: a place read beside
// another queue (the window fell between the two writes) finds its track there by that id, or
// is not taken up.
//
// What comes in and what is read back are checked alike, and a session that fails is not taken
// up, as one that does not read (the page starts empty): the queue is an array of tracks
// (catalogo::PistaDeCola, every field of its type), no id twice, no id longer than
// kMaximoIdPista, at most kMaximoCola bytes; a change applies to a queue of the length it names,
// inside it; the place has its fields of their types and ranges, its request id of the one form
// the program makes (a version-4 UUID, comun/hashes.h), a charge only with a request id and a
// request id only with a current track.
//
// The program keeps the last whole session it had, in memory and in the files, until a new
// whole one is in: a change that comes in parts is held apart until its last part, and one that
// is refused (or half sent by a page that was lost) changes nothing of it, so a page that comes
// back and a fall both take up that session. After a refusal the page holds back its place
// until its next change of the queue, which goes whole; a queue too long to keep
// (kCodigoColaGrande) it does not send again until it is shorter.
//
// A lost page reads it back from memory (reproductor_leer) in any run. A start of the program's
// own (a normal close before it, or the operator quit) takes up nothing: the files an earlier
// run left are removed at once, before a page can ask. Only a run that comes back after a fall
// reads them: the place and the windows before its window is made (a small file, so the window
// is full screen from its first frame), the queue on the blocking pool, which reproductor_leer
// and the queue's next change wait for. A sesion.json of the version before this one (the queue
// inside it, no track id) gives its windows and no session.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "comun/archivo_vigente.h"
#include "comun/json_registro.h"
#include "comun/resultado.h"
#include "shell/ventanas.h"

namespace rk::app {

inline constexpr const char* kArchivoSesion = "sesion.json";
inline constexpr const char* kArchivoCola = "sesion-cola.json";
// The largest queue kept, written and read (some 150,000 tracks), and the largest sesion.json read.
inline constexpr std::size_t kMaximoCola = 64 * 1024 * 1024;
inline constexpr std::size_t kMaximoLugar = 64 * 1024;
// The longest track id a queue may hold (a path's worth, several times over): sesion.json names
// the current track by it. Written with every byte escaped (six each) beside the rest of the
// place and the windows, sesion.json stays within what is read back.
inline constexpr std::size_t kMaximoIdPista = 8 * 1024;
static_assert(6 * kMaximoIdPista + 1024 <= kMaximoLugar);

inline constexpr const char* kTextoSesionInvalida = "La sesión del reproductor no es válida.";
inline constexpr const char* kTextoColaInvalida = "La cola del reproductor no es válida.";
inline constexpr const char* kTextoColaGrande = "La cola del reproductor es demasiado grande para guardarla.";
// The code of that failure (comun::Fallo::codigo), which the page acts on.
inline constexpr const char* kCodigoColaGrande = "cola_demasiado_grande";
inline constexpr const char* kTextoLugarSinCola = "La sesión del reproductor no corresponde a su cola.";
inline constexpr const char* kTextoColaDesfasada = "La cola del reproductor no es la que tiene el programa.";

// The player's place in its queue, as the page sends it (its session without the queue) and
// sesion.json keeps it.
struct LugarReproductor {
  std::int64_t indice = -1;  // in the queue; -1 for none
  double tiempo = 0;         // seconds into the current track
  bool sonando = false;
  std::optional<std::string> solicitud;  // the current start's request id
  bool cobrada = false;                  // that start was charged
  std::uint32_t retomadas = 0;
  // The current track's, from the queue the place came after (the page does not send it).
  std::optional<std::string> id;

  bool operator==(const LugarReproductor&) const = default;
};

inline auto descripcion_json(std::type_identity<LugarReproductor>) {
  using namespace rk::comun;
  return registro_json<LugarReproductor>("LugarReproductor",
                                         campo("indice", &LugarReproductor::indice).requerido(),
                                         campo("tiempo", &LugarReproductor::tiempo).requerido(),
                                         campo("sonando", &LugarReproductor::sonando).requerido(),
                                         campo("solicitud", &LugarReproductor::solicitud).requerido(),
                                         campo("cobrada", &LugarReproductor::cobrada).requerido(),
                                         campo("retomadas", &LugarReproductor::retomadas).requerido(),
                                         campo("id", &LugarReproductor::id));
}

// A place as the page sends it: the record's fields and the ranges above (its position in a
// queue is checked against the queue, apart).
comun::Resultado<LugarReproductor> lugar_leer_valor(const nlohmann::json& valor);

// One track of a queue: its id and its JSON text as the page wrote it.
struct PistaEnCola {
  std::string id;
  std::string texto;
};
using PistasEnCola = std::vector<std::shared_ptr<const PistaEnCola>>;

// The tracks of an array's JSON text, when each is one the page makes (see above).
comun::Resultado<PistasEnCola> pistas_leer(std::string_view texto);

// A change of the queue: from position `desde` on, `quitar` tracks give way to the tracks sent
// with it; `antes` is the length of the queue it applies to, or -1 to replace the whole queue
// whatever it holds. `sigue`: more of the same change comes next (a long stretch crosses in
// parts, so no message holds the window's thread for long), and the page's next change applies
// to the queue as far as it came; the files and what a page takes up wait for the last part.
struct CambioCola {
  std::int64_t desde = 0;
  std::int64_t quitar = 0;
  std::int64_t antes = -1;
  bool sigue = false;
};

class SesionGuardada {
 public:
  struct Ventanas {
    bool pantalla_completa = false;  // of the window "main"
    bool pantalla = false;           // the window "pantalla" is open

    bool operator==(const Ventanas&) const = default;
  };
  using Ejecutor = comun::ArchivoVigente::Ejecutor;

  // Empty: the program's blocking pool writes the files and reads the queue.
  explicit SesionGuardada(Ejecutor ejecutor = {});

  // `ruta`: sesion.json; the queue's file lies beside it. `retomar`: this run comes back after
  // a fall and takes up what the files hold (what does not read is nothing). Otherwise it starts
  // empty and removes what an earlier run left. Reads the small file only, so it may run before
  // the window exists, where waiting on the disk is allowed.
  void abrir(const std::filesystem::path& ruta, bool retomar);

  // The windows as the run that fell left them (all off on a start of the program's own).
  Ventanas ventanas_previas() const;

  // A change of the queue, with the JSON text of the array of tracks it puts in. A refused one
  // (the error) changes nothing of the last whole session. Waits (within a limit) for the
  // queue's file, so a place sent after the answer is written after it, and after a fall for the
  // queue's read. Grows with the queue: never on the window's thread.
  comun::Resultado<void> cola_cambiar(CambioCola cambio, std::string_view pistas);
  // The place, checked against the queue last put (its current track's id is taken from there).
  // Memory only: the window's thread.
  comun::Resultado<void> lugar_poner(LugarReproductor lugar);
  // The player's last whole session as the page takes it up, {"cola":[...],"indice":..,
  // "tiempo":..,"sonando":..,"solicitud":..,"cobrada":..,"retomadas":..,"id":..} as JSON text,
  // or "null" for none. A new page asks it: a change a page before it left half sent is dropped.
  // After a fall it waits (within a limit) for the queue's read. Grows with the queue: never on
  // the window's thread.
  std::string reproductor_texto();

  void pantalla_completa_poner(bool valor);
  void pantalla_poner(bool abierta);

  // Until the files hold what was last put (tests).
  bool asentar(std::chrono::milliseconds limite);

  struct Cola;
  struct Lectura;

 private:
  // Waits (within a limit, without the lock) for the queue's read after a fall.
  void lectura_esperar();
  // Takes in the queue read after a fall once it is done; false while it runs.
  bool lectura_tomar_locked();
  void guardar_locked();

  Ejecutor ejecutor_;
  mutable std::mutex m_;
  std::unique_ptr<comun::ArchivoVigente> archivo_;
  std::unique_ptr<comun::ArchivoVigente> archivo_cola_;
  // After a fall, the queue's read on the pool until it is taken in.
  std::shared_ptr<Lectura> lectura_;
  // The last whole queue, and a change that still comes in parts (null when none); each is
  // replaced whole by a change, never changed in place.
  std::shared_ptr<const Cola> entera_;
  std::shared_ptr<const Cola> en_camino_;
  std::optional<LugarReproductor> lugar_;
  Ventanas ventanas_;
  Ventanas previas_;
};

// A window event, as the windows' state above follows it (the shell's listener).
void sesion_ventana_atender(SesionGuardada& sesion, const std::string& etiqueta, shell::EventoVentana evento);

}  // namespace rk::app
