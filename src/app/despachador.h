#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/argumentos.h"
#include "app/contestacion.h"
#include "app/tareas.h"
#include "shell/comandos.h"

namespace rk::app {

enum class Modo { sincrono, asincrono };

// Body of a synchronous command: runs on the UI thread after its arguments are read.
using CuerpoSincrono = std::function<Contestacion(const Argumentos&, const shell::Llamada&)>;
// Blocking part of an asynchronous command: runs on the blocking pool.
using CuerpoBloqueante = std::function<Contestacion()>;
// Body of an asynchronous command: runs on a worker after its arguments are read and answers
// at once, or hands its blocking part over.
using PasoAsincrono = std::variant<Contestacion, CuerpoBloqueante>;
using CuerpoAsincrono = std::function<PasoAsincrono(const Argumentos&, const shell::Llamada&)>;

struct Comando {
  std::string nombre;
  Modo modo;
  std::vector<Parametro> parametros;
  CuerpoSincrono sincrono;    // for Modo::sincrono
  CuerpoAsincrono asincrono;  // for Modo::asincrono
  // The command's own sentence when its blocking part is cancelled; else "task {} was cancelled".
  std::string texto_cancelado;
  std::function<void(const Argumentos&)> al_cancelar;
  // A synchronous command that waits on the network: its arguments are read on the UI
  // thread, its body runs on the blocking pool, one call at a time and in arrival order, so
  // the page sees the same answers in the same order without the window freezing.
  bool fuera_de_ui = false;

  bool disponible() const { return modo == Modo::sincrono ? bool(sincrono) : bool(asincrono); }
};

// The application commands of the page, with their arguments in reading order: the 56 of
// its original set, archivos_apartados, which tells where a damaged settings or identity
// file was kept, and carpetas_revisar, which tells why a music folder gave nothing. Commands
// whose feature is not built yet have no body and answer kTextoNoDisponible after their
// arguments are read.
std::vector<Comando> comandos_tabla(const Proveedores& proveedores);

// Names of the commands that still answer kTextoNoDisponible.
std::vector<std::string> comandos_pendientes();

struct OpcionesDespacho {
  Proveedores proveedores;
  Tareas* tareas = nullptr;  // null: the process-wide runtime
};

class Despachador {
 public:
  explicit Despachador(OpcionesDespacho opciones);
  Despachador(OpcionesDespacho opciones, std::vector<Comando> tabla);

  // False only when the name matches no command (the call is then left unanswered for the
  // shell's "Command {} not found"). Otherwise the call has been answered, or will be by
  // its task.
  bool despachar(shell::Llamada llamada) const;

  // Replaces a command's body (tests; features that plug in later).
  void cuerpo(const std::string& nombre, CuerpoSincrono c);
  void cuerpo(const std::string& nombre, CuerpoAsincrono c);

 private:
  template <class Cambio>
  void reemplazar(const std::string& nombre, Cambio cambiar);
  // Index into tabla_, or -1.
  int buscar(const std::string& nombre) const;
  void asincrono(std::shared_ptr<const Comando> c, shell::Llamada llamada) const;
  Tareas& tareas() const;

  OpcionesDespacho opciones_;
  std::vector<std::shared_ptr<Comando>> tabla_;
  std::vector<std::shared_ptr<Serie>> series_;  // one per command, for fuera_de_ui
  std::array<std::vector<std::size_t>, 26> por_largo_;
};

// Providers for the running program: the states come from the calling shell's registry,
// channels from the shell's bridge, the media base from the local media server.
Proveedores proveedores_programa();

// The process's dispatcher, with proveedores_programa; the shell's command handler.
bool comando_despachar(shell::Llamada llamada);

}  // namespace rk::app
