/*
 * Works out the RAM figure for the JavaScript engine, the machine's own up to 1 GiB, or 1 GiB when
 * it cannot be read, and puts it in the environment.
 */
#include "shell/memoria_js.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace rk::shell {

std::uint64_t memoria_js(std::uint64_t ram) {
  return ram == 0 ? kMemoriaJsMaxima : std::min(ram, kMemoriaJsMaxima);
}

void memoria_js_fijar() {
  const long paginas = ::sysconf(_SC_PHYS_PAGES);
  const long tam = ::sysconf(_SC_PAGESIZE);
  const std::uint64_t ram = paginas > 0 && tam > 0 ? std::uint64_t(paginas) * std::uint64_t(tam) : 0;
  g_setenv("JSC_forceRAMSize", std::to_string(memoria_js(ram)).c_str(), FALSE);
}

}  // namespace rk::shell
