// The cover folder's size cap: sparse files stand in for big ones (sizes count, disk does not).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "portadas/recortar.h"
#include "support/medios_temporal.h"

namespace rk::portadas {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

class Recorte : public ::testing::Test {
 protected:
  pruebas::CarpetaTemporal t;
  std::filesystem::path carpeta = t.ruta() / "portadas-online";
  void SetUp() override { std::filesystem::create_directories(carpeta); }

  // A file of `bytes` (sparse) last modified at `segundos`.`nanos`.
  void archivo(const std::string& nombre, std::uint64_t bytes, long segundos, long nanos = 0) {
    const auto ruta = carpeta / nombre;
    const int fd = ::open(ruta.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
    const timespec tiempos[2] = {{segundos, nanos}, {segundos, nanos}};
    ASSERT_EQ(::futimens(fd, tiempos), 0);
    ::close(fd);
  }

  std::set<std::string> quedan() const {
    std::set<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(carpeta)) r.insert(e.path().filename().string());
    return r;
  }
};

TEST_F(Recorte, ExactamenteElTopeSeQuedaYUnByteMasRecortaHastaLaMeta) {
  for (int i = 0; i < 15; ++i) archivo("k" + std::to_string(i) + ".jpg", 10 * MiB, 1000 + i);
  cache_portadas_recortar(carpeta);
  EXPECT_EQ(quedan().size(), 15u) << "150 MiB exactly is left alone";

  archivo("z.json.part", 1, 5000);
  cache_portadas_recortar(carpeta);
  // 150 MiB + 1: the three oldest go (120 MiB + 1 is still above the goal), then the fourth.
  const auto r = quedan();
  EXPECT_EQ(r.size(), 12u);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(r.count("k" + std::to_string(i) + ".jpg")) << i;
  EXPECT_TRUE(r.count("z.json.part"));
}

TEST_F(Recorte, CientoSesentaMiBPierdenLosMasViejosPrimeroNanosegundosIncluidos) {
  // Same second, told apart by nanoseconds; listing order never decides.
  for (int i = 0; i < 16; ++i) archivo("k" + std::to_string(i) + ".png", 10 * MiB, 2000, 1000 - i);
  cache_portadas_recortar(carpeta);
  const auto r = quedan();
  EXPECT_EQ(r.size(), 12u);
  for (int i = 12; i < 16; ++i) EXPECT_FALSE(r.count("k" + std::to_string(i) + ".png")) << i;
}

TEST_F(Recorte, CarpetasYEnlacesCuentanLoSuyoYLoQueNoSeBorraSeSalta) {
  // The oldest entry is a folder: it cannot be deleted, so the next oldest files go instead.
  std::filesystem::create_directory(carpeta / "sub");
  const timespec viejo[2] = {{10, 0}, {10, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (carpeta / "sub").c_str(), viejo, 0), 0);
  // A link to a large file outside counts its own few bytes, and the file outside stays.
  const auto fuera = t.ruta() / "grande.bin";
  const int fd = ::open(fuera.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_EQ(::ftruncate(fd, 500 * MiB), 0);
  ::close(fd);
  std::filesystem::create_symlink(fuera, carpeta / "enlace.jpg");
  // 160 MiB less a little, with the folder and the link: k0 and k1 bring it to the goal.
  for (int i = 0; i < 8; ++i) archivo("k" + std::to_string(i) + ".webp", 20 * MiB - (i == 7 ? 8192 : 0), 3000 + i);
  cache_portadas_recortar(carpeta);
  const auto r = quedan();
  EXPECT_TRUE(r.count("sub"));
  EXPECT_FALSE(r.count("k0.webp"));
  EXPECT_FALSE(r.count("k1.webp"));
  EXPECT_TRUE(r.count("k2.webp"));
  EXPECT_TRUE(std::filesystem::exists(fuera));
}

TEST_F(Recorte, UnaCarpetaQueNoExisteNoEsError) {
  cache_portadas_recortar(t.ruta() / "no-existe");
  EXPECT_FALSE(std::filesystem::exists(t.ruta() / "no-existe"));
}

}  // namespace
}  // namespace rk::portadas
