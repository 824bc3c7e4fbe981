#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Envelopes answered to the page: a rejected call rejects with the plain text, a write the
// server gave no verdict on with the text marked so ({ok: false, error, sinVeredicto: true}),
// and a failure the page acts on with its code beside the text ({ok: false, error, codigo}).
std::string puente_sobre_ok(const nlohmann::json& valor);
std::string puente_sobre_error(std::string_view texto, bool sin_veredicto = false, std::string_view codigo = {});
// The error envelope of what Respuesta hands its sender on a rejection: the text, or the object
// of rechazar_sin_veredicto or rechazar_con_codigo.
std::string puente_sobre_rechazo(const nlohmann::json& rechazo);
// For a result already written as JSON text.
std::string puente_sobre_ok_texto(std::string_view valor_json);
// Every envelope reaches the page as the message of a refusal, which WebKit carries in far
// fewer copies than a returned value and which needs no script context on this side; the
// page reads the envelope from it. Whether this one can go that way: a C string carries it
// whole (it holds no NUL, which no JSON text the page could read holds either).
bool puente_sobre_como_rechazo(std::string_view sobre);

// A bigger one crosses in parts of about this many bytes: WebKit carries each through its
// processes while the next one is being prepared, instead of one copy after the other of the
// whole. The first part comes as the answer, after a header with the count; the page asks
// for the others all at once. Written in ASCII, a part of text with the usual accents stays
// under the program's mmap threshold (1 MiB), so its buffer is reused rather than mapped
// afresh.
inline constexpr std::size_t kParteSobre = 512 * 1024;
inline constexpr std::string_view kCabeceraPartes = "rk:partes:";  // "rk:partes:<id>:<n>[:<ruta>]\n" + part 0
inline constexpr std::string_view kMarcaParte = "rk:parte:";       // + part i, i > 0
inline constexpr const char* kComandoParte = "__rk_parte";          // args {id, indice}
// The error of a part asked for that is not (or no longer) there.
inline constexpr const char* kTextoParteAusente = "Respuesta inválida del programa.";

// An envelope as its ASCII text will read: the prefix, the value's JSON text (UTF-8) written
// in ASCII, the suffix; `cortes` are where each part of `texto` starts.
//
// When most of the text is one array (a catalogue's tracks), the parts follow its elements
// instead: the first is the envelope with that array empty, each other one a run of its
// elements written as an array of its own, so the page parses each part while the next ones
// are still on their way rather than the whole text at the end. `ruta` (a JSON array of the
// keys and indices from the envelope down to the array) says where they go; `cortes[i]`,
// i > 0, is where run i starts, right after a bracket or a comma; `cierre` is the array's
// closing bracket. Without `ruta` the parts are pieces of the text to be joined.
struct SobreTexto {
  std::string prefijo;
  std::string texto;
  std::string sufijo;
  std::vector<std::size_t> cortes{0};
  std::string ruta;
  std::size_t cierre = 0;
};
// Parts of about `parte` bytes, cut only before an ASCII byte, so a character never spans
// two parts (and each part reads as ASCII the same as the whole would). One part when the
// text holds a NUL, which a C string would cut. `ruta_texto` is where `texto` sits in the
// envelope (JSON array members, without brackets): empty when `texto` is the envelope.
SobreTexto puente_sobre_partir(std::string prefijo, std::string texto, std::string sufijo,
                               std::size_t parte = kParteSobre, std::string_view ruta_texto = {});
SobreTexto puente_sobre_ok_partir(std::string valor_json, std::size_t parte = kParteSobre);
// Part i as ASCII after `cabecera`: with the prefix on the first and the suffix on the last,
// or the empty envelope first and the runs of elements after it.
std::string puente_parte(const SobreTexto& sobre, std::size_t i, std::string_view cabecera = {});
std::string puente_cabecera_partes(std::uint64_t id, const SobreTexto& sobre);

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
