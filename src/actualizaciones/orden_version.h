#pragma once
// Semantic Versioning 2.0.0 texts, parsed strictly (three dot-separated numbers without
// leading zeros, an optional pre-release after '-' and build metadata after '+'; no prefix,
// no spaces), and the total order of update offers: SemVer precedence, then build metadata
// deciding last (numeric identifiers by value, then by text; numeric below alphanumeric;
// alphanumeric byte by byte; more identifiers higher; none below any).
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rk::actualizaciones {

struct VersionSemantica {
  std::uint64_t mayor = 0;
  std::uint64_t menor = 0;
  std::uint64_t parche = 0;
  std::vector<std::string> previa;  // pre-release identifiers
  std::vector<std::string> compilacion;  // build metadata identifiers
};

// None for a text that is not a SemVer 2.0.0 version (a number past 2^64-1 included).
std::optional<VersionSemantica> version_semantica_analizar(std::string_view texto);

std::strong_ordering version_comparar(const VersionSemantica& a, const VersionSemantica& b);

}  // namespace rk::actualizaciones
