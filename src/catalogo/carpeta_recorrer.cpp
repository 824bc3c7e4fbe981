#include "catalogo/carpeta_recorrer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "catalogo/en_paralelo.h"

namespace rk::catalogo {
namespace {

struct CerrarDir {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Calls ver(name, is_folder) for every regular file and folder the folder lists, in the
// order the system lists them; hidden names, links and other kinds are left out. False when
// the folder cannot be opened.
template <class Ver>
bool listar(const std::string& carpeta, Ver&& ver) {
  std::unique_ptr<DIR, CerrarDir> dir(::opendir(carpeta.c_str()));
  if (!dir) return false;
  const int fd = ::dirfd(dir.get());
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
    ver(nombre, tipo == DT_DIR);
  }
  return true;
}

void unir(std::string& carpeta, const char* nombre) {
  if (!carpeta.empty() && carpeta.back() != '/') carpeta.push_back('/');
  carpeta.append(nombre);
}

// Works on the path's bytes; a folder's handle is open only while its own entries are read
// and its sub-folders walked, so the depth of the tree bounds the open handles.
template <class Lista>
void recorrer(std::string& carpeta, Lista& lista) {
  const std::size_t largo = carpeta.size();
  listar(carpeta, [&](const char* nombre, bool es_carpeta) {
    unir(carpeta, nombre);
    if (es_carpeta) recorrer(carpeta, lista);
    else lista.emplace_back(carpeta);
    carpeta.resize(largo);
  });
}

// The parallel walk lists every folder on its own (any thread, any order), keeping each
// listing with its paths made; they are then put together depth first, which gives the
// order of the walk above whatever the threads did, and costs only moves on one thread.
struct Listado {
  std::string ruta;
  struct Entrada {
    std::string ruta;
    std::int64_t hijo;  // the sub-folder's listing, or -1 for a file
  };
  std::vector<Entrada> entradas;
};

class RecorridoParalelo {
 public:
  explicit RecorridoParalelo(std::string raiz) {
    listados_.push_back(std::make_unique<Listado>());
    listados_[0]->ruta = std::move(raiz);
    pendientes_.push_back(listados_[0].get());
  }

  void trabajar() {
    std::unique_lock bloqueo(m_);
    for (;;) {
      cv_.wait(bloqueo, [&] { return parar_ || !pendientes_.empty() || activos_ == 0; });
      if (parar_ || pendientes_.empty()) return;
      Listado* l = pendientes_.back();
      pendientes_.pop_back();
      ++activos_;
      bloqueo.unlock();
      std::vector<std::size_t> carpetas;
      try {
        listar(l->ruta, [&](const char* nombre, bool es_carpeta) {
          if (es_carpeta) carpetas.push_back(l->entradas.size());
          std::string ruta = l->ruta;
          unir(ruta, nombre);
          l->entradas.push_back({std::move(ruta), -1});
        });
        bloqueo.lock();
        archivos_ += l->entradas.size() - carpetas.size();
        for (std::size_t k : carpetas) {
          auto hijo = std::make_unique<Listado>();
          hijo->ruta = std::move(l->entradas[k].ruta);
          l->entradas[k].hijo = static_cast<std::int64_t>(listados_.size());
          pendientes_.push_back(hijo.get());
          listados_.push_back(std::move(hijo));
        }
      } catch (...) {
        if (!bloqueo.owns_lock()) bloqueo.lock();
        parar_ = true;
        --activos_;
        cv_.notify_all();
        throw;
      }
      --activos_;
      if (pendientes_.empty() && activos_ == 0) cv_.notify_all();  // the walk is over
      else for (std::size_t k = 0; k < carpetas.size(); ++k) cv_.notify_one();
    }
  }

  // Once every copy of trabajar() has returned; moves the paths out.
  void juntar(std::vector<std::string>& lista) {
    lista.reserve(lista.size() + archivos_);
    juntar(*listados_[0], lista);
  }

 private:
  void juntar(Listado& l, std::vector<std::string>& lista) {
    for (auto& e : l.entradas) {
      if (e.hijo < 0) lista.push_back(std::move(e.ruta));
      else juntar(*listados_[static_cast<std::size_t>(e.hijo)], lista);
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Listado>> listados_;
  std::vector<Listado*> pendientes_;
  std::size_t activos_ = 0;
  std::size_t archivos_ = 0;
  bool parar_ = false;
};

}  // namespace

void carpeta_recorrer(const std::filesystem::path& carpeta, std::vector<std::filesystem::path>& lista) {
  std::string ruta = carpeta.native();
  recorrer(ruta, lista);
}

void carpeta_recorrer(const std::filesystem::path& carpeta, std::vector<std::string>& lista, std::size_t hilos) {
  if (hilos <= 1) {
    std::string ruta = carpeta.native();
    recorrer(ruta, lista);
    return;
  }
  RecorridoParalelo r(carpeta.native());
  en_paralelo(hilos, [&r] { r.trabajar(); });
  r.juntar(lista);
}

}  // namespace rk::catalogo
