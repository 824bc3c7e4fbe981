/*
 * Runs tipo_mime() over a table of paths and compares each answer with the MIME type expected for
 * it.
 */
#include "stream/tipo_mime.h"

#include <gtest/gtest.h>

namespace rk::stream {
namespace {

// The later rows fix the edges: the last dot decides, so pista.tar.mp3 is audio/mpeg, while a dot
// in a folder name (/m.mp3/nombre), a leading dot or a trailing one gives no extension and falls
// back to application/octet-stream.
TEST(TipoMime, PorExtensionSinDistinguirMayusculas) {
  struct {
    const char* ruta;
    const char* tipo;
  } casos[] = {
      {"/m/CANCIÓN.MP3", "audio/mpeg"},
      {"/m/clip.M4V", "video/mp4"},
      {"/m/a.mp4", "video/mp4"},
      {"/m/a.mov", "video/quicktime"},
      {"/m/a.mkv", "video/x-matroska"},
      {"/m/a.avi", "video/x-msvideo"},
      {"/m/a.WebM", "video/webm"},
      {"/m/a.m4a", "audio/mp4"},
      {"/m/a.aac", "audio/mp4"},
      {"/m/a.wav", "audio/wav"},
      {"/m/a.ogg", "audio/ogg"},
      {"/m/a.opus", "audio/ogg"},
      {"/m/a.flac", "audio/flac"},
      {"/m/a.jpg", "image/jpeg"},
      {"/m/a.JPEG", "image/jpeg"},
      {"/m/a.png", "image/png"},
      {"/m/a.gif", "image/gif"},
      {"/m/a.webp", "image/webp"},
      {"/m/a.bmp", "image/bmp"},
      {"/m/a.svg", "image/svg+xml"},
      {"/m/v.1/pista.tar.mp3", "audio/mpeg"},
      {"/m/notas.txt", "application/octet-stream"},
      {"/m/sin_punto", "application/octet-stream"},
      {"/m/.mp3", "application/octet-stream"},
      {"/m/a.", "application/octet-stream"},
      {"/m/..", "application/octet-stream"},
      {"/m.mp3/nombre", "application/octet-stream"},
      {"relativo.flac", "audio/flac"},
  };
  // A mismatch does not end the loop, and the printed path tells which row failed.
  for (const auto& c : casos) EXPECT_EQ(tipo_mime(c.ruta), c.tipo) << c.ruta;
}

}  // namespace
}  // namespace rk::stream
