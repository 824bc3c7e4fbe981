#pragma once
// Lines of nmcli's terse output (-t), where a field's own colons and backslashes come
// escaped with a backslash. Shared by every reader of that output (the Wi-Fi list, the
// telemetry's active network).
#include <string>
#include <string_view>
#include <vector>

namespace rk::comun {

// The fields of one line, read left to right: a colon ends a field; a backslash escapes
// the next byte, which is copied as it is with no meaning of its own (a colon, a backslash
// or anything else) while the backslash is dropped; a backslash at the very end of the
// line stays as one backslash at the end of the last field. Nothing else is unescaped.
// An empty line is one empty field.
std::vector<std::string> nmcli_campos_separar(std::string_view linea);

}  // namespace rk::comun
