/*
 * Decides from fixed tables which shell commands a page may call and which addresses the opener
 * accepts. A key is split into plugin and command and looked up among the groups; the labels of
 * the calling window and web view are then matched against the patterns that group grants.
 * Whatever matches nothing is refused, so a new command stays closed until it is added to the
 * table.
 */
#include "shell/acceso.h"

#include <fnmatch.h>

#include <array>
#include <string>
#include <vector>

namespace rk::shell {
namespace {

// Commands of one plugin that share the same grants. A plugin whose commands differ in who may
// call them takes several groups, as "window" does: closing is open to the external screen, the
// rest is not.
struct Grupo {
  // The views point at string literals, which live for the whole run; a view of a temporary string
  // would dangle.
  std::string_view plugin;
  std::vector<std::string_view> comandos;
  bool pantalla;  // also granted to the external screen
};

// Window "main" holds every key below; "pantalla" only the events and closing itself.
const std::vector<Grupo>& grupos() {
  // Built once, on the first call, even if several threads arrive together; later calls share it
  // by reference.
  static const std::vector<Grupo> g = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "shell_version"},
       false},
      {"dialog", {"message", "open", "save"}, false},
      {"event", {"emit", "emit_to", "listen", "unlisten"}, true},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, false},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
        "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
        "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
        "set_checked", "set_enabled", "set_icon", "set_text", "text"},
       false},
      {"opener", {"open_url", "reveal_item_in_dir"}, false},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       false},
      {"resources", {"close"}, false},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
        "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
       false},
      {"webview",
       {"create_webview_window", "get_all_webviews", "internal_toggle_devtools",
        "webview_position", "webview_size"},
       false},
      {"window", {"close"}, true},
      {"window",
       {"activity_name", "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
        "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
        "primary_monitor", "scale_factor", "scene_identifier", "set_focus", "set_fullscreen",
        "set_position", "set_size", "show", "theme", "title"},
       false},
  };
  return g;
}

bool coincide(std::string_view patron, std::string_view etiqueta) {
  return fnmatch(std::string(patron).c_str(), std::string(etiqueta).c_str(), 0) == 0;
}

}  // namespace

bool acceso_permitido(std::string_view clave, std::string_view ventana, std::string_view vista,
                      bool origen_propio) {
  if (!origen_propio) return false;
  constexpr std::string_view prefijo = "plugin:";
  if (clave.substr(0, prefijo.size()) != prefijo) return false;
  auto barra = clave.find('|');
  if (barra == std::string_view::npos) return false;
  // In "plugin:window|close" the bar is at 13 and the prefix takes 7, leaving the 6 characters of
  // "window". The prefix holds no bar, so the subtraction cannot wrap.
  std::string_view plugin = clave.substr(prefijo.size(), barra - prefijo.size());
  std::string_view comando = clave.substr(barra + 1);
  for (const auto& g : grupos()) {
    // A mismatch or a missing command moves on to the next group, because the same plugin can
    // appear again further down.
    if (g.plugin != plugin) continue;
    for (auto c : g.comandos) {
      if (c != comando) continue;
      // "main": window pattern and web view pattern; "pantalla": window pattern only.
      if (coincide("main", ventana) || coincide("main", vista)) return true;
      if (g.pantalla && coincide("pantalla", ventana)) return true;
    }
  }
  return false;
}

bool opener_url_permitida(std::string_view url) {
  static constexpr std::array<std::string_view, 4> patrones = {"mailto:*", "tel:*", "http://*",
                                                               "https://*"};
  for (auto p : patrones) {
    if (coincide(p, url)) return true;
  }
  return false;
}

std::size_t acceso_cantidad_claves() {
  std::size_t n = 0;
  // Adds up table entries, which equals the number of distinct keys only while no command is
  // listed twice for a plugin.
  for (const auto& g : grupos()) n += g.comandos.size();
  return n;
}

}  // namespace rk::shell
