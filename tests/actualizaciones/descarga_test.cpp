// The verified download against the fake update server (reached under the real update host),
// into a private cache folder: every failure leaves no partial file and the earlier download
// in place; only a package of the offer's size and digest becomes the final file.
#include "actualizaciones/descarga.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

#include "actualizaciones/comprobacion.h"
#include "actualizaciones/oferta.h"
#include "actualizaciones/paquete_verificacion.h"
#include "comun/hashes.h"
#include "support/actualizaciones_falsas.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::actualizaciones {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

class Descarga : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { falsa_ = new pruebas::ActualizacionesFalsas(); }
  static void TearDownTestSuite() {
    delete falsa_;
    falsa_ = nullptr;
  }
  void SetUp() override { falsa_->reiniciar(); }

  OpcionesActualizador opciones() {
    OpcionesActualizador o = falsa_->opciones();
    o.carpeta_cache = [c = cache_.ruta()] { return std::optional<fs::path>(c); };
    return o;
  }

  // Sets the fake's offer and has the check accept it; answers the offer record.
  json ofrecer(const json& datos = json::object()) {
    json oferta = falsa_->oferta(datos)["oferta"];
    auto c = version_comprobar(estado_);
    EXPECT_TRUE(c && c->disponible) << c.error();
    return oferta;
  }

  // The command's steps: try-lock, body, release. Keeps the progress messages.
  comun::Resultado<void> descargar() {
    if (auto r = descarga_reservar(estado_); !r) return r;
    auto r = actualizacion_descargar(estado_, [this](const json& m) { mensajes_.push_back(m); });
    estado_.descargando.exchange(false);
    return r;
  }

  fs::path carpeta() const { return cache_ / "actualizaciones"; }
  fs::path final_deb(const std::string& version = "1.3.0") const {
    return carpeta() / ("RukCantarel-" + version + ".deb");
  }

  static pruebas::ActualizacionesFalsas* falsa_;
  pruebas::CarpetaTemporal cache_{"rk-descarga"};
  EstadoActualizador estado_{opciones()};
  std::vector<json> mensajes_;
};

pruebas::ActualizacionesFalsas* Descarga::falsa_ = nullptr;

TEST_F(Descarga, PaqueteVerificadoQuedaComoDescarga) {
  const json oferta = ofrecer({{"bytes", 300000}});
  ASSERT_TRUE(descargar());

  const fs::path final_ = final_deb();
  ASSERT_TRUE(estado_.descargada);
  EXPECT_EQ(estado_.descargada->ruta, final_);
  EXPECT_EQ(comun::json_a_valor(estado_.descargada->version), oferta);
  EXPECT_EQ(comun::sha256_hex(pruebas::archivo_leer(final_)), oferta["sha256"]);
  EXPECT_EQ(fs::status(final_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(carpeta() / "RukCantarel-1.3.0.part"));

  // Progress: the first message at 0 of tamano, counts never going back, the last one whole.
  ASSERT_GE(mensajes_.size(), 2u);
  EXPECT_EQ(mensajes_.front(), (json{{"fase", "Descargando actualización"}, {"actual", 0}, {"total", 300000},
                                     {"unidad", "bytes"}}));
  EXPECT_EQ(mensajes_.back(), (json{{"fase", "Descargando actualización"}, {"actual", 300000}, {"total", 300000},
                                    {"unidad", "bytes"}}));
  for (std::size_t i = 1; i < mensajes_.size(); ++i) EXPECT_GE(mensajes_[i]["actual"], mensajes_[i - 1]["actual"]);

  // Asked as stored, from the update host, with nothing that names the account or device.
  auto registro = falsa_->registro("/descargas/");
  ASSERT_EQ(registro.size(), 1u);
  EXPECT_EQ(registro[0]["anfitrion"], "ondal.rukcantarel.com");
  EXPECT_EQ(registro[0]["cabeceras"]["accept-encoding"], "identity");
  EXPECT_EQ(registro[0]["cabeceras"]["user-agent"], "RukCantarel actualizaciones/1.1");
  for (const char* h : {"x-ruk-device", "x-ruk-session", "x-ruk-key", "authorization", "cookie"})
    EXPECT_FALSE(registro[0]["cabeceras"].contains(h)) << h;
}

TEST_F(Descarga, SinTamanoYDigestoEnMayusculas) {
  ofrecer({{"tamano", "ausente"}, {"sha256_mayusculas", true}, {"bytes", 70000}});
  ASSERT_TRUE(descargar());
  EXPECT_EQ(mensajes_.front()["total"], nullptr);
  EXPECT_EQ(mensajes_.back()["actual"], 70000);
  EXPECT_EQ(mensajes_.back()["total"], 70000);
  EXPECT_FALSE(estado_.descargada->version.tamano);
}

TEST_F(Descarga, SeBajaLaFormaRevisadaDeLaDireccion) {
  // Raw addresses another parser reads differently: libcurl would send "%2e%2e" as it is and
  // could not make a path of backslashes; the checked form names the package.
  const std::string paquete = "/descargas/rukcantarel/RukCantarel-1.3.0.deb";
  for (const std::string url : {"https://ondal.rukcantarel.com/descargas/rukcantarel/x/%2e%2E/RukCantarel-1.3.0.deb",
                                "https://ondal.rukcantarel.com\\descargas\\rukcantarel\\RukCantarel-1.3.0.deb",
                                "https://ondal.rukcantarel.com/descargas/rukcantarel/Ruk\tCantarel-1.3.0.deb"}) {
    falsa_->reiniciar();
    ofrecer({{"cambiar", {{"url", url}}}});
    ASSERT_EQ(*oferta_validar(*estado_.comprobada, "linux"), "https://ondal.rukcantarel.com" + paquete);
    auto r = descargar();
    EXPECT_TRUE(r) << url << ": " << r.error();
    auto registro = falsa_->registro("/descargas/");
    ASSERT_EQ(registro.size(), 1u) << url;
    EXPECT_EQ(registro[0]["ruta"], paquete) << url;
  }
}

TEST_F(Descarga, CadaFallaSinParcialYConLaDescargaAnterior) {
  // An earlier download that every failure must leave as it was.
  ofrecer({{"version", "1.2.9"}});
  ASSERT_TRUE(descargar());
  const DescargaLista anterior = *estado_.descargada;
  const std::string bytes_anteriores = pruebas::archivo_leer(anterior.ruta);

  struct Caso {
    const char* que;
    json regla;  // for the package's path
    const char* texto;
  };
  const Caso casos[] = {
      {"404", {{"estado", 404}}, kTextoDescargaSinConexion},
      {"500", {{"estado", 500}, {"cuerpo", "{}"}}, kTextoDescargaSinConexion},
      {"conexión soltada", {{"soltar", true}}, kTextoDescargaSinConexion},
      {"206", {{"estado", 206}}, kTextoIncompleto},
      {"302", {{"redirigir", "misma"}, {"estado", 302}}, kTextoIncompleto},
      {"cuerpo cortado", {{"cortar_tras", 100000}}, kTextoDescargaInterrumpida},
      {"un byte de más", {{"paquete", {{"sobra", 1}}}}, kTextoTamanoNoCoincide},
      {"un byte de menos", {{"paquete", {{"falta", 1}}}}, kTextoNoVerificado},
      {"otro digesto", {{"paquete", {{"alterar", true}}}}, kTextoNoVerificado},
      {"vacío", {{"estado", 200}, {"cuerpo", ""}}, kTextoNoVerificado},
  };
  for (const auto& c : casos) {
    falsa_->reiniciar();
    ofrecer();
    json regla = c.regla;
    regla["ruta"] = "/descargas/";
    falsa_->regla(regla);
    mensajes_.clear();
    auto r = descargar();
    EXPECT_EQ(r.error(), c.texto) << c.que;
    EXPECT_FALSE(fs::exists(carpeta() / "RukCantarel-1.3.0.part")) << c.que;
    EXPECT_FALSE(fs::exists(final_deb())) << c.que;
    ASSERT_TRUE(estado_.descargada) << c.que;
    EXPECT_EQ(estado_.descargada->ruta, anterior.ruta) << c.que;
    EXPECT_EQ(estado_.descargada->version, anterior.version) << c.que;
    EXPECT_EQ(pruebas::archivo_leer(anterior.ruta), bytes_anteriores) << c.que;
    EXPECT_FALSE(estado_.descargando) << c.que;
    if (c.texto == kTextoIncompleto || c.texto == kTextoDescargaSinConexion) {
      EXPECT_TRUE(mensajes_.empty()) << c.que;  // nothing was written or announced
    }
  }
}

TEST_F(Descarga, FallasAntesDeLaTransferencia) {
  // No accepted offer: nothing is asked and no folder is made.
  EXPECT_EQ(descargar().error(), kTextoSinOferta);
  EXPECT_FALSE(fs::exists(carpeta()));
  EXPECT_TRUE(falsa_->registro("/descargas/").empty());

  // The stored offer is checked again on its copy.
  struct Caso {
    const char* que;
    std::function<void(Version&)> cambiar;
    const char* texto;
  };
  const Caso cambios[] = {
      {"otra firma", [](Version& v) { v.firma = std::string(86, 'A') + "=="; }, kTextoFirmaInvalida},
      {"otro servidor", [](Version& v) { v.url = "https://otro.example/descargas/rukcantarel/a.deb"; }, kTextoNoOficial},
  };
  ofrecer();
  const Version buena = *estado_.comprobada;
  for (const auto& c : cambios) {
    Version v = buena;
    c.cambiar(v);
    estado_.comprobada = v;
    EXPECT_EQ(descargar().error(), c.texto) << c.que;
  }
  estado_.comprobada = buena;
  EXPECT_TRUE(falsa_->registro("/descargas/").empty());

  // No cache folder, or one that cannot hold the download folder.
  OpcionesActualizador sin_cache = opciones();
  sin_cache.carpeta_cache = [] { return std::optional<fs::path>(); };
  EstadoActualizador sin(sin_cache);
  sin.comprobada = buena;
  ASSERT_TRUE(descarga_reservar(sin));
  EXPECT_EQ(actualizacion_descargar(sin, {}).error(), kTextoSinCarpeta);

  OpcionesActualizador en_archivo = opciones();
  pruebas::archivo_escribir(cache_ / "archivo", "x");
  en_archivo.carpeta_cache = [c = cache_ / "archivo"] { return std::optional<fs::path>(c); };
  EstadoActualizador bloqueado(en_archivo);
  bloqueado.comprobada = buena;
  ASSERT_TRUE(descarga_reservar(bloqueado));
  EXPECT_EQ(actualizacion_descargar(bloqueado, {}).error(), kTextoCarpetaNoPreparada);

  // The partial name taken by a folder; the final name by a folder that cannot be removed.
  fs::create_directories(carpeta() / "RukCantarel-1.3.0.part" / "x");
  EXPECT_EQ(descargar().error(), kTextoParcialNoCreado);
  fs::remove_all(carpeta() / "RukCantarel-1.3.0.part");
  fs::create_directories(final_deb() / "x");
  EXPECT_EQ(descargar().error(), kTextoNoSustituida);
  EXPECT_FALSE(fs::exists(carpeta() / "RukCantarel-1.3.0.part"));
  EXPECT_FALSE(estado_.descargada);
}

TEST_F(Descarga, CancelarDuranteUnaDescargaLenta) {
  ofrecer({{"bytes", 2000000}});
  falsa_->regla({{"ruta", "/descargas/"}, {"goteo", {{"bytes", 16384}, {"intervalo_ms", 20}}}, {"veces", 0}});
  const fs::path parcial = carpeta() / "RukCantarel-1.3.0.part";
  auto en_curso = std::async(std::launch::async, [this] { return descargar(); });

  // While it trickles in: never wider than 0600, and a second download or a check is refused.
  int vistas = 0;
  for (auto limite = std::chrono::steady_clock::now() + 30s; vistas < 20 && std::chrono::steady_clock::now() < limite;
       std::this_thread::sleep_for(10ms)) {
    struct stat st{};
    if (::stat(parcial.c_str(), &st) != 0) continue;
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ++vistas;
  }
  ASSERT_EQ(vistas, 20);
  EXPECT_EQ(descarga_reservar(estado_).error(), kTextoDescargaOcupada);
  EXPECT_EQ(comprobacion_permitida(estado_).error(), kTextoDescargaEnCurso);

  version_cancelar(estado_);
  EXPECT_EQ(en_curso.get().error(), kTextoCancelada);
  EXPECT_FALSE(fs::exists(parcial));
  EXPECT_FALSE(estado_.descargada);
  EXPECT_FALSE(estado_.descargando);

  // A cancel with nothing running does not stop the next download.
  falsa_->reiniciar();
  ofrecer();
  version_cancelar(estado_);
  EXPECT_TRUE(descargar());
}

TEST_F(Descarga, LaMismaVersionDosVecesSustituyeElArchivo) {
  ofrecer({{"contenido", "primero"}});
  ASSERT_TRUE(descargar());
  // The same name with other bytes: a wrong package first, which must not touch the file.
  ofrecer({{"contenido", "segundo!"}});
  falsa_->regla({{"ruta", "/descargas/"}, {"paquete", {{"alterar", true}}}});
  EXPECT_EQ(descargar().error(), kTextoNoVerificado);
  EXPECT_EQ(pruebas::archivo_leer(final_deb()), "primero");
  ASSERT_TRUE(descargar());
  EXPECT_EQ(pruebas::archivo_leer(final_deb()), "segundo!");
}

}  // namespace
}  // namespace rk::actualizaciones
