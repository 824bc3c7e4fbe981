/*
 * Covers a device's identity from its origin to its use. disco_completar fills a record from the
 * machine id and a name source, disco_guardar writes it privately, and cabeceras_equipo and
 * informe_equipo_construir turn it into request headers and a report. Temporary folders and
 * replaceable sources keep most cases independent of the host. The name test instead puts a fake
 * program first in PATH, which is shared by the whole process and so is restored afterwards.
 */
#include "equipo/identidad.h"

#include <gtest/gtest.h>

#include "comun/utf8.h"
#include <sys/stat.h>

#include <cstdlib>
#include <regex>

#include "comun/hashes.h"
#include "equipo/estado_equipo.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::equipo {
namespace {

namespace fs = std::filesystem;
using pruebas::archivo_escribir;
using pruebas::CarpetaTemporal;

// regex_match has to cover the whole string, so 63 or 65 digits fail, as do uppercase ones.
bool hex64(const std::string& s) { return std::regex_match(s, std::regex("[0-9a-f]{64}")); }

// The derived id is the SHA-256 of prefix plus machine id, so changing a single byte of the prefix
// would give each machine a different id.
TEST(Identidad, PrefijoFijoDe35Caracteres) {
  EXPECT_EQ(kPrefijoIdEquipo.size(), 35u);
  EXPECT_EQ(id_desde_maquina("abc"), comun::sha256_hex(std::string(kPrefijoIdEquipo) + "abc"));
}

// When derivado is false, id_maquina is not looked at, because the expected id is random and only
// its form can be checked.
struct CasoMaquina {
  const char* nombre;
  std::optional<std::string> contenido;  // none: no file
  bool derivado;
  std::string id_maquina;  // trimmed text the id is derived from
};
void PrintTo(const CasoMaquina& c, std::ostream* os) { *os << c.nombre; }

class IdentidadMaquina : public ::testing::TestWithParam<CasoMaquina> {};

// Without a usable machine id the record still gets a well-formed id, and tipo_id tells the two
// origins apart. The installation id must differ from the device id in both.
TEST_P(IdentidadMaquina, IdDerivadoOAleatorio) {
  const auto& c = GetParam();
  CarpetaTemporal t;
  OrigenesIdentidad o;
  o.machine_id = t / "machine-id";
  if (c.contenido) archivo_escribir(o.machine_id, *c.contenido);
  o.nombre_equipo = [] { return std::optional<std::string>("caja"); };
  Disco d;
  disco_completar(d, o);
  ASSERT_TRUE(hex64(d.id));
  ASSERT_TRUE(hex64(d.instalacion));
  EXPECT_NE(d.id, d.instalacion);
  if (c.derivado) {
    EXPECT_EQ(d.id, id_desde_maquina(c.id_maquina));
    EXPECT_EQ(d.tipo_id, "hardware");
  } else {
    EXPECT_EQ(d.tipo_id, "instalacion");
  }
  EXPECT_EQ(d.nombre, "caja");
  EXPECT_EQ(d.so, "linux");
}

// Trimming covers Unicode spaces: U+00A0 and U+3000 around "m1" are removed before hashing. Text
// that is blank after trimming, or is not valid UTF-8, counts the same as a missing file.
INSTANTIATE_TEST_SUITE_P(
    Casos, IdentidadMaquina,
    ::testing::Values(CasoMaquina{"con_salto", std::string("0123abcd\n"), true, "0123abcd"},
                      CasoMaquina{"espacios_unicode", std::string("\xC2\xA0 m1 \xE3\x80\x80\n"), true, "m1"},
                      CasoMaquina{"solo_espacios", std::string(" \n\t"), false, ""},
                      CasoMaquina{"utf8_invalido", std::string("ab\xFF"), false, ""},
                      CasoMaquina{"sin_archivo", std::nullopt, false, ""}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Values already in the record win over the sources, except so, which is set again to the running
// system: "windows" becomes "linux".
TEST(Identidad, LoLeidoSeRespeta) {
  CarpetaTemporal t;
  OrigenesIdentidad o;
  o.machine_id = t / "machine-id";
  archivo_escribir(o.machine_id, "m\n");
  bool preguntado = false;
  o.nombre_equipo = [&] {
    preguntado = true;
    return std::optional<std::string>("otro");
  };
  Disco d;
  d.id = "propio";
  d.instalacion = "inst";
  // One space is blank but not empty, so it counts as a name and the source is not asked.
  d.nombre = " ";
  d.so = "windows";
  d.version_so = "11";
  d.baneado = true;
  d.motivo = "m";
  disco_completar(d, o);
  EXPECT_EQ(d.id, "propio");
  EXPECT_EQ(d.tipo_id, "");  // an existing id keeps its empty kind
  EXPECT_EQ(d.instalacion, "inst");
  EXPECT_EQ(d.nombre, " ");
  EXPECT_FALSE(preguntado);
  EXPECT_EQ(d.so, "linux");
  EXPECT_EQ(d.version_so, "11");
  EXPECT_TRUE(d.baneado);

  Disco sin_nombre;
  // A source with no answer leads to the fixed fallback name, so nombre does not stay empty.
  o.nombre_equipo = [] { return std::optional<std::string>(); };
  disco_completar(sin_nombre, o);
  EXPECT_EQ(sin_nombre.nombre, "RukCantarel");
}

// The default name source runs "hostname" from PATH; a fake one shows each outcome.
class NombreHostname : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied at once because the setenv below may invalidate the pointer getenv
    // returned.
    const char* p = std::getenv("PATH");
    path_ = p ? p : "";
    // The old PATH stays behind the fake folder so that a script can still find tools such as cat.
    setenv("PATH", (t_.ruta().string() + ":" + path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", path_.c_str(), 1); }
  CarpetaTemporal t_;
  std::string path_;
};

// Output is trimmed, and a blank result or a nonzero exit code gives no name even if something was
// printed. A byte that is not UTF-8 (octal 377) becomes U+FFFD instead of discarding the name.
TEST_F(NombreHostname, SalidaRecortadaOFalta) {
  struct Caso {
    std::string guion;
    std::optional<std::string> esperado;
  } casos[] = {
      {"printf 'barra-1\\n'", "barra-1"},
      {"printf '\\n'", std::nullopt},
      {"printf 'x'; exit 1", std::nullopt},
      {"printf 'a\\377b'", "a\xEF\xBF\xBD" "b"},
      {"cat; printf 'sin-entrada'", "sin-entrada"},  // standard input is the null device
  };
  for (const auto& c : casos) {
    pruebas::guion_poner(t_.ruta(), "hostname", c.guion);
    EXPECT_EQ(nombre_equipo_sistema(), c.esperado) << c.guion;
  }
}

TEST(Identidad, GuardarCreaCarpetaYArchivoPrivado) {
  CarpetaTemporal t;
  EstadoEquipo e;
  // Neither "a" nor "b" exists yet, so saving has to create both levels.
  e.ruta = t / "a" / "b" / "equipo.json";
  e.disco.id = "x";
  e.disco.clave = "secreta";
  mode_t anterior = ::umask(0);  // even a permissive umask must not widen the file
  auto hecho = disco_guardar(e);
  ::umask(anterior);
  ASSERT_TRUE(hecho) << hecho.error();
  struct stat st{};
  ASSERT_EQ(::stat(e.ruta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(pruebas::archivo_leer(e.ruta), disco_texto(e.disco));
  // Nothing but equipo.json is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(e.ruta.parent_path()), fs::directory_iterator()), 1);
}

TEST(Identidad, GuardarFallaConTextoDelSistema) {
  CarpetaTemporal t;
  archivo_escribir(t / "archivo", "x");
  EstadoEquipo e;
  // A regular file stands where the folder should be, which makes the save fail even for root.
  e.ruta = t / "archivo" / "equipo.json";
  auto hecho = disco_guardar(e);
  ASSERT_FALSE(hecho);
  EXPECT_NE(hecho.error().find("(os error "), std::string::npos) << hecho.error();
}

// U+2028 is trimmed like a space, and a sequence cut short, such as a lone C3, is repaired to one
// U+FFFD.
TEST(Texto, RecorteYDecodificacion) {
  EXPECT_EQ(comun::recortar_unicode("\t a b \xE2\x80\xA8"), "a b");
  EXPECT_EQ(comun::recortar_unicode("   "), "");
  EXPECT_EQ(comun::utf8_reparado("a\xC3"), "a\xEF\xBF\xBD");
  EXPECT_EQ(comun::utf8_reparado("\xE2\x82\xAC"), "\xE2\x82\xAC");
  EXPECT_FALSE(comun::utf8_valido("\xED\xA0\x80"));  // surrogate
  EXPECT_TRUE(comun::utf8_valido("ñ"));
}

}  // namespace
}  // namespace rk::equipo

namespace rk::equipo {
namespace {

TEST(Cabeceras, SoloAlServidorRegistrado) {
  EstadoEquipo e;
  e.disco.id = "dev";
  e.disco.sesion = "ses";
  e.disco.clave = "key";
  struct Caso {
    std::string servidor;
    std::string url;
    bool lleva;
  } casos[] = {
      {"https://ondal.example/", "https://ondal.example/api/cantarel/estado", true},
      {"https://ondal.example", "https://ondal.example/api", true},
      {"https://ondal.example//", "https://ondal.example/x", true},
      {"https://ondal.example", "https://ondal.example.evil/api", false},
      {"https://ondal.example", "HTTPS://ondal.example/api", false},
      {"https://ondal.example", "https://otro.example/api", false},
      {"", "https://ondal.example/api", false},
  };
  for (const auto& c : casos) {
    e.disco.servidor = c.servidor;
    auto h = cabeceras_equipo(e, c.url);
    if (c.lleva) {
      using P = std::pair<std::string, std::string>;
      EXPECT_EQ(h, (std::vector<P>{{"X-Ruk-Device", "dev"}, {"X-Ruk-Session", "ses"}, {"X-Ruk-Key", "key"}}))
          << c.servidor << " " << c.url;
    } else {
      EXPECT_TRUE(h.empty()) << c.servidor << " " << c.url;
    }
  }
  // The server matches again here, so the missing session alone explains the empty result.
  e.disco.servidor = "https://ondal.example";
  e.disco.sesion.clear();
  EXPECT_TRUE(cabeceras_equipo(e, "https://ondal.example/api").empty());
}

TEST(Informe, RespuestaGuardadaConLosCamposDelRegistroEncima) {
  EstadoEquipo e;
  // Starting the clock five seconds in the past gives uptime a known lower bound without waiting.
  e.inicio = std::chrono::steady_clock::now() - std::chrono::seconds(5);
  e.disco.id = "propio";
  e.disco.nombre = "barra";
  e.disco.so = "linux";
  e.disco.tipo_id = "hardware";
  e.disco.sesion = "s";
  // "id" clashes with the record's own field and must lose, while "comando" and "extra" have no
  // counterpart and pass through.
  e.disco.estado = nlohmann::json::parse(R"({"comando":"pausa","id":"otro","extra":1})");
  auto i = informe_equipo_construir(e);
  EXPECT_EQ(i["id"], "propio");
  EXPECT_EQ(i["comando"], "pausa");
  EXPECT_EQ(i["extra"], 1);
  EXPECT_EQ(i["registrado"], true);
  EXPECT_EQ(i["baneado"], false);
  EXPECT_EQ(i["tipoId"], "hardware");
  EXPECT_GE(i["uptime"].get<std::uint64_t>(), 5u);

  // A stored reply that is not an object has no keys to merge, so the report holds just its eight
  // own fields.
  e.disco.estado = nlohmann::json::array({1});
  e.disco.sesion.clear();
  i = informe_equipo_construir(e);
  EXPECT_EQ(i.size(), 8u);
  EXPECT_EQ(i["registrado"], false);
}

}  // namespace
}  // namespace rk::equipo
