// Writes that move money or state reach the account server once per click, whatever the
// transport meets: a redirect to the same address whose kept-alive connection then breaks
// after the server acted, or turns out dead. Only the client's own rule sends a write again,
// and only a write with a request id, which the server counts once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apoyo_ondal.h"
#include "ondal/bloqueadas.h"
#include "ondal/comandos_remotos.h"
#include "ondal/creditos.h"
#include "ondal/favoritos.h"
#include "support/cuenta_falsa.h"

namespace rk::ondal {
namespace {

using nlohmann::json;
using prueba::Opciones;

class UnaSolaVez : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { falsa_ = new pruebas::CuentaFalsa(); }
  static void TearDownTestSuite() {
    delete falsa_;
    falsa_ = nullptr;
  }
  UnaSolaVez() {
    falsa_->reiniciar();
    estado_.ajustes.servidor = falsa_->base();
    estado_.ajustes.token = "token-bar";
  }
  static void regla(json r) { falsa_->control("POST", "/reglas", std::move(r)); }
  static json cuenta_bar() {
    const json estado = falsa_->control("GET", "/estado");
    for (const auto& c : estado["cuentas"])
      if (c["usuario"] == "bar") return c;
    return nullptr;
  }
  // A device session of the account, as a registration leaves it on the server.
  std::string sesion_equipo() {
    auto r = servidor_post_json(falsa_->base() + "/api/cantarel/equipos/registrar",
                                {{"equipo_id", "equipo-panel"}, {"token", "token-bar"}}, op_.o);
    return r ? (*r)["sesion"].get<std::string>() : std::string();
  }
  template <class T>
  static std::string texto_de(const comun::Resultado<T>& r) {
    return r ? "ok" : "error: " + r.error();
  }

  static pruebas::CuentaFalsa* falsa_;
  comun::AjustesVivos estado_;
  Opciones op_;
};

pruebas::CuentaFalsa* UnaSolaVez::falsa_ = nullptr;

TEST_F(UnaSolaVez, SinSolicitudUnaPeticionTrasRedirigirseAsiMisma) {
  const std::string pista = falsa_->control("GET", "/catalogo").at(0)["path"];
  struct Escritura {
    const char* que;
    const char* ruta;
    std::function<std::string()> llamar;
  } escrituras[] = {
      {"moneda", "/api/cantarel/monedas", [this] { return texto_de(ondal_monedas(estado_, op_.o)); }},
      {"folio", "/api/cantarel/folio", [this] { return texto_de(ondal_folio(estado_, "FOLIO-10", op_.o)); }},
      {"favorito", "/api/cantarel/favorito", [&] { return texto_de(ondal_favorito(estado_, pista, op_.o)); }},
      {"bloqueo", "/api/cantarel/bloquear",
       [this] { return texto_de(ondal_bloquear(estado_, "Canción vetada", op_.o)); }},
      {"orden a la cuenta", "/api/cantarel/comando",
       [this] { return texto_de(ondal_comando(estado_, "next", 50, std::nullopt, op_.o)); }},
      {"orden a un equipo", "/api/cantarel/equipos/comando",
       [this] {
         const std::string sesion = sesion_equipo();
         return texto_de(ondal_comando(estado_, "volume", 30, sesion, op_.o));
       }},
  };
  struct Falla {
    const char* que;
    json tras_redirigir;
    bool aplicada;
  } fallas[] = {
      {"el servidor la atiende y corta sin responder", {{"aplicar_y_soltar", true}}, true},
      {"la conexión guardada resulta muerta", {{"soltar", true}}, false},
  };
  for (const auto& f : fallas) {
    for (const auto& e : escrituras) {
      SCOPED_TRACE(std::string(f.que) + ": " + e.que);
      falsa_->reiniciar();
      const json antes = cuenta_bar();
      regla({{"ruta", e.ruta}, {"redirigir", "misma"}, {"estado", 307}});
      json segunda = f.tras_redirigir;
      segunda["ruta"] = e.ruta;
      regla(segunda);
      op_ = Opciones();
      const std::string visto = e.llamar();
      EXPECT_EQ(visto.rfind("error: No se pudo conectar con el servidor: ", 0), 0u) << visto;
      const json vistas = falsa_->registro(e.ruta);
      ASSERT_EQ(vistas.size(), 2u) << vistas.dump();
      EXPECT_EQ(vistas[0]["estado"], 307);
      EXPECT_EQ(vistas[1]["estado"], "soltada");
      EXPECT_TRUE(op_.esperas->empty());
      const json despues = cuenta_bar();
      if (e.ruta == std::string("/api/cantarel/monedas")) {
        EXPECT_EQ(despues["creditos"], antes["creditos"].get<int>() + (f.aplicada ? 4 : 0));
      }
      if (e.ruta == std::string("/api/cantarel/favorito")) {
        EXPECT_EQ(despues["favoritos"].size(), f.aplicada ? 1u : 0u) << "a toggle sent twice undoes itself";
      }
    }
  }
}

// A coin whose reply comes after the client gave up was counted; it is not sent again. A
// charge or a coin signal carries its request id, so the client's retry is safe and the
// server counts it once.
TEST_F(UnaSolaVez, RespuestaTardiaYReintentoConSolicitud) {
  op_.o.tiempo_total = std::chrono::milliseconds(800);
  regla({{"ruta", "/api/cantarel/monedas"}, {"aplicar_y_tardar_ms", 2000}});
  const std::string visto = texto_de(ondal_monedas(estado_, op_.o));
  EXPECT_EQ(visto.rfind("error: No se pudo conectar con el servidor: tiempo de espera agotado", 0), 0u) << visto;
  EXPECT_EQ(falsa_->registro("/api/cantarel/monedas").size(), 1u);
  EXPECT_EQ(cuenta_bar()["creditos"], 104);

  estado_.ajustes.teclado.monedero1Unidades = 1;
  auto entrada = entrada_preparar(estado_, 1);
  ASSERT_TRUE(entrada) << entrada.error();
  regla({{"ruta", "/api/cantarel/entrada"}, {"aplicar_y_tardar_ms", 2000}});
  auto r = entrada_enviar(*entrada, "senal-1", op_.o);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->creditos, 108);
  EXPECT_EQ(falsa_->registro("/api/cantarel/entrada").size(), 2u);

  const std::string pista = falsa_->control("GET", "/catalogo").at(0)["path"];
  regla({{"ruta", "/api/cantarel/credito"}, {"redirigir", "misma"}, {"estado", 307}});
  regla({{"ruta", "/api/cantarel/credito"}, {"aplicar_y_soltar", true}});
  auto cobro = credito_cobrar({estado_.ajustes.servidor, estado_.ajustes.token}, pista, "inicio-1", op_.o);
  ASSERT_TRUE(cobro) << cobro.error();
  EXPECT_EQ(*cobro, 107);
  const json vistas = falsa_->registro("/api/cantarel/credito");
  ASSERT_EQ(vistas.size(), 3u) << "the redirect, the one cut off, the client's own retry";
  EXPECT_EQ(vistas[2]["json"]["solicitud"], "inicio-1");
  EXPECT_EQ(cuenta_bar()["creditos"], 107);
  EXPECT_EQ(*op_.esperas, (std::vector<long>{350, 350}));
}

// Every write the server answers with a redirect to another origin (another name of the same
// server, the same host and port over https) goes out once, and its body (the token) reaches
// nothing else: the server applied none of it, and the failure is no verdict, so a charge or a
// coin stays unknown and kept rather than refused. Its text names the address the server gave.
TEST_F(UnaSolaVez, UnaRedireccionAOtroOrigenNoEsVeredictoDeNingunaEscritura) {
  const std::string pista = falsa_->control("GET", "/catalogo").at(0)["path"];
  const SesionServidor sesion{estado_.ajustes.servidor, estado_.ajustes.token};
  const auto fallo_de = [](const auto& r) { return r ? comun::Fallo{"ok"} : r.fallo(); };
  struct Escritura {
    const char* que;
    const char* ruta;
    std::function<comun::Fallo()> llamar;
  } escrituras[] = {
      {"cobro de una canción", "/api/cantarel/credito",
       [&] { return fallo_de(credito_cobrar(sesion, pista, "inicio-1", op_.o)); }},
      {"moneda del monedero", "/api/cantarel/entrada",
       [&] {
         auto e = entrada_preparar(estado_, 1);
         return e ? fallo_de(entrada_enviar(*e, "senal-1", op_.o)) : e.fallo();
       }},
      {"reinicio del saldo", "/api/cantarel/reiniciar",
       [&] { return fallo_de(creditos_reiniciar(sesion, "reinicio-1", op_.o)); }},
      {"moneda a mano", "/api/cantarel/monedas", [&] { return fallo_de(ondal_monedas(estado_, op_.o)); }},
      {"favorito", "/api/cantarel/favorito", [&] { return fallo_de(ondal_favorito(estado_, pista, op_.o)); }},
  };
  const std::string puerto = std::to_string(falsa_->puerto_http());
  const std::pair<std::string, std::string> destinos[] = {
      {"otro", "http://localhost:" + puerto},
      {"https://127.0.0.1:" + puerto + "/api/cantarel/x", "https://127.0.0.1:" + puerto},
  };
  for (const auto& [lugar, destino] : destinos) {
    for (long estado : {307L, 308L}) {
      for (const auto& e : escrituras) {
        SCOPED_TRACE(std::string(e.que) + " " + std::to_string(estado) + " a " + destino);
        falsa_->reiniciar();
        const json antes = cuenta_bar();
        regla({{"ruta", e.ruta}, {"redirigir", lugar}, {"estado", estado}});
        op_ = Opciones();
        const comun::Fallo f = e.llamar();
        EXPECT_EQ(f.texto, texto_otra_direccion(destino));
        EXPECT_TRUE(f.sin_veredicto);
        EXPECT_EQ(falsa_->registro(e.ruta).size(), 1u) << "nothing followed the redirect";
        EXPECT_EQ(falsa_->registro("/api/cantarel/x").size(), 0u);
        EXPECT_TRUE(op_.esperas->empty());
        const json despues = cuenta_bar();
        EXPECT_EQ(despues["creditos"], antes["creditos"]);
        EXPECT_EQ(despues["favoritos"], antes["favoritos"]);
      }
    }
  }
}

}  // namespace
}  // namespace rk::ondal
