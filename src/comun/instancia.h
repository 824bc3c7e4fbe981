#pragma once
// One program per settings folder. Two programs on one folder each keep the coins they took in
// memory and write their whole list over the other's, and each one's start sweeps the files the
// other is half-way writing; so the program takes the folder's lock before it touches any file
// there, and a second start finds the first, asks it to bring its window forward, and ends.
//
//   auto c = Cerrojo::abrir(carpeta);         // the folder, made when missing
//   if (c && c->tomar()) ...                  // this process holds the folder now
//
//   // the window's program, before it touches anything (the parent's lock when it has one):
//   auto toma = instancia_tomar(carpeta, supervisor_cerrojo(), espera);
//   Cerrojo: this is the folder's program; Otra: another one holds it (and came forward or not)
//
// The lock is flock on the folder itself: the kernel lets it go when the last descriptor on it
// closes, so a killed program never blocks the next start, and the descriptor that the parent
// hands its child (comun/supervisor.h) keeps the folder across the child's restarts: a window
// the parent starts again is never refused. No file holds it, so a folder nobody may write
// and files removed from it guard it all the same. A start that finds another program creates
// nothing (the folder is there) and writes nothing.
//
// The holder listens on a local channel named from the folder (an abstract Unix socket: no
// file, gone with its holder). A caller of the same user sends kPeticionPresentar and reads
// kRespuestaPresentada once the window came forward; nothing else is read on either side, and a
// peer of another user is hung up on.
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

// The exit status of a start that found the program already open on its folder.
inline constexpr int kSalidaYaAbierto = 3;
inline constexpr std::string_view kPeticionPresentar = "rukcantarel presentar\n";
inline constexpr std::string_view kRespuestaPresentada = "presentada\n";

class Cerrojo {
 public:
  // Opens the folder for its lock, making it when it is missing. Fails when it cannot be had
  // (a place where it cannot be made, a file where the folder should be).
  static Resultado<Cerrojo> abrir(const std::filesystem::path& carpeta);
  // A descriptor that a parent handed down: this folder's lock, held. None when it is another
  // folder or file, or a lock that is not held through it.
  static std::optional<Cerrojo> heredado(int fd, const std::filesystem::path& carpeta);

  // Takes the lock without waiting; true when this process holds it (now or already).
  bool tomar();
  bool tomado() const { return tomado_; }
  int fd() const { return fd_.fd(); }
  // The name of the holder's channel (an abstract socket's, without its leading zero byte).
  std::string canal() const;

 private:
  Cerrojo(Descriptor fd, std::filesystem::path carpeta, bool tomado)
      : fd_(std::move(fd)), carpeta_(std::move(carpeta)), tomado_(tomado) {}
  Descriptor fd_;
  std::filesystem::path carpeta_;
  bool tomado_ = false;
};

// The holder's end of the channel: a listening socket, non-blocking and close-on-exec.
Resultado<Descriptor> canal_escuchar(const std::string& nombre);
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

// Takes the folder for this process (through `heredado`, the parent's lock, when it is this
// folder's), or finds the program that holds it and asks it to bring its window forward. While
// that one neither answers nor lets go (it is starting, ending, or its window is being started
// again) both are tried again until `espera` has passed. Fails only when the folder's lock
// cannot be opened at all.
Resultado<Toma> instancia_tomar(const std::filesystem::path& carpeta, std::optional<int> heredado,
                                std::chrono::milliseconds espera);

}  // namespace rk::comun
