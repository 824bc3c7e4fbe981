#pragma once
// Progress messages of long operations, sent to the page over an ordered channel.

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "comun/resultado.h"

namespace rk::comun {

struct Progreso {
  std::string fase;                    // shown to the user as it is
  std::uint64_t actual = 0;
  std::optional<std::uint64_t> total;  // null when the sender cannot tell
  std::string unidad;                  // "bytes", "archivos", ...

  bool operator==(const Progreso&) const = default;
};

// Where a sender's messages go (the command wraps the shell's channel in it). It may
// throw when the page has gone away.
using CanalProgreso = std::function<void(const nlohmann::json&)>;

// The message as a JSON value: {fase, actual, total, unidad}, total null when absent.
nlohmann::json progreso_valor(const Progreso& p);

// The same as compact text with the members in that order.
std::string progreso_texto(const Progreso& p);

// Sends one message. Fails when the channel is missing or failed; senders ignore that and
// go on with their work.
Resultado<void> progreso_a_json(const CanalProgreso& canal, Progreso p);

// Paces a sender: the first message goes out, then at most one per interval; messages
// a sender must send anyway (the final one, every 32nd file) are noted with marcar().
class RitmoProgreso {
 public:
  using Reloj = std::function<std::chrono::steady_clock::time_point()>;

  explicit RitmoProgreso(std::chrono::nanoseconds intervalo, Reloj reloj = {});

  // True (and noted as sent now) for the first call and when a whole interval has
  // passed since the last message.
  bool toca();

  // True when no message was sent yet or a whole interval has passed; notes nothing.
  bool vencido() const;

  // Notes a message sent now.
  void marcar();

 private:
  std::chrono::steady_clock::time_point ahora() const;

  std::chrono::nanoseconds intervalo_;
  Reloj reloj_;
  std::optional<std::chrono::steady_clock::time_point> ultimo_;
};

}  // namespace rk::comun
