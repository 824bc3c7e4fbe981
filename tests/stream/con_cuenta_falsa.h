#pragma once
// The fixture of the tests that fetch from the fake account server: one fake for the suite,
// a folder of the test's own, and a device identity registered with that fake whose waits
// between attempts are recorded instead of slept.
//
//   class Descargas : public prueba::ConCuentaFalsa {
//     void SetUp() override { preparar("descargas", 3, 60); ... entorno_.cliente = cliente(); }
//   };
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "equipo/estado_equipo.h"
#include "ondal/cliente_servidor.h"
#include "support/cuenta_falsa.h"

namespace rk::stream::prueba {

class ConCuentaFalsa : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // The fake reset with `pistas` audio tracks of `segundos` seconds each (about 4 KB a
  // second); raiz_ made as "rk-<nombre>-<hex>" under raiz_temporal(); the identity
  // "equipo-<nombre>" with its session and key.
  void preparar(const std::string& nombre, int pistas, int segundos);
  // Removes raiz_.
  void TearDown() override;

  // Where raiz_ goes; a subclass puts it on a file system of its own.
  virtual std::filesystem::path raiz_temporal() { return std::filesystem::temp_directory_path(); }

  // The fake reset and seeded again (rules and log gone), and no wait recorded.
  void resembrar();
  // Client options with this test's identity and recorded waits.
  ondal::OpcionesCliente cliente() const;

  static std::string pista(int i);
  // The bytes the fake serves for a track path.
  static std::string contenido(const std::string& ruta);
  static void regla(const nlohmann::json& r);
  // The media requests the fake saw.
  static nlohmann::json medios_pedidos();

  static inline pruebas::CuentaFalsa* falsa_ = nullptr;
  std::filesystem::path raiz_;
  std::shared_ptr<equipo::EstadoEquipo> identidad_;
  std::shared_ptr<std::vector<long>> esperas_ = std::make_shared<std::vector<long>>();

 private:
  int pistas_ = 0, segundos_ = 0;
};

}  // namespace rk::stream::prueba
