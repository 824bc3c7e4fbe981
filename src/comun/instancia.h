#pragma once
// One program per settings folder. Two programs on one folder each keep the coins they took in
// memory and write their whole list over the other's, and each one's start sweeps the files the
// other is half-way writing; so the program takes the folder before it touches any file there,
// and a second start finds the first, asks it to bring its window forward, and ends.
//
//   auto c = Cerrojo::abrir(carpeta);         // nothing taken, nothing made yet
//   auto t = c.tomar();                       // true: this process holds the folder now;
//                                             // false: another program does; a failure: it
//                                             // cannot tell, or the folder is another user's
//
//   // the window's program, before it touches anything (the parent's hold when it has one):
//   auto toma = instancia_tomar(carpeta, supervisor_cerrojo(), espera);
//   Cerrojo: this is the folder's program; Otra: another one holds it (and came forward or not)
//
// The folder's own lock decides (flock on it): the kernel lets it go with the last descriptor,
// and it is the same whatever path reaches the folder (a link to it or to a folder above, a
// bind mount). A start takes only a folder of its own user: another user's start that could
// open the folder would otherwise hold the owner's lock and keep the owner's jukebox shut.
//
// Local channels (abstract Unix sockets, no file) are only the way to reach the holder, and any
// local user may bind any name: a caller asks only a listener of its own user (SO_PEERCRED), and
// a name held by another user is skipped for the next of a few numbered ones. The holder listens
// - under a name made from the folder's path, as the caller spells it: the parent binds it
//   before the lock and hands it to each window it starts, so callers wait in its queue while a
//   window is started again. A folder removed and made again under a running program is the
//   same path; a start that finds this name held by a program of its own user takes nothing
//   (that program also locks the new folder, Cerrojo::renovar, within a few seconds), and a
//   folder that cannot be made at all is held by this name alone;
// - under a name made from the folder it locked (its device and inode), bound by the window's
//   program (instancia_tomar), so a start through another spelling of the same folder reaches
//   it too.
// A caller that cannot reach the holder learns from the kernel's list of locks whether the
// holder is of its own user, and says only what it knows.
//
// No file holds the lock, so a folder nobody may write and files removed from it guard it all
// the same, and a killed program never blocks the next start. The folder is made only once the
// path's name is not held by another program of this user: a start that finds another program
// creates nothing and writes nothing. A folder that is there and cannot be opened or locked (no
// locks on its file system) leaves the start unable to tell whether it is alone: a failure, and
// the caller ends.
//
// The descriptors that a parent hands its child (comun/supervisor.h) keep the lock and the
// path's channel across the child's restarts: a window the parent starts again is never refused.
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "comun/descriptor.h"
#include "comun/resultado.h"

namespace rk::comun {

// The exit status of a start that opened no jukebox: it found the program already open on its
// folder, or it could not take the folder (another user's, or one it cannot tell about).
inline constexpr int kSalidaYaAbierto = 3;
inline constexpr std::string_view kPeticionPresentar = "rukcantarel presentar\n";
inline constexpr std::string_view kRespuestaPresentada = "presentada\n";
// Fallo::numero of a take refused because the folder belongs to another user.
inline constexpr int kCarpetaDeOtroUsuario = EPERM;
// How many names each channel may take: its own and the numbered ones after it.
inline constexpr int kNombresPorCanal = 4;

// The descriptors a parent hands down: its hold on the folder and on its path's channel (-1
// for one it does not hold).
struct CerrojoHeredado {
  int carpeta = -1;
  int canal = -1;
};

class Cerrojo {
 public:
  // The folder's hold, not yet taken; nothing is made or opened. `heredado`, a parent's hold
  // on this folder, is adopted where it is one of this path's channels and a folder's lock
  // held through it: the folder the path names, or with the channel the one it named before it
  // was made again. Each descriptor given is this object's from here on: one not adopted is
  // closed.
  static Cerrojo abrir(const std::filesystem::path& carpeta, std::optional<CerrojoHeredado> heredado = std::nullopt);

  // Takes the path's channel (a free name of it: none when other users hold them all) and then
  // the folder (made when missing), without waiting: true when this process holds the folder's
  // lock, or there is no folder and nothing else of this user holds the path (now or already);
  // false when another program holds either, and then this one holds nothing; a failure when it
  // cannot tell, or the folder is another user's (kCarpetaDeOtroUsuario): this one holds nothing.
  Resultado<bool> tomar();
  bool tomado() const { return carpeta_tomada_ || sin_carpeta_; }
  // What to hand a child while this process holds the folder.
  CerrojoHeredado descriptores() const;
  // The path's listening channel while held, -1 otherwise.
  int canal_fd() const { return canal_.fd(); }
  // Binds the channel named from the folder held (its device and inode), so a start that
  // reaches the folder through another path finds this program. The window's program does it;
  // its parent does not, as no one there would answer.
  void canal_carpeta_abrir();
  // That channel while held, -1 otherwise.
  int canal_carpeta_fd() const { return canal_carpeta_.fd(); }
  // The names a caller on this path tries, in order: the path's, then the folder's as the path
  // names it now (none when it cannot be looked at). Abstract sockets' names, without their
  // leading zero byte.
  std::vector<std::string> nombres_para_llamar() const;
  // The folder's path, as the channel's names are made from it.
  const std::filesystem::path& ruta() const { return ruta_; }

  // The folder at the path was replaced (removed and made again, or made where there was
  // none) while this process holds the path: the new one's lock is taken too when it is free,
  // and the old one's let go. A new folder whose lock someone else holds (reached through
  // another path) is left to it and told once; this process keeps what it held.
  enum class Renovacion { igual, tomada, ajena };
  Renovacion renovar();

 private:
  Cerrojo(std::filesystem::path ruta, std::vector<std::string> nombres)
      : ruta_(std::move(ruta)), nombres_(std::move(nombres)) {}
  void soltar();
  std::filesystem::path ruta_;
  // The path's channel's names, its own first.
  std::vector<std::string> nombres_;
  Descriptor canal_;
  Descriptor canal_carpeta_;
  Descriptor carpeta_;
  bool carpeta_tomada_ = false;
  // There is no folder at the path, and none could be made: the path alone is held.
  bool sin_carpeta_ = false;
  // The replacement last found held by someone else, so it is told once.
  std::optional<std::pair<dev_t, ino_t>> ajena_;
};

// The names of a channel: its own, then the numbered ones after it (kNombresPorCanal in all).
std::vector<std::string> canal_nombres_ruta(const std::filesystem::path& carpeta);
std::vector<std::string> canal_nombres_carpeta(dev_t dispositivo, ino_t nodo);

// The next caller waiting on the listening socket, non-blocking and close-on-exec. None when no
// one waits; a caller of another user is hung up on and skipped.
std::optional<Descriptor> canal_aceptar(int escucha);

// Asking the program listening on a name to bring its window forward, within `limite`:
// presentada once it answered that it did; callada when a program of this user listens there
// and did not answer in time; nadie when no one listens, or the listener is of another user.
enum class Llamada { presentada, callada, nadie };
Llamada canal_pedir_presentar(const std::string& nombre, std::chrono::milliseconds limite);

// The user of the process that holds the lock of the folder at this path, from the kernel's
// list of locks; none when no one holds it or it cannot be known.
std::optional<uid_t> carpeta_ocupante(const std::filesystem::path& carpeta);

// Another program holds the folder: its window came forward; a program of this user holds it
// and its window did not come (it said nothing in time, or no channel of it was found); or no
// program of this user was found holding it (another user's, or one not known).
enum class Otra { presentada, sin_respuesta, sin_canal, ajena };
using Toma = std::variant<Cerrojo, Otra>;

// Takes the folder for this process (through `heredado`, the parent's hold, when it is this
// folder's) and binds the folder's channel, or finds the program that holds it and asks it to
// bring its window forward. While that one neither answers nor lets go (it is starting,
// ending, or its window is being started again) both are tried again until `espera` has
// passed. Fails when this process cannot tell whether another one holds the folder, or the
// folder is another user's.
Resultado<Toma> instancia_tomar(const std::filesystem::path& carpeta, std::optional<CerrojoHeredado> heredado,
                                std::chrono::milliseconds espera);

}  // namespace rk::comun
