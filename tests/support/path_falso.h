#pragma once
// PATH pointed at a folder of fake programs for the life of the object, so a test meets its
// fakes of nmcli, systemctl and the desktop's programs before any real one.
#include <filesystem>
#include <string>

namespace rk::pruebas {

class PathFalso {
 public:
  // `resto` follows the folder (the shell the fakes are written in lives there); empty
  // leaves the folder alone on PATH.
  explicit PathFalso(const std::filesystem::path& carpeta, const std::string& resto = "/usr/bin:/bin");
  ~PathFalso();
  PathFalso(const PathFalso&) = delete;
  PathFalso& operator=(const PathFalso&) = delete;

 private:
  std::string antes_;
  bool habia_ = false;
};

}  // namespace rk::pruebas
