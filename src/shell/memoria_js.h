#pragma once
#include <cstdint>

namespace rk::shell {

// The memory the web process's JavaScript engine sizes its heap against. Left alone it takes
// the machine's whole RAM, and on a machine with many gigabytes it lets the garbage of browsing
// a big library pile up for a minute before collecting it; sized as on a small kiosk it
// collects a little and often, for the same CPU. Never more than the machine has.
constexpr std::uint64_t kMemoriaJsMaxima = std::uint64_t{1} << 30;

std::uint64_t memoria_js(std::uint64_t ram);

// Hands that size to the web processes started from now on (they read the engine's options
// from their environment); a size already set there, by hand, is kept.
void memoria_js_fijar();

}  // namespace rk::shell
