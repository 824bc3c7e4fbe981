#pragma once
// One program per settings folder. Two programs on one folder each keep the coins they took in
// memory and write their whole list over the other's, and each one's start sweeps the files the
// other is half-way writing; so the program takes the folder before it touches any file there,
// and a second start finds the first, asks it to bring its window forward, and ends.
//
//   auto c = Cerrojo::abrir(carpeta);         // nothing taken, nothing made yet
//   auto t = c.tomar();                       // true: this process holds the folder now;
//                                             // false: another program does; a failure: it
//                                             // cannot tell (a folder it may not open)
//
//   // the window's program, before it touches anything (the parent's hold when it has one):
//   auto toma = instancia_tomar(carpeta, supervisor_cerrojo(), espera);
//   Cerrojo: this is the folder's program; Otra: another one holds it (and came forward or not)
//
// The folder is held twice, and a program holds it only when it holds both:
// - by its path, which is all a second start knows: a local channel named from the path (an
//   abstract Unix socket, no file), bound and listening. Only one process can bind a name, and
//   the name goes with its last descriptor. A folder removed and made again under a running
//   program is the same path, so it stays that program's; a folder that cannot be made at all is
//   held all the same. The holder answers there: a caller of the same user sends
//   kPeticionPresentar and reads kRespuestaPresentada once the window came forward; nothing else
//   is read on either side, and a peer of another user is hung up on.
// - by the folder itself (flock on it, taken after the path): the same folder reached through
//   another path (a link) is refused too. The kernel lets it go with the last descriptor.
// No file holds either, so a folder nobody may write and files removed from it guard it all the
// same, and a killed program never blocks the next start. The folder is made only once its path
// is held: a start that finds another program creates nothing and writes nothing. A folder that
// is there and cannot be opened or locked (another user's, no locks on its file system) leaves
// the start unable to tell whether it is alone: a failure, and the caller ends.
//
// The descriptors that a parent hands its child (comun/supervisor.h) keep both across the
// child's restarts: a window the parent starts again is never refused, and callers that come
// meanwhile wait in the channel's queue for the next window.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "comun/descriptor.h"
#include "comun/resultado.h"

namespace rk::comun {

// The exit status of a start that found the program already open on its folder, or that could
// not make sure that it was alone there: either way no jukebox opened.
inline constexpr int kSalidaYaAbierto = 3;
inline constexpr std::string_view kPeticionPresentar = "rukcantarel presentar\n";
inline constexpr std::string_view kRespuestaPresentada = "presentada\n";

// The descriptors a parent hands down: its hold on the folder and on its path's channel (-1
// for one it does not hold).
struct CerrojoHeredado {
  int carpeta = -1;
  int canal = -1;
};

class Cerrojo {
 public:
  // The folder's hold, not yet taken; nothing is made or opened. `heredado`, a parent's hold
  // on this folder, is adopted where it is this path's channel and a folder's lock held through
  // it: the folder the path names, or with the channel the one it named before it was made
  // again. Each descriptor given is this object's from here on: one not adopted is closed.
  static Cerrojo abrir(const std::filesystem::path& carpeta, std::optional<CerrojoHeredado> heredado = std::nullopt);

  // Takes the path and then the folder (made when missing), without waiting: true when this
  // process holds both (now or already); false when another program holds one, and then this
  // one holds neither; a failure when it cannot tell.
  Resultado<bool> tomar();
  bool tomado() const { return canal_ && (carpeta_tomada_ || sin_carpeta_); }
  // What to hand a child while this process holds the folder.
  CerrojoHeredado descriptores() const;
  // The listening channel while held, -1 otherwise.
  int canal_fd() const { return canal_.fd(); }
  // The channel's name (an abstract socket's, without its leading zero byte).
  const std::string& canal() const { return nombre_; }
  // The folder's path, as the channel's name is made from it.
  const std::filesystem::path& ruta() const { return ruta_; }

  // The folder at the path was replaced (removed and made again, or made where there was
  // none) while this process holds the path: the new one's lock is taken too when it is free,
  // and the old one's let go. A new folder whose lock someone else holds (reached through
  // another path) is left to it and told once; this process keeps what it held.
  enum class Renovacion { igual, tomada, ajena };
  Renovacion renovar();

 private:
  Cerrojo(std::filesystem::path ruta, std::string nombre) : ruta_(std::move(ruta)), nombre_(std::move(nombre)) {}
  std::filesystem::path ruta_;
  std::string nombre_;
  Descriptor canal_;
  Descriptor carpeta_;
  bool carpeta_tomada_ = false;
  // There is no folder at the path, and none could be made: the path alone is held.
  bool sin_carpeta_ = false;
  // The replacement last found held by someone else, so it is told once.
  std::optional<std::pair<dev_t, ino_t>> ajena_;
};

// The next caller waiting on the listening socket, non-blocking and close-on-exec. None when no
// one waits; a caller of another user is hung up on and skipped.
std::optional<Descriptor> canal_aceptar(int escucha);
// Asks the program listening there to bring its window forward: true once it answered that it
// did, within `limite`. False when no one listens, the listener is of another user, or it says
// nothing in time.
bool canal_pedir_presentar(const std::string& nombre, std::chrono::milliseconds limite);

// Another program holds the folder; its window came forward, or it did not answer.
enum class Otra { presentada, sin_respuesta };
using Toma = std::variant<Cerrojo, Otra>;

// Takes the folder for this process (through `heredado`, the parent's hold, when it is this
// folder's), or finds the program that holds it and asks it to bring its window forward. While
// that one neither answers nor lets go (it is starting, ending, or its window is being started
// again) both are tried again until `espera` has passed. Fails when this process cannot tell
// whether another one holds the folder.
Resultado<Toma> instancia_tomar(const std::filesystem::path& carpeta, std::optional<CerrojoHeredado> heredado,
                                std::chrono::milliseconds espera);

}  // namespace rk::comun
