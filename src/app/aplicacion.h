#pragma once
#include <string>

#include "app/monedas_guardadas.h"
#include "comun/desvios_red.h"
#include "shell/comandos.h"
#include "shell/recursos.h"

namespace rk::app {

// What a build hands the program through its constructor. The shipped program passes none
// of it (no setting or environment variable can); the test variant (tests/e2e) sends the
// outside services to its fakes and may shorten the coins' waits.
struct OpcionesPrograma {
  // Where requests to the outside services go: the fakes' CA and CONNECT_TO routes that keep
  // the services' real host names.
  comun::DesviosRed servicios;
  // The key update offers are checked with (Base64 of the 32 bytes): the fake update server's.
  // Empty: the build's publisher key.
  std::string clave_firma;
  // The waits before a coin the server did not answer is sent again, and before a list of
  // coins that could not be written is written again: the shipped program's unless a test
  // shortens them.
  MonedasGuardadas::Reintentos reintentos_monedas;
};

// Prepares the process (standard descriptors, SIGPIPE; the parent that starts it again after a
// fault, app/vigilante.cpp, if one started it; the settings folder, which one program holds at a
// time: a start that finds another program there ends, comun/instancia.h), assembles the shell,
// builds the generated context and runs the event loop; never returns.
[[noreturn]] void aplicacion_ejecutar(const shell::TablaRecursos& recursos, OpcionesPrograma opciones = {});

}  // namespace rk::app
