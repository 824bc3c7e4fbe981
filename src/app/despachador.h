#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/argumentos.h"
#include "app/comando.h"
#include "app/contestacion.h"
#include "app/tareas.h"
#include "shell/comandos.h"

namespace rk::app {

// The application commands of the page, with their arguments in reading order. Each
// subsystem's rows come from its app/<subsistema>_comandos.cpp.
std::vector<Comando> comandos_tabla(const Proveedores& proveedores);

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

  // Replaces a command's handler (tests), keeping its row's kind: a Hilo::ventana or
  // Hilo::bloqueante row takes a CuerpoSincrono, a Hilo::tarea row a CuerpoAsincrono.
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
  std::vector<std::shared_ptr<Serie>> series_;  // one per command, for Hilo::bloqueante
  std::array<std::vector<std::size_t>, 26> por_largo_;
};

// Providers for the running program: the states come from the calling shell's registry,
// channels from the shell's bridge, the media base from the local media server.
Proveedores proveedores_programa();

// The process's dispatcher, with proveedores_programa; the shell's command handler.
bool comando_despachar(shell::Llamada llamada);

}  // namespace rk::app
