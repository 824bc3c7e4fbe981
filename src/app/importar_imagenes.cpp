#include "app/importar_imagenes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "catalogo/ruta_texto.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/descriptor.h"
#include "comun/hashes.h"
#include "comun/utf8.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using comun::Fallo;

// Reads a checked file, never taking more than the limit plus one byte, so a file that grows
// (or was swapped) after its status was taken cannot make the import hold more than that.
comun::Resultado<std::string> imagen_leer(const std::string& ruta) {
  auto datos = comun::archivo_leer(ruta, kImagenBytesMaximo);
  if (!datos && (datos.numero() == comun::kArchivoNoRegular || datos.numero() == comun::kArchivoExcede))
    return Fallo{kTextoImagenPesada};
  return datos;
}

// True when `destino` is already a regular file (not a link) holding exactly these bytes.
// Only the bytes decide: two different images may share a 64-bit name.
bool ya_guardada(const fs::path& destino, std::string_view contenido) {
  comun::Descriptor d(::open(destino.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (d.fd() < 0) return false;
  struct stat st {};
  if (::fstat(d.fd(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != contenido.size())
    return false;
  char bloque[65536];
  std::size_t visto = 0;
  for (;;) {
    ssize_t n = ::read(d.fd(), bloque, sizeof bloque);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return visto == contenido.size();
    auto k = static_cast<std::size_t>(n);
    if (k > contenido.size() - visto || std::memcmp(bloque, contenido.data() + visto, k) != 0) return false;
    visto += k;
  }
}

// An image that passed its checks, held until it is written.
struct Pendiente {
  fs::path destino;
  std::string contenido;
  comun::Publicidad registro;
};

}  // namespace

std::optional<std::string_view> imagen_extension(std::string_view c) {
  auto empieza = [&](std::string_view firma, std::size_t desde = 0) {
    return c.size() >= desde + firma.size() && c.compare(desde, firma.size(), firma) == 0;
  };
  if (empieza(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "png";
  if (empieza("\xFF\xD8\xFF")) return "jpg";
  if (empieza("GIF87a") || empieza("GIF89a")) return "gif";
  if (c.size() >= 12 && empieza("RIFF") && empieza("WEBP", 8)) return "webp";
  return std::nullopt;
}

std::string imagen_titulo(const fs::path& ruta) {
  const std::string nombre = ruta.filename().native();
  const std::size_t punto = nombre.rfind('.');
  if (punto == std::string::npos || punto == 0) return comun::utf8_reparado(nombre);
  return comun::utf8_reparado(std::string_view(nombre).substr(0, punto));
}

comun::Resultado<std::vector<comun::Publicidad>> imagenes_importar(const fs::path& carpeta,
                                                                   const std::vector<std::string>& rutas) {
  if (rutas.size() > kImagenesPorImportacion) return Fallo{kTextoDemasiadasImagenes};

  // Every check comes first: nothing is made or written until all paths passed.
  std::vector<Pendiente> pendientes;
  pendientes.reserve(rutas.size());
  for (const std::string& ruta : rutas) {
    struct stat st {};
    // A NUL byte would silently cut the path short.
    if (ruta.find('\0') != std::string::npos || ::stat(ruta.c_str(), &st) != 0) return Fallo{kTextoImagenIlegible};
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kImagenBytesMaximo)
      return Fallo{kTextoImagenPesada};
    auto contenido = imagen_leer(ruta);
    if (!contenido) return contenido.fallo();
    auto extension = imagen_extension(*contenido);
    if (!extension) return Fallo{kTextoImagenTipo};

    Pendiente p;
    const std::string id = comun::siphash13_bytes_hex(*contenido);
    p.destino = carpeta / (id + "." + std::string(*extension));
    p.registro = {id, catalogo::ruta_texto(p.destino), imagen_titulo(ruta), "", true};
    p.contenido = std::move(*contenido);
    pendientes.push_back(std::move(p));
  }

  if (auto hecho = comun::carpeta_crear(carpeta); !hecho) return hecho.fallo();

  std::vector<comun::Publicidad> registros;
  registros.reserve(pendientes.size());
  for (Pendiente& p : pendientes) {
    // Replaced, never written through: a link left at the name is swapped for the image.
    if (!ya_guardada(p.destino, p.contenido))
      if (auto hecho = comun::archivo_escribir_atomico(p.destino, p.contenido, 0666); !hecho) return hecho.fallo();
    std::string().swap(p.contenido);
    registros.push_back(std::move(p.registro));
  }
  return registros;
}

comun::Resultado<fs::path> carpeta_importacion(const fs::path& ruta_ajustes, std::string_view subcarpeta) {
  if (!ruta_ajustes.has_filename() || !ruta_ajustes.has_parent_path()) return Fallo{kTextoSinCarpetaAjustes};
  return ruta_ajustes.parent_path() / subcarpeta;
}

PasoAsincrono publicidad_importar(const EstadoApp& estado, std::vector<std::string> rutas) {
  auto carpeta = carpeta_importacion(estado.ruta_ajustes, "publicidad");
  if (!carpeta) return Contestacion::fallo(carpeta.error());
  return CuerpoBloqueante([carpeta = std::move(carpeta).valor(), rutas = std::move(rutas)]() {
    auto r = imagenes_importar(carpeta, rutas);
    if (!r) return Contestacion::fallo(r.error());
    return Contestacion::registro(*r);
  });
}

PasoAsincrono fondo_importar(const EstadoApp& estado, std::string ruta) {
  auto carpeta = carpeta_importacion(estado.ruta_ajustes, "fondos");
  if (!carpeta) return Contestacion::fallo(carpeta.error());
  return CuerpoBloqueante([carpeta = std::move(carpeta).valor(), ruta = std::move(ruta)]() {
    auto r = imagenes_importar(carpeta, {ruta});
    if (!r) return Contestacion::fallo(r.error());
    return Contestacion::ok(r->front().ruta);
  });
}

}  // namespace rk::app
