#pragma once
// What the parts of the coin keeper share (app/monedas_guardadas.h tells the whole path):
// monedas_guardadas.cpp (the coins, points 2 to 5), monedas_disco.cpp (the list on disk and
// the clock), monedas_teclas.cpp (point 1) and monedas_textos.cpp (point 7).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/monedas_guardadas.h"

namespace rk::app::monedas {

// The account's server however it is written, and its user: two coins with the same key count
// for the same account.
std::optional<std::string> clave_cuenta(const std::optional<CuentaMoneda>& cuenta);

// The wait before the `vez`-th try (1 for the first): doubled from the first, as far as the
// limit, with no shift past it.
std::chrono::milliseconds espera_reintento(const MonedasGuardadas::Reintentos& r, int vez);

}  // namespace rk::app::monedas
