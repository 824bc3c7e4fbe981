// The sweep of stale credential files and the one-shot file itself.
#include "red_linux/credenciales.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::red_linux {
namespace {

namespace fs = std::filesystem;

// The modification time of a path itself (a link is not followed).
void fijar_mtime(const fs::path& ruta, std::timespec t) {
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  std::timespec tiempos[2] = {t, t};
  ASSERT_EQ(::utimensat(AT_FDCWD, ruta.c_str(), tiempos, AT_SYMLINK_NOFOLLOW), 0) << ruta;
}

// Shifts a time by whole seconds of either sign plus nanoseconds from 0 to 999'999'999. Only one
// upward carry is done, so a negative nanos would not be normalised: half a second plus
// 600'000'000 becomes one more second and 100'000'000. To go back 120.6 s, pass -121 and
// 400'000'000.
std::timespec mas(std::timespec t, long segundos, long nanos) {
  t.tv_sec += segundos;
  t.tv_nsec += nanos;
  if (t.tv_nsec >= 1'000'000'000) {
    t.tv_nsec -= 1'000'000'000;
    ++t.tv_sec;
  }
  return t;
}

TEST(Barrido, SoloArchivosDeCredencialViejos) {
  pruebas::CarpetaTemporal t{"rk-barrido"};
  // The seconds fields alone would mislead: for a file at -121 s and +0.4 s they differ by 121,
  // yet its age is 120.6 s and it must stay.
  const std::timespec base{1'700'000'000, 500'000'000};
  const std::timespec ahora = mas(base, 0, 0);
  struct Caso {
    std::string nombre;
    std::timespec mtime;
    bool queda;
  };
  // Removal starts at 121 whole seconds. The name must begin with .wifi- in exactly that case, and
  // a time in the future counts as not old.
  const std::vector<Caso> archivos = {
      {".wifi-0000000000000001", mas(base, -121, 0), false},
      {".wifi-0000000000000002", mas(base, -121, 400'000'000), true},  // 120.6 s
      {".wifi-0000000000000003", mas(base, -120, 100'000'000), true},  // 119.9 s
      {".wifi-0000000000000004", mas(base, -3600, 0), false},
      {".wifi-futuro", mas(base, 30, 0), true},
      {".wifi-", mas(base, -500, 0), false},  // the prefix alone is enough
      {"wifi-0000000000000005", mas(base, -500, 0), true},
      {".WIFI-0000000000000006", mas(base, -500, 0), true},
      {"otro.json", mas(base, -500, 0), true},
  };
  for (const auto& a : archivos) {
    pruebas::archivo_escribir(t / a.nombre, "802-11-wireless-security.psk:x\n");
    fijar_mtime(t / a.nombre, a.mtime);
  }
  // 120.9 s exactly: fractions are dropped, so it is 120 whole seconds and stays.
  pruebas::archivo_escribir(t / ".wifi-1209", "x");
  fijar_mtime(t / ".wifi-1209", {base.tv_sec - 121, base.tv_nsec + 100'000'000});
  // A folder and links named like credentials are never removed, whatever their age.
  fs::create_directory(t / ".wifi-carpeta");
  fijar_mtime(t / ".wifi-carpeta", mas(base, -500, 0));
  pruebas::archivo_escribir(t / "destino", "no borrar");
  // The target is old too, so a sweep that followed the link to judge its age would find it due.
  fijar_mtime(t / "destino", mas(base, -500, 0));
  fs::create_symlink(t / "destino", t / ".wifi-enlace");
  fijar_mtime(t / ".wifi-enlace", mas(base, -500, 0));
  fs::create_symlink(t / "no-existe", t / ".wifi-roto");
  fijar_mtime(t / ".wifi-roto", mas(base, -500, 0));

  credenciales_barrer(t.ruta(), ahora);

  for (const auto& a : archivos) EXPECT_EQ(fs::exists(t / a.nombre), a.queda) << a.nombre;
  EXPECT_TRUE(fs::exists(t / ".wifi-1209"));
  EXPECT_TRUE(fs::is_directory(t / ".wifi-carpeta"));
  EXPECT_TRUE(fs::is_symlink(t / ".wifi-enlace"));
  // exists would follow the broken link and answer no, so the status of the link itself is asked
  // for.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(t / ".wifi-roto")));
  EXPECT_EQ(pruebas::archivo_leer(t / "destino"), "no borrar");
}

TEST(Barrido, CarpetaQueNoSePuedeLeerNoFalla) {
  // There is no result to check: the test passes if the calls return without throwing.
  credenciales_barrer("/no/existe/rk-barrido");
  pruebas::CarpetaTemporal t{"rk-barrido"};
  credenciales_barrer(t / "archivo-no-carpeta");
}

TEST(Credencial, Archivo0600ConUnaLineaYNombreNuevo) {
  pruebas::CarpetaTemporal t{"rk-credencial"};
  ::umask(022);
  auto a = credencial_crear(t.ruta(), "clave: con dos puntos ñ");
  auto b = credencial_crear(t.ruta(), "");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  for (const auto& ruta : {*a, *b}) {
    std::string nombre = ruta.filename().string();
    // Six characters of prefix and sixteen lower-case hexadecimal digits, a name the sweep also
    // recognises.
    EXPECT_EQ(nombre.size(), 6u + 16u);
    EXPECT_EQ(nombre.rfind(".wifi-", 0), 0u);
    EXPECT_EQ(nombre.find_first_not_of("0123456789abcdef", 6), std::string::npos) << nombre;
    struct stat st{};
    ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
    // The mask 07777 drops the file type and keeps the permission bits. With the umask set above,
    // a file created with 0666 would show 0644 here.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  // The key is written byte for byte, without escaping its colon or its non-ASCII letter.
  EXPECT_EQ(pruebas::archivo_leer(*a), "802-11-wireless-security.psk:clave: con dos puntos ñ\n");
  EXPECT_EQ(pruebas::archivo_leer(*b), "802-11-wireless-security.psk:\n");

  // The folder must already exist: unlike wifi_operar, which creates a missing cache folder, this
  // call fails and returns its error text.
  auto sin_carpeta = credencial_crear(t / "no-existe", "x");
  ASSERT_FALSE(sin_carpeta);
  EXPECT_EQ(sin_carpeta.error(), kTextoCredencialNoPreparada);
}

}  // namespace
}  // namespace rk::red_linux
