#include "catalogo/carpeta_recorrer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace rk::catalogo {
namespace {

struct CerrarDir {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Works on the path's bytes; a folder's handle is open only while its own entries are read
// and its sub-folders walked, so the depth of the tree bounds the open handles.
template <class Lista>
void recorrer(std::string& carpeta, Lista& lista) {
  std::unique_ptr<DIR, CerrarDir> dir(::opendir(carpeta.c_str()));
  if (!dir) return;
  const int fd = ::dirfd(dir.get());
  const std::size_t largo = carpeta.size();
  const bool con_barra = largo > 0 && carpeta.back() == '/';
  for (;;) {
    const dirent* e = ::readdir(dir.get());
    if (!e) break;  // the end, or an entry that cannot be read: the listing stops there either way
    const char* nombre = e->d_name;
    // Hidden names, and "." and "..".
    if (nombre[0] == '.') continue;
    unsigned char tipo = e->d_type;
    if (tipo == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd, nombre, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(st.st_mode)) tipo = DT_REG;
      else if (S_ISDIR(st.st_mode)) tipo = DT_DIR;
      else continue;
    }
    if (tipo != DT_REG && tipo != DT_DIR) continue;  // links, pipes, sockets, devices
    if (!con_barra && largo > 0) carpeta.push_back('/');
    carpeta.append(nombre);
    if (tipo == DT_REG) lista.emplace_back(carpeta);
    else recorrer(carpeta, lista);
    carpeta.resize(largo);
  }
}

}  // namespace

void carpeta_recorrer(const std::filesystem::path& carpeta, std::vector<std::filesystem::path>& lista) {
  std::string ruta = carpeta.native();
  recorrer(ruta, lista);
}

void carpeta_recorrer(const std::filesystem::path& carpeta, std::vector<std::string>& lista) {
  std::string ruta = carpeta.native();
  recorrer(ruta, lista);
}

}  // namespace rk::catalogo
