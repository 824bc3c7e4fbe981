#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "comun/resultado.h"

namespace rk::shell {

// One call as the page sent it, after the sender was checked.
struct MensajePagina {
  std::string cmd;
  nlohmann::json args;
  bool origen_propio = false;
};

// Reads a bridge message {cmd, args, clave}. The sender is ours only when the view shows a
// page of our origin and the message carries the key given to that view's top frame.
// Fails when the message is not even a call.
comun::Resultado<MensajePagina> puente_mensaje_leer(std::string_view json_texto, std::string_view uri_vista,
                                                    std::string_view clave_vista, std::string_view origen);

// Envelopes answered to the page: a rejected call rejects with the plain text.
std::string puente_sobre_ok(const nlohmann::json& valor);
std::string puente_sobre_error(std::string_view texto);
// For a result already written as JSON text.
std::string puente_sobre_ok_texto(std::string_view valor_json);
// From this size an envelope reaches the page as the message of a refusal, which WebKit
// carries in far fewer copies than a returned value; the page reads the envelope from it.
inline constexpr std::size_t kSobreGrande = 64 * 1024;
// Whether this envelope goes that way: a big one that a C string carries whole.
bool puente_sobre_como_rechazo(std::string_view sobre);

// The shell's argument texts.
std::string texto_comando_no_encontrado(std::string_view comando);
std::string texto_no_permitido(std::string_view comando);
std::string texto_args_invalidos(std::string_view clave, std::string_view comando,
                                 std::string_view interno);
std::string texto_falta_clave(std::string_view comando, std::string_view clave);
inline constexpr const char* kTextoNoEsVentana = "current webview is not a WebviewWindow";

// A progress channel argument: the text "__CHANNEL__:<id>". Errors use the shell's texts.
comun::Resultado<std::uint32_t> canal_id_leer(const nlohmann::json& valor, std::string_view clave,
                                              std::string_view comando);

// Script that hands one channel message or one event to the page.
std::string script_canal(std::uint32_t id, std::uint64_t indice, const nlohmann::json& mensaje);
// The end marker: the back end holds no copy of the channel any more.
std::string script_canal_fin(std::uint32_t id, std::uint64_t indice);
std::string script_evento(std::string_view evento, const nlohmann::json& datos);

}  // namespace rk::shell
