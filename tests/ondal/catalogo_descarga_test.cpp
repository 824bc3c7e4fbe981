// ondal_catalogo against the fake account server: the download and its progress, the offline
// copy, the settings it refreshes, and every way it can fail.
#include "ondal/catalogo_descarga.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo_ondal.h"
#include "comun/ajustes.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"
#include "support/cuenta_falsa.h"

namespace rk::ondal {
namespace {

using nlohmann::json;
using pruebas::archivo_escribir;
using pruebas::archivo_leer;
namespace fs = std::filesystem;

// The messages of one call, with the time each arrived.
struct Mensajes {
  std::mutex m;
  std::vector<comun::Progreso> lista;
  std::vector<std::chrono::steady_clock::time_point> cuando;
  std::function<void()> al_primero;

  comun::CanalProgreso canal() {
    return [this](const json& v) {
      comun::Progreso p;
      p.fase = v.at("fase");
      p.actual = v.at("actual");
      if (!v.at("total").is_null()) p.total = v.at("total").get<std::uint64_t>();
      p.unidad = v.at("unidad");
      bool primero;
      {
        std::lock_guard<std::mutex> l(m);
        primero = lista.empty();
        lista.push_back(p);
        cuando.push_back(std::chrono::steady_clock::now());
      }
      if (primero && al_primero) al_primero();
    };
  }
};

comun::Progreso prog(std::uint64_t actual, std::optional<std::uint64_t> total) {
  return {"Descargando catálogo", actual, total, "bytes"};
}

class CatalogoDescarga : public ::testing::Test {
 protected:
  CatalogoDescarga() {
    fs::create_directories(carpeta_ / "cache");
    cache_ = carpeta_ / "cache";
    estado_.ruta_ajustes = carpeta_ / "config" / "ajustes.json";
    estado_.ajustes.servidor = falsa_.base();
    estado_.ajustes.token = "token-bar";
    op_.o.tiempo_total = std::chrono::seconds(20);
  }

  comun::Resultado<std::string> llamar() {
    OpcionesCatalogo o;
    o.cliente = op_.o;
    return ondal_catalogo(estado_, cache_, msj_.canal(), o);
  }
  fs::path copia() const {
    return catalogo_copia_ruta(cache_, estado_.ajustes.servidor, estado_.ajustes.token);
  }
  void regla(json r) {
    r["ruta"] = "/api/cantarel/catalogo";
    falsa_.control("POST", "/reglas", r);
  }

  pruebas::CarpetaTemporal carpeta_{"rk-catalogo"};
  std::unique_ptr<pruebas::CuentaFalsa> falsa_ptr_ = std::make_unique<pruebas::CuentaFalsa>();
  pruebas::CuentaFalsa& falsa_ = *falsa_ptr_;
  comun::AjustesVivos estado_;
  fs::path cache_;
  prueba::Identidad id_;
  prueba::Opciones op_{id_.estado};
  Mensajes msj_;
};

TEST(CatalogoCopia, ClaveDeDireccionYToken) {
  // The stored spellings count as they are: a trailing '/' or spaces give another copy.
  EXPECT_EQ(catalogo_copia_ruta("/c", "https://ondal.example", "tok"), fs::path("/c/catalogo-34c1ac8871f95bf3.json"));
  EXPECT_EQ(catalogo_copia_ruta("/c", "https://ondal.example/", "tok"), fs::path("/c/catalogo-422300b64abc2a0a.json"));
  EXPECT_EQ(catalogo_copia_ruta("/c", " https://ondal.example", "tok "), fs::path("/c/catalogo-ccf0e9476a2ba8e1.json"));
}

TEST_F(CatalogoDescarga, DescargaGuardaLaCopiaYRefrescaNombreYRol) {
  falsa_.control("POST", "/sembrar", {{"cuentas", {{{"usuario", "bar"}, {"nombre", "Bar La Esquina"}}}},
                                      {"catalogo", {{"n", 40}, {"videos", 2}}},
                                      {"favoritos", {{{"usuario", "bar"}, {"path", "/player/media?f=x"}}}}});
  estado_.ajustes.nombre = "viejo";
  estado_.ajustes.volumen = 0.25;

  auto r = llamar();
  ASSERT_TRUE(r) << r.error();
  auto c = catalogo_copia_leer(*r);
  ASSERT_TRUE(c) << c.error();
  EXPECT_FALSE(c->sinConexion);
  ASSERT_EQ(c->media.size(), 40u);
  EXPECT_EQ(c->media[39].type, "video");
  EXPECT_TRUE(c->media[2].cover.has_value());
  EXPECT_FALSE(c->media[0].cover.has_value());
  EXPECT_EQ(c->favoritos, std::vector<std::string>{"/player/media?f=x"});
  EXPECT_EQ(c->costoCredito, 1);
  EXPECT_EQ(c->valorMoneda, 4);
  EXPECT_EQ(c->perfil.nombre, "Bar La Esquina");

  // The copy holds the very bytes the page got.
  EXPECT_EQ(archivo_leer(copia()), *r);
  // Name and role follow the server, in memory and in the file; the rest stays.
  EXPECT_EQ(estado_.ajustes.nombre, "Bar La Esquina");
  EXPECT_EQ(estado_.ajustes.rol, "bar");
  auto guardados = comun::ajustes_analizar(archivo_leer(estado_.ruta_ajustes));
  ASSERT_TRUE(guardados) << guardados.error();
  EXPECT_EQ(guardados->nombre, "Bar La Esquina");
  EXPECT_EQ(guardados->volumen, 0.25);

  // The request: the token in the query, an uncompressed body asked for.
  json pedida = falsa_.registro("/api/cantarel/catalogo").at(0);
  EXPECT_EQ(pedida["parametros"]["token"], "token-bar");
  EXPECT_EQ(pedida["cabeceras"]["accept-encoding"], "identity");
  EXPECT_EQ(pedida["cabeceras"]["accept"], "application/json");

  // Progress: (0, length) before the body, (n, n) at its end.
  ASSERT_GE(msj_.lista.size(), 2u);
  const std::uint64_t n = msj_.lista.back().actual;
  EXPECT_GT(n, 0u);
  EXPECT_EQ(msj_.lista.front(), prog(0, n));
  EXPECT_EQ(msj_.lista.back(), prog(n, n));
  EXPECT_TRUE(op_.esperas->empty());
}

TEST_F(CatalogoDescarga, ProgresoConYSinLongitud) {
  falsa_.control("POST", "/sembrar", {{"catalogo", {{"n", 300}}}});
  struct Caso {
    json regla;
    bool con_total;
  } casos[] = {
      {{{"goteo", {{"bytes", 2048}, {"intervalo_ms", 15}}}}, true},
      {{{"goteo", {{"bytes", 2048}, {"intervalo_ms", 15}}}, {"sin_longitud", true}}, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.regla.dump());
    msj_.lista.clear();
    msj_.cuando.clear();
    regla(caso.regla);
    auto r = llamar();
    ASSERT_TRUE(r) << r.error();
    const auto& m = msj_.lista;
    ASSERT_GE(m.size(), 3u) << "some progress while a slow body arrives";
    const std::uint64_t n = m.back().actual;
    EXPECT_GT(n, 50000u);
    EXPECT_EQ(m.front(), prog(0, caso.con_total ? std::optional<std::uint64_t>(n) : std::nullopt));
    EXPECT_EQ(m.back(), prog(n, n));
    for (std::size_t i = 1; i + 1 < m.size(); ++i) {
      EXPECT_EQ(m[i].total, m.front().total);
      EXPECT_GT(m[i].actual, m[i - 1].actual);
      // At most one message per 80 ms between the first and the last. The clock is read when
      // each arrives here, and a loaded machine can delay one arrival more than the next, so
      // allow for that; a message per 15 ms piece would still fail.
      EXPECT_GE(msj_.cuando[i] - msj_.cuando[i - 1], std::chrono::milliseconds(60)) << i;
    }
  }
}

TEST_F(CatalogoDescarga, SinServidorSeOfreceLaCopiaSoloSiNadieContesto) {
  // A first good download leaves the copy.
  ASSERT_TRUE(llamar());
  const std::string guardada = archivo_leer(copia());
  fs::remove(estado_.ruta_ajustes);
  const fs::path ruta_copia = copia();

  // Connections dropped on arrival three times: no reply at all.
  msj_.lista.clear();
  falsa_.control("POST", "/soltar", {{"n", 3}});
  auto r = llamar();
  ASSERT_TRUE(r) << r.error();
  auto c = catalogo_copia_leer(*r);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->sinConexion);
  EXPECT_EQ(r->substr(0, r->size() - std::string("true}").size()),
            guardada.substr(0, guardada.size() - std::string("false}").size()));
  EXPECT_EQ(*op_.esperas, (std::vector<long>{350, 700, 1050}));
  EXPECT_TRUE(msj_.lista.empty()) << "no progress for the copy";
  EXPECT_FALSE(fs::exists(estado_.ruta_ajustes)) << "the settings are not touched";
  EXPECT_EQ(archivo_leer(ruta_copia), guardada) << "the copy on disk keeps sinConexion false";

  // A blocked device is not offered the copy.
  id_.estado->disco.baneado = true;
  falsa_.control("POST", "/soltar", {{"n", 3}});
  r = llamar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind(kTextoSinConexion, 0), 0u) << r.error();
  id_.estado->disco.baneado = false;

  // A broken copy is no copy.
  archivo_escribir(ruta_copia, R"({"media":[{"path":1}]})");
  falsa_.control("POST", "/soltar", {{"n", 3}});
  r = llamar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind(kTextoSinConexion, 0), 0u) << r.error();
  archivo_escribir(ruta_copia, guardada);

  // The server stopped: connection refused on every attempt.
  falsa_ptr_.reset();
  op_.esperas->clear();
  r = llamar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(catalogo_copia_leer(*r)->sinConexion);
  EXPECT_EQ(op_.esperas->size(), 3u);

  // Another account on the same (dead) server has no copy.
  estado_.ajustes.token = "otro";
  r = llamar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("No se pudo conectar con el servidor: ", 0), 0u) << r.error();
}

TEST_F(CatalogoDescarga, UnaRespuestaDelServidorNuncaDaLaCopia) {
  ASSERT_TRUE(llamar());
  const fs::path ruta_copia = copia();
  const std::string guardada = archivo_leer(ruta_copia);
  struct Caso {
    json regla;
    std::string error;  // the whole text, or its beginning when it ends in "..."
  } casos[] = {
      {{{"estado", 500}, {"cuerpo", "<html>"}}, "El servidor respondió 500."},
      // A server's own text that reads like a lost connection is still the server's.
      {{{"estado", 503}, {"cuerpo", R"({"error":"No se pudo conectar con el servidor: mantenimiento"})"}},
       "No se pudo conectar con el servidor: mantenimiento"},
      {{{"estado", 401}, {"cuerpo", R"({"error":"Sesión no válida. Vuelve a iniciar sesión."})"}},
       "Sesión no válida. Vuelve a iniciar sesión."},
      {{{"estado", 404}, {"cuerpo", "no"}}, kTextoSinApi},
      {{{"estado", 500}, {"cuerpo", std::string(11 * 1024 * 1024, ' ')}}, "El servidor respondió 500."},
      // Cut in the middle of the body.
      {{{"cortar_tras", 300}}, "Descarga del catálogo interrumpida: ..."},
      {{{"estado", 200}, {"cuerpo", R"({"perfil":{},"media":[],"costo_credito":2.5})"}},
       "Respuesta del servidor ilegible: invalid type: floating point `2.5`, expected i64 at line 1 column 43"},
      {{{"estado", 200}, {"cuerpo", ""}}, "Respuesta del servidor ilegible: EOF while parsing a value at line 1 column 0"},
      // Redirected down to http on a public host: the address rule refuses it, no retry.
      {{{"redirigir", "http://example.com/api/cantarel/catalogo"}}, texto_otra_direccion("http://example.com:80")},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.regla.dump().substr(0, 120));
    op_.esperas->clear();
    regla(caso.regla);
    auto r = llamar();
    ASSERT_FALSE(r);
    if (caso.error.size() > 3 && caso.error.ends_with("...")) {
      EXPECT_EQ(r.error().rfind(caso.error.substr(0, caso.error.size() - 3), 0), 0u) << r.error();
    } else {
      EXPECT_EQ(r.error(), caso.error);
    }
    EXPECT_TRUE(op_.esperas->empty()) << "not tried again";
    EXPECT_EQ(archivo_leer(ruta_copia), guardada) << "the previous copy stays whole";
  }
}

TEST_F(CatalogoDescarga, CuerpoVacioYCortado) {
  struct Caso {
    json regla;
    std::vector<comun::Progreso> mensajes;
  } casos[] = {
      {{{"estado", 200}, {"cuerpo", ""}}, {prog(0, std::nullopt), prog(0, 0)}},
      {{{"estado", 200}, {"cuerpo", ""}, {"sin_longitud", true}}, {prog(0, std::nullopt), prog(0, 0)}},
  };
  for (const auto& caso : casos) {
    msj_.lista.clear();
    regla(caso.regla);
    auto r = llamar();
    ASSERT_FALSE(r);
    EXPECT_EQ(msj_.lista, caso.mensajes);
  }
  // A cut body: no message after the cut, and no final one.
  msj_.lista.clear();
  regla({{"cortar_tras", 100}});
  auto r = llamar();
  ASSERT_FALSE(r);
  ASSERT_FALSE(msj_.lista.empty());
  EXPECT_EQ(msj_.lista.front().actual, 0u);
  ASSERT_TRUE(msj_.lista.front().total.has_value());
  EXPECT_GT(*msj_.lista.front().total, 100u);
  for (const auto& m : msj_.lista) EXPECT_LE(m.actual, 100u);
}

// A body past the cap fails with its own text at once, whether its length says so or it
// only grows: nothing is kept of it, no attempt follows, and the copy is not offered.
TEST_F(CatalogoDescarga, CuerpoDemasiadoGrandeFallaClaro) {
  archivo_escribir(copia(), "{}");
  struct Caso {
    const char* nombre;
    json regla;
    bool con_progreso;  // the head said nothing of the size
  } casos[] = {
      {"lo dice su longitud", json::object(), false},
      {"sin longitud, crece", {{"sin_longitud", true}, {"goteo", {{"bytes", 512}, {"intervalo_ms", 5}}}}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    msj_.lista.clear();
    falsa_.control("DELETE", "/registro");
    if (!c.regla.empty()) regla(c.regla);
    OpcionesCatalogo o;
    o.cliente = op_.o;
    o.cuerpo_maximo = 1000;
    auto r = ondal_catalogo(estado_, cache_, msj_.canal(), o);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kTextoCatalogoGrande);
    EXPECT_EQ(falsa_.registro("/api/cantarel/catalogo").size(), 1u);
    EXPECT_TRUE(op_.esperas->empty());
    EXPECT_EQ(!msj_.lista.empty(), c.con_progreso);
    for (const auto& m : msj_.lista) EXPECT_LE(m.actual, 1000u);
    EXPECT_EQ(archivo_leer(copia()), "{}");
    falsa_.control("DELETE", "/reglas");
  }
  // The same catalogue fits under the real cap.
  EXPECT_TRUE(llamar());
}

TEST_F(CatalogoDescarga, OtraCuentaDuranteLaDescarga) {
  falsa_.control("POST", "/sembrar", {{"cuentas", {{{"usuario", "bar"}, {"nombre", "Bar Viejo"}}}}});
  const fs::path copia_vieja = copia();
  estado_.ajustes.nombre = "Cuenta Nueva";
  estado_.ajustes.rol = "admin";
  // The operator logs into another account while the body arrives.
  msj_.al_primero = [this] {
    std::lock_guard<std::mutex> l(estado_.cerrojo_ajustes);
    estado_.ajustes.token = "token-admin";
  };
  auto r = llamar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(archivo_leer(copia_vieja), *r) << "the copy goes under the key the download used";
  EXPECT_EQ(estado_.ajustes.nombre, "Cuenta Nueva");
  EXPECT_EQ(estado_.ajustes.rol, "admin");
  EXPECT_FALSE(fs::exists(estado_.ruta_ajustes));
}

TEST_F(CatalogoDescarga, SinCarpetaNiAjustesEscribiblesSeContestaIgual) {
  // Paths under a regular file cannot be written, not even by root.
  archivo_escribir(carpeta_ / "archivo", "x");
  cache_ = carpeta_ / "archivo" / "cache";
  estado_.ruta_ajustes = carpeta_ / "archivo" / "ajustes.json";
  testing::internal::CaptureStderr();
  auto r = llamar();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(catalogo_copia_leer(*r));
  EXPECT_EQ(err.rfind("no se pudieron guardar los ajustes: ", 0), 0u) << err;
  EXPECT_TRUE(err.ends_with("\n"));
  EXPECT_EQ(estado_.ajustes.rol, "bar") << "memory holds the new values";
  EXPECT_FALSE(fs::exists(copia()));
}

TEST_F(CatalogoDescarga, SinTokenNoSePideNada) {
  estado_.ajustes.token = "   ";
  auto r = llamar();
  EXPECT_EQ(r.error(), "Primero conecta tu cuenta del servidor en Ajustes.");
  EXPECT_TRUE(falsa_.registro("/api/cantarel/catalogo").empty());
  EXPECT_TRUE(msj_.lista.empty());
}

TEST_F(CatalogoDescarga, DireccionConYSinBarraFinal) {
  estado_.ajustes.servidor = falsa_.base() + "/";
  ASSERT_TRUE(llamar());
  const fs::path con_barra = copia();
  estado_.ajustes.servidor = falsa_.base();
  ASSERT_TRUE(llamar());
  EXPECT_NE(copia(), con_barra);
  EXPECT_TRUE(fs::exists(con_barra));
  EXPECT_TRUE(fs::exists(copia()));
  EXPECT_EQ(falsa_.registro("/api/cantarel/catalogo").size(), 2u);
}

}  // namespace
}  // namespace rk::ondal
