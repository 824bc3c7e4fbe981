#pragma once
// What the main window's waiting screen (while its page is lost) tells the guest of the coins
// the window keeps meanwhile.
#include <string>
#include <vector>

namespace rk::shell {
class Shell;
}

namespace rk::app {

struct EstadoApp;

// One line for the coins kept and not yet counted, saying only what will happen to them: with
// an account connected they count when the jukebox is back; with none the login screen cannot
// count them. None without coins.
std::vector<std::string> lineas_monedas_guardadas(EstadoApp& app);
// The same for the shell's hook (shell::LineasEspera): the main window's; nothing for another.
std::vector<std::string> lineas_espera_monedas(shell::Shell& shell, const std::string& ventana);

}  // namespace rk::app
