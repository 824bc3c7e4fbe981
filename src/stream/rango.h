#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace rk::stream {

// First and last byte (inclusive) of a byte range.
using Rango = std::pair<std::uint64_t, std::uint64_t>;

// One byte range ("a-b", "a-", "-n"; later ranges after a comma are ignored) applied to a
// file of `tamano` bytes; nothing when it is malformed or unsatisfiable.
std::optional<Rango> rango_interpretar(std::string_view tramo, std::uint64_t tamano);

// The value of a Range header, trimmed, without its "bytes=" unit; a value without a unit is
// read as a range as it stands.
std::string_view rango_sin_unidad(std::string_view valor);

}  // namespace rk::stream
