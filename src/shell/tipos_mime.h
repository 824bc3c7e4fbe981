/*
 * Maps a path to a content type by comparing the text after its last dot with a fixed table, at
 * compile time if the path is constant; whatever finds no match gets application/octet-stream.
 */
#pragma once
#include <string_view>

namespace rk::shell {

// Content type of an embedded asset, from its file extension.
constexpr std::string_view tipo_mime_de_ruta(std::string_view ruta) {
  auto punto = ruta.rfind('.');
  auto barra = ruta.rfind('/');
  // A dot before the last slash belongs to a folder: in "v1.2/leeme" the dot is at 2 and the slash
  // at 4, so there is no extension.
  if (punto == std::string_view::npos || (barra != std::string_view::npos && punto < barra)) {
    return "application/octet-stream";
  }
  std::string_view ext = ruta.substr(punto + 1);
  struct Par { std::string_view ext, mime; };
  constexpr Par tabla[] = {
      {"html", "text/html"},        {"js", "text/javascript"},     {"mjs", "text/javascript"},
      {"css", "text/css"},          {"svg", "image/svg+xml"},      {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},        {"gif", "image/gif"},
      {"webp", "image/webp"},       {"ico", "image/x-icon"},       {"woff2", "font/woff2"},
      {"woff", "font/woff"},        {"ttf", "font/ttf"},           {"json", "application/json"},
      {"txt", "text/plain"},        {"wasm", "application/wasm"},  {"mp3", "audio/mpeg"},
  };
  for (const auto& p : tabla) {
    if (p.ext == ext) return p.mime;
  }
  return "application/octet-stream";
}

}  // namespace rk::shell
