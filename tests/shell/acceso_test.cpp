/*
 * Pins which page requests the shell lets through, by calling its two checks with tables of
 * literal cases. The first table crosses command keys with the windows "main", "pantalla" and an
 * unlisted "otra", then repeats "main" as a page of another origin. The second covers the
 * addresses that may be opened. Both checks refuse whatever they do not recognise, so a newly
 * granted key or scheme needs its own row here.
 */
#include <gtest/gtest.h>

#include "shell/acceso.h"

namespace {

using rk::shell::acceso_permitido;

TEST(Acceso, TablaPorVentanaYComando) {
  struct Caso {
    const char* clave;
    bool main;
    bool pantalla;
  } casos[] = {
      {"plugin:event|emit", true, true},
      {"plugin:event|emit_to", true, true},
      {"plugin:event|listen", true, true},
      {"plugin:event|unlisten", true, true},
      {"plugin:window|close", true, true},
      {"plugin:window|set_size", true, false},
      {"plugin:window|set_position", true, false},
      {"plugin:window|set_fullscreen", true, false},
      {"plugin:window|available_monitors", true, false},
      {"plugin:webview|create_webview_window", true, false},
      {"plugin:dialog|open", true, false},
      {"plugin:dialog|message", true, false},
      {"plugin:opener|open_url", true, false},
      {"plugin:app|version", true, false},
      {"plugin:menu|popup", true, false},
      {"plugin:window|destroy", false, false},
      {"plugin:opener|open_path", false, false},
      {"plugin:fs|read_file", false, false},
      {"plugin:window", false, false},
      {"ajustes_leer", false, false},
  };
  // Each key runs through four calls: "plugin:window|set_size" passes for "main", then fails for
  // "pantalla", "otra" and the foreign origin.
  for (const auto& c : casos) {
    EXPECT_EQ(acceso_permitido(c.clave, "main", "main", true), c.main) << c.clave;
    EXPECT_EQ(acceso_permitido(c.clave, "pantalla", "pantalla", true), c.pantalla) << c.clave;
    EXPECT_FALSE(acceso_permitido(c.clave, "otra", "otra", true)) << c.clave;
    // Nothing is granted to pages of another origin.
    EXPECT_FALSE(acceso_permitido(c.clave, "main", "main", false)) << c.clave;
  }
  // Pins the size of the whole list, so adding or removing a key fails here even if no row names
  // it.
  EXPECT_EQ(rk::shell::acceso_cantidad_claves(), 104u);
}

TEST(Acceso, AlcanceDelAbridor) {
  struct Caso {
    const char* url;
    bool ok;
  } casos[] = {
      {"https://rukcantarel.example/ayuda", true}, {"http://a", true},
      {"mailto:bar@example.com", true},           {"tel:+525512345678", true},
      {"file:///etc/passwd", false},              {"ftp://a", false},
      {"javascript:alert(1)", false},             {"HTTPS://a", false},
      {"", false},                                {"-https://a", false},
  };
  for (const auto& c : casos) EXPECT_EQ(rk::shell::opener_url_permitida(c.url), c.ok) << c.url;
}

}  // namespace
