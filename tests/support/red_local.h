#pragma once
// Loopback sockets for tests: a client connection, a listening socket, and one raw exchange.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comun/descriptor.h"

namespace rk::pruebas {

// A connection to 127.0.0.1:puerto; an empty owner when it is refused.
comun::Descriptor conectar_local(std::uint16_t puerto);

// A listening socket on 127.0.0.1 at a free port, which goes to `puerto`; throws
// std::runtime_error when none opens.
comun::Descriptor escuchar_local(std::uint16_t& puerto);

// Sends the bytes on a new connection and reads until the peer closes; none when the
// connection is refused.
std::optional<std::string> intercambiar_local(std::uint16_t puerto, std::string_view peticion);

}  // namespace rk::pruebas
