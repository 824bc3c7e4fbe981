#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/puente.h"

namespace rk::shell {

// Big answers whose first part went to a page, until the page has asked for the others.
// UI thread only.
class SobresEnPartes {
 public:
  using Reloj = std::chrono::steady_clock;
  // An answer its page has not finished asking for in this time (the page was reloaded
  // meanwhile) is dropped when the next one is kept.
  static constexpr std::chrono::seconds kPlazo{60};

  // Keeps an answer of more than one part for the window `ventana`; answers its id.
  std::uint64_t guardar(std::string ventana, std::shared_ptr<const SobreTexto> sobre, Reloj::time_point ahora);
  // Part `indice` (not the first) with its mark, for the window the answer went to; none when
  // there is no such part. The answer is forgotten once each of its parts has been taken.
  std::optional<std::string> tomar(std::string_view ventana, std::uint64_t id, std::size_t indice);
  std::size_t cantidad() const { return pendientes_.size(); }

 private:
  struct Pendiente {
    std::string ventana;
    std::shared_ptr<const SobreTexto> sobre;
    std::vector<bool> tomadas;
    std::size_t faltan = 0;
    Reloj::time_point desde;
  };
  std::map<std::uint64_t, Pendiente> pendientes_;
  std::uint64_t siguiente_ = 1;
};

}  // namespace rk::shell
