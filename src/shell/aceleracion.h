#pragma once
#include <filesystem>

namespace rk::shell {

// Whether the machine has a GPU the web view can render with: a DRM render node
// (renderD*) under the given folder that this user may open. Without one, GL in the web
// view is a software emulation that is slower than the view's own CPU renderer, and on a
// new installation it spends a second compiling shaders before the first paint.
bool hay_nodo_de_render(const std::filesystem::path& carpeta = "/dev/dri");

}  // namespace rk::shell
