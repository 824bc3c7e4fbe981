#include <gtest/gtest.h>
#include <glib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "shell/memoria_js.h"

namespace {

// The web processes get a size no larger than the cap nor the machine; one set by hand stays.
TEST(MemoriaJs, FijaUnTamanoAcotadoYRespetaElPuestoAMano) {
  g_unsetenv("JSC_forceRAMSize");
  rk::shell::memoria_js_fijar();
  const char* fijado = g_getenv("JSC_forceRAMSize");
  ASSERT_NE(fijado, nullptr);
  const std::uint64_t tam = std::stoull(fijado);
  const std::uint64_t ram = std::uint64_t(::sysconf(_SC_PHYS_PAGES)) * std::uint64_t(::sysconf(_SC_PAGESIZE));
  EXPECT_GT(tam, 0u);
  EXPECT_LE(tam, rk::shell::kMemoriaJsMaxima);
  EXPECT_LE(tam, ram);
  // a machine smaller than the cap is told its own size
  EXPECT_EQ(rk::shell::memoria_js(512u << 20), 512u << 20);

  g_setenv("JSC_forceRAMSize", "123456789", TRUE);
  rk::shell::memoria_js_fijar();
  EXPECT_STREQ(g_getenv("JSC_forceRAMSize"), "123456789");
  g_unsetenv("JSC_forceRAMSize");
}

}  // namespace
