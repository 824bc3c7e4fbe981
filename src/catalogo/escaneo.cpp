#include "catalogo/escaneo.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

#include "catalogo/caratulas.h"
#include "catalogo/carpeta_recorrer.h"
#include "catalogo/escaneo_lector.h"
#include "catalogo/etiquetas.h"
#include "catalogo/extensiones.h"
#include "catalogo/flujo_archivo.h"
#include "catalogo/huella.h"
#include "catalogo/orden.h"
#include "catalogo/portadas_carpeta.h"
#include "catalogo/zip_karaoke.h"
#include "comun/utf8.h"

namespace rk::catalogo {
namespace {

constexpr const char* kUnidad = "archivos";
constexpr const char* kFaseBuscar = "Buscando archivos";
constexpr const char* kFaseLeer = "Leyendo música y portadas";
constexpr const char* kFaseLista = "Biblioteca lista";
constexpr std::chrono::milliseconds kIntervaloProgreso{80};
constexpr std::size_t kCadaCuantos = 32;

// A file found by the walk (its path as the system gives it) and the configured folder it
// was found under. Paths stay text: a path object per file costs the parsing of every
// component, many times over in a large library.
struct Candidato {
  std::string ruta;
  std::size_t carpeta;
};

std::string_view nombre_de_texto(std::string_view ruta) {
  const auto barra = ruta.rfind('/');
  return barra == std::string_view::npos ? ruta : ruta.substr(barra + 1);
}

// The name without its last extension ("a.b.mp3" gives "a.b"; a name starting with its only
// dot keeps it).
std::string_view sin_extension(std::string_view nombre) {
  const auto punto = nombre.rfind('.');
  return punto == std::string_view::npos || punto == 0 ? nombre : nombre.substr(0, punto);
}

// What is read of one candidate away from the scan's thread.
struct Lectura {
  std::optional<Pista> pista;  // a zip's track, or the media track with its cover if decided
  bool zip = false;
  // The tag picture could not be decided by the reader: the scan stores it (under the
  // media file's fingerprint) while the covers counter allows, else takes the folder's.
  bool con_imagen = false;
  std::string imagen;
  std::string huella;
  std::optional<std::string> portada_carpeta;
  std::string clave;  // the track's sort key, made here rather than in the serial sort
};

// The covers counter as the readers see it. Whether track i may store its tag picture
// depends on the tracks before it; a reader decides early only when the answer cannot
// change: the quota is spent for good, or even if every track between the last one taken
// and i got a cover, i would still be below it.
struct Cuota {
  std::atomic<std::size_t> tomados{0};
  std::atomic<std::size_t> con_caratula{0};
};

std::optional<std::uint64_t> tamano_de(const std::string& ruta) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool es_regular(const std::string& ruta) {
  struct stat st {};
  return ::stat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The top-level sub-folder under the configured folder that holds the file, or the
// configured folder's own category when the file lies directly in it.
std::string categoria_de(const std::string& archivo, const std::string& carpeta, const std::string& propia) {
  std::string_view relativa(archivo);
  relativa.remove_prefix(std::min(carpeta.size(), relativa.size()));
  while (!relativa.empty() && relativa.front() == '/') relativa.remove_prefix(1);
  const auto barra = relativa.find('/');
  if (barra == std::string_view::npos) return propia;
  return comun::utf8_reparado(relativa.substr(0, barra));
}

Lectura leer_candidato(std::size_t i, const Candidato& c, const std::vector<std::string>& carpetas,
                       const std::vector<std::string>& categorias_propias, const std::filesystem::path& cache,
                       const Cuota& cuota, PortadasCarpeta& portadas) {
  Lectura l;
  const std::string ext = extension_de_texto(c.ruta);
  if (extension_es_zip(ext)) {
    l.zip = true;
    l.pista = zip_karaoke_leer(
        c.ruta, cache, [&portadas](const std::filesystem::path& a) { return portadas.de(a.native()); });
    if (l.pista) l.clave = pista_clave(*l.pista);
    return l;
  }
  const bool video = extension_es_video(ext);
  Pista p;
  p.ruta = comun::utf8_reparado(c.ruta);
  p.id = "l:" + p.ruta;
  p.titulo = comun::utf8_reparado(sin_extension(nombre_de_texto(c.ruta)));
  p.tipo = video ? "video" : "audio";
  p.origen = "local";
  p.categoria = categoria_de(c.ruta, carpetas[c.carpeta], categorias_propias[c.carpeta]);

  // A file with a reader is opened once: its size, its fingerprint and its tags come from
  // that one opening. One without (wma, most video) is only measured.
  Etiquetas e;
  std::optional<std::string> huella;
  if (etiquetas_legibles(ext)) {
    FlujoArchivo flujo(c.ruta);
    if (flujo.isOpen()) {
      p.tamano = static_cast<std::uint64_t>(flujo.metadatos().st_size);
      e = etiquetas_leer(flujo, ext);
      if (e.imagen) huella = huella_texto(p.ruta, flujo.metadatos());
    } else {
      p.tamano = tamano_de(c.ruta).value_or(0);
    }
  } else {
    p.tamano = tamano_de(c.ruta).value_or(0);
  }
  p.duracion = e.duracion;
  if (!e.titulo.empty()) p.titulo = std::move(e.titulo);
  p.artista = e.artista.empty() ? p.categoria : std::move(e.artista);
  p.album = std::move(e.album);
  p.genero = std::move(e.genero);
  if (e.imagen) {
    // Taken before the counter, which grows first: an upper bound of the covers before i.
    const std::size_t tomados = cuota.tomados.load(std::memory_order_acquire);
    const std::size_t con_caratula = cuota.con_caratula.load(std::memory_order_acquire);
    if (con_caratula >= kEscaneoCaratulasMaximas) {
      // Spent: no tag picture is stored any more.
    } else if (con_caratula + (i - tomados) < kEscaneoCaratulasMaximas) {
      p.portada = caratula_incrustada_guardar_huella(*huella, *e.imagen, cache);
    } else {
      l.con_imagen = true;
      l.imagen = std::move(*e.imagen);
      l.huella = std::move(*huella);
    }
  }
  // The folder's cover, when the tag gave none or may give none.
  if (!p.portada) l.portada_carpeta = portadas.de(c.ruta);

  if (!video) {
    const std::string_view nombre = nombre_de_texto(c.ruta);
    std::string grafico = c.ruta.substr(0, c.ruta.size() - nombre.size());
    grafico.append(sin_extension(nombre)).append(".cdg");
    if (es_regular(grafico)) {
      p.cdg = comun::utf8_reparado(grafico);
      p.karaoke = true;
    }
  }
  l.clave = pista_clave(p);
  l.pista = std::move(p);
  return l;
}

// Every core of the machine, up to eight: a scan runs while the page waits for it.
std::size_t hilos_de(const OpcionesEscaneo& o) {
  if (o.hilos) return o.hilos;
  const std::size_t maquina = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(maquina, 1, 8);
}

std::size_t hilos_de(const OpcionesEscaneo& o, std::size_t candidatos) {
  if (!o.hilos && candidatos < 64) return 1;
  return hilos_de(o);
}

}  // namespace

Catalogo catalogo_escanear(const std::vector<std::string>& carpetas, const std::filesystem::path& carpeta_cache,
                           const comun::CanalProgreso& canal, const OpcionesEscaneo& opciones) {
  auto enviar = [&](const char* fase, std::uint64_t actual, std::optional<std::uint64_t> total) {
    progreso_a_json(canal, comun::Progreso{fase, actual, total, kUnidad});
  };

  enviar(kFaseBuscar, 0, std::nullopt);
  std::vector<Candidato> candidatos;
  std::vector<std::string> categorias_propias(carpetas.size());
  for (std::size_t k = 0; k < carpetas.size(); ++k) {
    const std::filesystem::path carpeta(carpetas[k]);
    if (carpetas[k].empty()) continue;
    struct stat st {};
    if (::stat(carpeta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    categorias_propias[k] = categoria_de_carpeta(carpeta);
    std::vector<std::string> archivos;
    carpeta_recorrer(carpeta, archivos, hilos_de(opciones));
    candidatos.reserve(candidatos.size() + archivos.size());
    for (auto& a : archivos) {
      const std::string ext = extension_de_texto(a);
      if (extension_es_zip(ext) || extension_es_audio(ext) || extension_es_video(ext))
        candidatos.push_back({std::move(a), k});
    }
    enviar(kFaseBuscar, candidatos.size(), std::nullopt);
  }

  const std::size_t n = candidatos.size();
  enviar(kFaseLeer, 0, n);
  comun::RitmoProgreso ritmo(kIntervaloProgreso, opciones.reloj);
  ritmo.marcar();

  Cuota cuota;
  PortadasCarpeta portadas([&](const std::string& archivo) { return caratula_carpeta_buscar(archivo, carpeta_cache); });
  auto leer = [&](std::size_t i) {
    return leer_candidato(i, candidatos[i], carpetas, categorias_propias, carpeta_cache, cuota, portadas);
  };
  const std::size_t hilos = hilos_de(opciones, n);
  std::optional<LectorAdelantado<Lectura>> adelantado;
  if (hilos > 1) {
    try {
      adelantado.emplace(n, hilos, 32 * hilos, leer);
    } catch (const std::system_error&) {
      adelantado.reset();  // read in line
    }
  }

  std::vector<Pista> pistas;
  std::vector<std::string> claves;
  pistas.reserve(n);
  claves.reserve(n);
  std::size_t con_caratula = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kCadaCuantos == 0 || ritmo.vencido()) {
      enviar(kFaseLeer, i, n);
      ritmo.marcar();
    }
    Lectura l = adelantado ? adelantado->tomar(i) : leer(i);
    if (l.zip) {
      if (l.pista) {
        pistas.push_back(std::move(*l.pista));
        claves.push_back(std::move(l.clave));
      }
    } else {
      Pista& p = *l.pista;
      if (l.con_imagen && con_caratula < kEscaneoCaratulasMaximas)
        p.portada = caratula_incrustada_guardar_huella(l.huella, l.imagen, carpeta_cache);
      if (!p.portada) p.portada = std::move(l.portada_carpeta);
      if (p.portada) ++con_caratula;
      pistas.push_back(std::move(p));
      claves.push_back(std::move(l.clave));
    }
    cuota.con_caratula.store(con_caratula, std::memory_order_release);
    cuota.tomados.store(i + 1, std::memory_order_release);
  }
  adelantado.reset();
  enviar(kFaseLista, n, n);

  Catalogo catalogo;
  pistas_ordenar(pistas, claves, hilos);
  catalogo.categorias = categorias_construir(pistas);
  catalogo.pistas = std::move(pistas);
  return catalogo;
}

std::size_t escaneo_hilos(const OpcionesEscaneo& opciones) { return hilos_de(opciones); }

}  // namespace rk::catalogo
