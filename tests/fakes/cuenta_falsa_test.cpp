// The helper that C++ tests use to start a private fake account server.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/cuenta_falsa.h"
#include "support/red_local.h"

namespace {

// A plain GET on the service port, answered as the whole raw reply.
std::string obtener(int puerto, const std::string& ruta) {
  const std::string p = "GET " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Ruk-Device: d1\r\nConnection: close\r\n\r\n";
  return rk::pruebas::intercambiar_local(static_cast<std::uint16_t>(puerto), p).value_or("");
}

TEST(CuentaFalsa, ArrancaAnunciaPuertosYSeControla) {
  std::filesystem::path ca;
  int puerto = 0;
  {
    rk::pruebas::CuentaFalsa falsa;
    puerto = falsa.puerto_http();
    ca = falsa.ca();
    EXPECT_GT(falsa.puerto_https(), 0);
    EXPECT_EQ(falsa.base(), "http://127.0.0.1:" + std::to_string(puerto));
    EXPECT_TRUE(std::filesystem::exists(ca));

    EXPECT_NE(obtener(puerto, "/api/cantarel/estado?token=token-bar").find("HTTP/1.1 200"), std::string::npos);
    falsa.control("POST", "/reglas", {{"ruta", "/api/cantarel/estado"}, {"estado", 503}, {"cuerpo", "{}"}});
    EXPECT_NE(obtener(puerto, "/api/cantarel/estado?token=token-bar").find("HTTP/1.1 503"), std::string::npos);

    const auto log = falsa.registro("/api/cantarel/estado");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["cabeceras"]["x-ruk-device"], "d1");
    EXPECT_EQ(log[1]["parametros"]["token"], "token-bar");
    EXPECT_THROW(falsa.control("GET", "/nada"), std::runtime_error);
    falsa.reiniciar();
    EXPECT_TRUE(falsa.registro().empty());
  }
  // Stopped with the object: its port no longer answers and its files are gone.
  EXPECT_EQ(obtener(puerto, "/api/cantarel/estado"), "");
  EXPECT_FALSE(std::filesystem::exists(ca));
}

}  // namespace
