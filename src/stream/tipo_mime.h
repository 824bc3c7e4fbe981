#pragma once
#include <string_view>

namespace rk::stream {

// Content type of a served file from its name's extension (ASCII case ignored); a name that is
// only a dot and an extension has none. Unknown kinds are application/octet-stream.
std::string_view tipo_mime(std::string_view ruta);

}  // namespace rk::stream
