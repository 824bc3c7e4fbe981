// The installer start on files of its own (no server): the package is read and hashed again,
// then handed to the opener (deb) or started as a program (AppImage).
#include "actualizaciones/instalador.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "actualizaciones/paquete_verificacion.h"
#include "comun/hashes.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::actualizaciones {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test writes its package into the private folder t_ and passes the DescargaLista straight to
// instalador_abrir with an opener from abridor. That opener records paths in abiertos_, so a test
// can tell whether the system opener was reached at all.
class Instalador : public ::testing::Test {
 protected:
  // A downloaded package with its offer, as the download leaves it.
  DescargaLista paquete(const std::string& nombre, const std::string& bytes, const std::string& formato = "deb") {
    const fs::path ruta = t_ / nombre;
    pruebas::archivo_escribir(ruta, bytes);
    // Without the execute bit here, the owner_all found later in the AppImage test can only have
    // been set by the start itself.
    fs::permissions(ruta, fs::perms::owner_read | fs::perms::owner_write);
    Version v;
    v.version = "1.3.0";
    v.formato = formato;
    // Digest and size come from the bytes just written, so the record matches the file until a
    // test changes one of them.
    v.sha256 = comun::sha256_hex(bytes);
    v.tamano = bytes.size();
    return {ruta, v};
  }

  // An opener that records what it is handed.
  AbrirConSistema abridor(bool puede = true) {
    return [this, puede](const std::string& ruta) -> comun::Resultado<void> {
      // Recorded before the refusal, so a failed open still counts as an attempt. The lambda holds
      // `this` and must not outlive the fixture.
      abiertos_.push_back(ruta);
      if (!puede) return comun::Fallo{"sin programa"};
      return {};
    };
  }

  // The lines a detached program appends to `ruta`, once there are `n`.
  std::string esperar_lineas(const fs::path& ruta, std::size_t n) {
    // Up to 500 waits of 10 ms, about 5 s; on timeout the caller gets whatever was written and its
    // comparison fails.
    for (int i = 0; i < 500; ++i) {
      const std::string s = pruebas::archivo_leer(ruta);
      if (static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) >= n) return s;
      std::this_thread::sleep_for(10ms);
    }
    return pruebas::archivo_leer(ruta);
  }

  pruebas::CarpetaTemporal t_{"rk-instalador"};
  std::vector<std::string> abiertos_;
};

TEST_F(Instalador, SinDescargaEnEstaEjecucion) {
  EstadoActualizador estado;
  EXPECT_EQ(descarga_lista_copiar(estado).error(), kTextoSinDescarga);
  estado.descargada = paquete("RukCantarel-1.3.0.deb", "paquete");
  EXPECT_EQ(descarga_lista_copiar(estado)->ruta, t_ / "RukCantarel-1.3.0.deb");
}

TEST_F(Instalador, ElDebVaAlAbridorCadaVez) {
  const DescargaLista d = paquete("RukCantarel-1.3.0.deb", std::string(200000, 'd'));
  // The second call shows that opening uses up neither the record nor the file.
  ASSERT_TRUE(instalador_abrir(d, abridor()));
  ASSERT_TRUE(instalador_abrir(d, abridor()));
  EXPECT_EQ(abiertos_, (std::vector<std::string>{d.ruta.string(), d.ruta.string()}));
  // The opener's own "sin programa" is replaced by the installer's text, and the package stays on
  // disk for another try.
  EXPECT_EQ(instalador_abrir(d, abridor(false)).error(), kTextoInstaladorNoAbierto);
  EXPECT_TRUE(fs::exists(d.ruta));
}

TEST_F(Instalador, ArchivoCambiadoNoSeAbre) {
  struct Caso {
    const char* que;
    std::function<void(DescargaLista&)> cambiar;
    const char* texto;
  };
  const std::string bytes(150000, 'p');
  // Changes run after the offer was recorded. Dropping one 'p' and adding "q" keeps 150000 bytes,
  // so only the digest can catch it. With 150001 bytes the size answers, while 149999 stays under
  // the limit and fails at the end as not verified.
  const Caso casos[] = {
      {"un byte cambiado",
       [&](DescargaLista& d) { pruebas::archivo_escribir(d.ruta, bytes.substr(1) + "q"); }, kTextoNoVerificado},
      {"un byte de más", [&](DescargaLista& d) { pruebas::archivo_escribir(d.ruta, bytes + "p"); }, kTextoTamanoNoCoincide},
      {"un byte de menos", [&](DescargaLista& d) { pruebas::archivo_escribir(d.ruta, bytes.substr(1)); }, kTextoNoVerificado},
      {"vacío sin tamano",
       [&](DescargaLista& d) {
         pruebas::archivo_escribir(d.ruta, "");
         // The size is dropped and the digest recomputed for the new content, so neither of them
         // explains the refusal.
         d.version.tamano.reset();
         d.version.sha256 = comun::sha256_hex("");
       },
       kTextoNoVerificado},
      {"borrado", [&](DescargaLista& d) { fs::remove(d.ruta); }, kTextoDescargaNoDisponible},
      {"una carpeta en su lugar",
       [&](DescargaLista& d) {
         fs::remove(d.ruta);
         // The path exists but cannot be read as a file, which gives a different text from a
         // missing one.
         fs::create_directory(d.ruta);
       },
       kTextoDescargaInterrumpida},
  };
  for (const auto& c : casos) {
    DescargaLista d = paquete("RukCantarel-1.3.0.deb", bytes);
    c.cambiar(d);
    EXPECT_EQ(instalador_abrir(d, abridor()).error(), c.texto) << c.que;
    // remove_all, because the last case leaves a folder under the name the package uses.
    fs::remove_all(d.ruta);
  }
  EXPECT_TRUE(abiertos_.empty());
}

TEST_F(Instalador, AppImageArrancaSolaSinArgumentosNiZombi) {
  const fs::path marca = t_ / "arranques";
  // The script appends its argument count and arguments, so a start without any writes "0|".
  const DescargaLista d = paquete("RukCantarel-1.3.0.AppImage",
                                  "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '" + marca.string() + "'\n", "appimage");
  ASSERT_TRUE(instalador_abrir(d, abridor()));
  EXPECT_EQ(esperar_lineas(marca, 1), "0|\n");
  EXPECT_EQ(fs::status(d.ruta).permissions() & fs::perms::all, fs::perms::owner_all);
  // Not our child: nothing left to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // ECHILD means the process has no children at all; a running child would have made waitpid
  // return 0.
  EXPECT_EQ(errno, ECHILD);
  EXPECT_TRUE(abiertos_.empty());

  // Two calls start it twice.
  ASSERT_TRUE(instalador_abrir(d, abridor()));
  EXPECT_EQ(esperar_lineas(marca, 2), "0|\n0|\n");

  // A package that is no program cannot be started.
  const DescargaLista basura = paquete("otra.AppImage", std::string(1000, '\0'), "appimage");
  // The digest matches these 1000 zero bytes, so the failure comes from the start and still
  // reaches the caller.
  EXPECT_EQ(instalador_abrir(basura, abridor()).error(), kTextoAppImageNoAbierta);
}

TEST(VerificacionPaquete, LimitesYDigesto) {
  Version v;
  v.sha256 = comun::sha256_hex("abc");
  v.tamano = 3;
  VerificacionPaquete a(v);
  EXPECT_TRUE(a.admitir(3));
  a.agregar("abc");
  EXPECT_TRUE(a.completa());
  VerificacionPaquete b(v);
  EXPECT_FALSE(b.admitir(4));
  v.tamano.reset();
  VerificacionPaquete c(v);
  EXPECT_TRUE(c.admitir(kPaqueteMaximo));
  // admitir keeps a running total: with no size in the offer, kPaqueteMaximo is admitted and one
  // byte more is not.
  EXPECT_FALSE(c.admitir(1));
  // v has no size by now, so m is complete on the digest alone, whatever its letter case.
  for (auto& ch : v.sha256) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  VerificacionPaquete m(v);
  m.admitir(3);
  m.agregar("abc");
  EXPECT_TRUE(m.completa());
}

}  // namespace
}  // namespace rk::actualizaciones
