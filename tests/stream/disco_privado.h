#pragma once
// A small file system of a test's own, to fill or make read-only: a tmpfs in a private mount
// namespace, so nothing outside the test process sees it.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

#include "comun/hashes.h"

namespace rk::stream::prueba {

// Mounts a tmpfs of `tamano` ("256k") at `punto` (made when missing). False where the
// sandbox allows no private mount namespace: the test then skips.
bool disco_privado_montar(const std::filesystem::path& punto, const std::string& tamano);

// The fixture `Base` with its test folder (raiz_temporal()) on a private disk of `tamano`.
//
//   class RelevoDiscoLleno : public prueba::EnDiscoPrivado<Relevo> {
//    protected:
//     RelevoDiscoLleno() : EnDiscoPrivado("256k") {}
//   };
template <class Base>
class EnDiscoPrivado : public Base {
 protected:
  explicit EnDiscoPrivado(std::string tamano) : tamano_(std::move(tamano)) {}

  std::filesystem::path raiz_temporal() override { return punto_; }
  void SetUp() override {
    punto_ = std::filesystem::temp_directory_path() / ("rk-disco-" + comun::id_aleatorio_hex(16));
    if (!disco_privado_montar(punto_, tamano_)) {
      std::filesystem::remove(punto_);
      GTEST_SKIP() << "no private mount namespace here";
    }
    montado_ = true;
    Base::SetUp();
  }
  void TearDown() override {
    // Writable again (a test may have made it read-only) for the base's clean-up.
    if (montado_) (void)::mount(nullptr, punto_.c_str(), nullptr, MS_REMOUNT, ("size=" + tamano_).c_str());
    Base::TearDown();
    if (montado_) ::umount2(punto_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(punto_, ec);
  }

  std::filesystem::path punto_;

 private:
  std::string tamano_;
  bool montado_ = false;
};

}  // namespace rk::stream::prueba
