#include "stream/descargas.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <unordered_set>

#include "comun/archivo_apartar.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_leer.h"
#include "comun/descriptor.h"
#include "comun/error_sistema.h"
#include "comun/utf8.h"
#include "equipo/carpeta_audio.h"

namespace rk::stream {
namespace fs = std::filesystem;

namespace {

// A list of the 12 GB would hold a few thousand records; anything far bigger is not ours.
constexpr std::uint64_t kMayorLista = 64 * 1024 * 1024;

constexpr std::size_t kMaxTitulo = 200;
constexpr std::size_t kMaxArtista = 120;
constexpr std::size_t kMaxGenero = 80;

// The store lock, and behind it the keys of the downloads running now: "delete every
// download" must not take their files for orphans between the pin and the registration.
std::mutex& cerrojo_descargas() {
  static std::mutex m;
  return m;
}
std::multiset<std::string>& en_curso() {
  static std::multiset<std::string> s;
  return s;
}

class EnCurso {
 public:
  explicit EnCurso(std::string clave) : clave_(std::move(clave)) {
    std::lock_guard l(cerrojo_descargas());
    en_curso().insert(clave_);
  }
  ~EnCurso() {
    std::lock_guard l(cerrojo_descargas());
    en_curso().erase(en_curso().find(clave_));
  }
  EnCurso(const EnCurso&) = delete;
  EnCurso& operator=(const EnCurso&) = delete;

 private:
  std::string clave_;
};

std::optional<fs::path> carpeta_de(const EntornoDescargas& e) {
  return e.carpeta_audio ? e.carpeta_audio : equipo::carpeta_audio();
}

std::uint64_t ahora_de(const EntornoDescargas& e) {
  if (e.ahora) return e.ahora();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return s.count() > 0 ? static_cast<std::uint64_t>(s.count()) : 0;
}

bool existe_entrada(const fs::path& ruta) {
  struct stat info;
  return ::lstat(ruta.c_str(), &info) == 0;
}

// The list as read, and whether it may be written over.
struct ListaDescargas {
  std::vector<Descarga> registros;
  // False when descargas.json could not be read and could not be moved aside either: it
  // stays as it is, since its records are the only names of their files.
  bool escribible = true;
};

// Moves an unreadable list aside. Answers the copy, or none when the file stays in place.
std::optional<fs::path> apartar(const fs::path& ruta) {
  auto copia = comun::archivo_apartar(ruta, std::chrono::system_clock::now());
  if (!copia) return std::nullopt;
  return std::move(copia).valor();
}

enum class Lectura { ausente, leida, danada, vedada };

Lectura leer(const fs::path& ruta, std::vector<Descarga>& destino) {
  auto texto = comun::archivo_leer(ruta, kMayorLista, O_NOFOLLOW);
  if (!texto) {
    // A folder or pipe of that name is not a list of ours: nothing to keep, nothing read.
    if (texto.numero() == ENOENT || texto.numero() == comun::kArchivoNoRegular) return Lectura::ausente;
    // Someone else's list, whole as far as anyone knows: neither moved aside nor written over.
    if (comun::sin_permiso(texto.numero())) return Lectura::vedada;
    return Lectura::danada;
  }
  auto lista = comun::json_leer<std::vector<Descarga>>(*texto);
  if (!lista) return Lectura::danada;
  destino = std::move(lista).valor();
  return Lectura::leida;
}

// With the store lock held.
ListaDescargas cargar(const fs::path& carpeta) {
  const fs::path ruta = carpeta / kArchivoDescargas;
  ListaDescargas l;
  const Lectura leida = leer(ruta, l.registros);
  if (leida == Lectura::danada) l.escribible = apartar(ruta).has_value();
  if (leida == Lectura::vedada) l.escribible = false;
  return l;
}

// With the store lock held. A failure leaves the old list whole.
comun::Resultado<void> guardar(const fs::path& carpeta, const ListaDescargas& l) {
  if (!l.escribible) return comun::Fallo{"la lista no se puede leer ni apartar"};
  return comun::archivo_escribir_atomico(carpeta / kArchivoDescargas, comun::json_escribir(l.registros));
}

bool valida(const fs::path& carpeta, const Descarga& d) {
  const RutasCacheAudio rutas = cache_audio_rutas(carpeta, d.ruta);
  return existe_entrada(cache_audio_hermano(rutas.audio, "fija")) && medio_guardado_tamano(rutas.audio);
}

// With the store lock held.
std::vector<Descarga> listar(const fs::path& carpeta) {
  std::vector<Descarga> r;
  for (auto& d : cargar(carpeta).registros)
    if (valida(carpeta, d)) r.push_back(std::move(d));
  return r;
}

// The pin marker, created empty unless some entry of that name is already there.
comun::Resultado<void> fija_asegurar(const fs::path& fija) {
  if (existe_entrada(fija)) return {};
  comun::Descriptor f(::open(fija.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!f) return comun::fallo_sistema(errno);
  return f.cerrar();
}

void entrada_quitar(const fs::path& audio) {
  (void)::unlink(cache_audio_hermano(audio, "fija").c_str());
  (void)::unlink(audio.c_str());
  (void)::unlink(cache_audio_hermano(audio, "tipo").c_str());
}

// Whether a moved-aside list (which may still name pinned files) lies in the folder.
bool hay_lista_apartada(const fs::path& carpeta) {
  const std::string prefijo = std::string(kArchivoDescargas) + comun::kMarcaApartada;
  DIR* d = ::opendir(carpeta.c_str());
  if (!d) return true;  // cannot tell: assume there is
  bool hay = false;
  while (dirent* e = ::readdir(d))
    if (std::string_view(e->d_name).starts_with(prefijo)) hay = true;
  ::closedir(d);
  return hay;
}

// With the store lock held, after every record was dropped: pinned entries that no record
// names (a list write that failed, a list moved aside) would otherwise stay forever.
void huerfanas_quitar(const fs::path& carpeta) {
  if (hay_lista_apartada(carpeta)) return;
  std::vector<std::string> claves;
  DIR* d = ::opendir(carpeta.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string_view nombre = e->d_name;
    constexpr std::string_view sufijo = ".fija";
    if (nombre.size() <= sufijo.size() || !nombre.ends_with(sufijo)) continue;
    std::string_view clave = nombre.substr(0, nombre.size() - sufijo.size());
    if (clave.find('.') != std::string_view::npos) continue;
    claves.emplace_back(clave);
  }
  ::closedir(d);
  for (const auto& clave : claves)
    if (!en_curso().contains(clave)) entrada_quitar(carpeta / (clave + ".audio"));
}

comun::Resultado<void> registrar(const fs::path& carpeta, const Descarga& nueva) {
  std::lock_guard l(cerrojo_descargas());
  ListaDescargas lista = cargar(carpeta);
  std::erase_if(lista.registros, [&](const Descarga& d) { return d.ruta == nueva.ruta; });
  lista.registros.push_back(nueva);
  if (auto hecho = guardar(carpeta, lista); !hecho) return comun::Fallo{kPrefijoLista + hecho.error()};
  return {};
}

// The record as stored: its key without "&dl=1", its texts cut to their lengths.
Descarga normalizada(Descarga d) {
  d.ruta = cache_audio_ruta_limpia(d.ruta);
  d.titulo = std::string(comun::texto_recortar(d.titulo, kMaxTitulo));
  d.artista = std::string(comun::texto_recortar(d.artista, kMaxArtista));
  d.genero = std::string(comun::texto_recortar(d.genero, kMaxGenero));
  return d;
}

Descarga descarga_nueva(const PedidoDescarga& p, std::uint64_t bytes, const EntornoDescargas& e) {
  return normalizada({p.ruta, p.titulo, p.artista, p.genero, bytes, ahora_de(e)});
}

// The answer once the record was written, or not: an entry that no list names must not stay
// pinned (it would never be counted nor evicted), so a pin made here goes with the failure.
comun::Resultado<std::uint64_t> registrado(comun::Resultado<void> hecho, const fs::path& fija, bool fija_nueva,
                                           std::uint64_t bytes) {
  if (hecho) return bytes;
  if (fija_nueva) (void)::unlink(fija.c_str());
  return hecho.fallo();
}

}  // namespace

std::vector<Descarga> descargas_listar(const EntornoDescargas& entorno) {
  auto carpeta = carpeta_de(entorno);
  if (!carpeta) return {};
  std::lock_guard l(cerrojo_descargas());
  return listar(*carpeta);
}

comun::Resultado<void> descarga_registrar(const Descarga& descarga, const EntornoDescargas& entorno) {
  auto carpeta = carpeta_de(entorno);
  if (!carpeta) return comun::Fallo{kTextoSinAlmacenamiento};
  return registrar(*carpeta, normalizada(descarga));
}

std::uint64_t descargas_borrar(const std::vector<std::string>& rutas, const EntornoDescargas& entorno) {
  auto carpeta = carpeta_de(entorno);
  std::unordered_set<std::string> pedidas;
  for (const auto& r : rutas) pedidas.insert(cache_audio_ruta_limpia(r));
  std::lock_guard l(cerrojo_descargas());
  if (!carpeta) return 0;
  ListaDescargas lista = cargar(*carpeta);
  std::uint64_t quitadas = 0;
  std::erase_if(lista.registros, [&](const Descarga& d) {
    if (!rutas.empty() && !pedidas.contains(d.ruta)) return false;
    entrada_quitar(cache_audio_rutas(*carpeta, d.ruta).audio);
    ++quitadas;
    return true;
  });
  (void)guardar(*carpeta, lista);
  if (rutas.empty() && lista.escribible) huerfanas_quitar(*carpeta);
  return quitadas;
}

comun::Resultado<std::uint64_t> descarga_ejecutar(const PedidoDescarga& p, const EntornoDescargas& e) {
  auto carpeta = carpeta_de(e);
  if (!carpeta) return comun::Fallo{kTextoSinAlmacenamiento};
  // Before anything is pinned, listed or sent: the path goes into the server's address and
  // into the list the page plays from.
  if (!ondal::ruta_medio_valida(p.ruta)) return comun::Fallo{ondal::kTextoSolicitudInvalida};
  const RutasCacheAudio rutas = cache_audio_rutas(*carpeta, p.ruta);
  const fs::path fija = cache_audio_hermano(rutas.audio, "fija");
  EnCurso marca(cache_audio_clave(p.ruta));

  // Already in the cache: pinning it is all there is to do, whatever the limit says.
  if (auto bytes = medio_guardado_tamano(rutas.audio)) {
    const bool fija_nueva = !existe_entrada(fija);
    if (auto f = fija_asegurar(fija); !f) return f.fallo();
    return registrado(registrar(*carpeta, descarga_nueva(p, *bytes, e)), fija, fija_nueva, *bytes);
  }

  std::uint64_t listados = 0;
  for (const auto& d : descargas_listar(e)) listados += d.bytes;
  if (listados >= kLimiteDescargas) return comun::Fallo{.texto = kTextoLimiteLleno, .codigo = kCodigoLimiteLleno};

  std::optional<comun::Fallo> error;
  std::optional<comun::ArchivoParcial> parcial;  // removed on every way out unless it became the entry
  RespuestaGuardable guardable;
  ondal::ReceptorMedio receptor;
  receptor.al_cabeza = [&](const comun::RespuestaHttp& r) {
    auto g = respuesta_guardable(r, e.mayor_guardable);
    if (!g) {
      error = comun::Fallo{kTextoIncompletaOGrande};
      return false;
    }
    if (listados + g->total > kLimiteDescargas) {
      error = comun::Fallo{.texto = kTextoNoCabe, .codigo = kCodigoNoCabe};
      return false;
    }
    guardable = std::move(*g);
    auto creado = cache_audio_parcial_crear(rutas.audio);
    if (!creado) {
      error = comun::Fallo{kPrefijoSinEspacio + creado.error()};
      return false;
    }
    parcial.emplace(std::move(creado).valor());
    return true;
  };
  receptor.al_cuerpo = [&](std::string_view pieza) {
    if (auto escrito = parcial->escribir(pieza); !escrito) {
      error = comun::Fallo{kPrefijoEscritura + escrito.error()};
      return false;
    }
    return true;
  };

  ondal::PeticionMedio peticion{p.servidor, p.token, cache_audio_ruta_limpia(p.ruta) + "&dl=1", "GET", std::nullopt};
  auto fin = ondal::medio_servidor_pedir(peticion, receptor, e.cliente, e.inactividad);
  if (error) return *error;
  if (!fin) return fin.fallo();
  // A connection that closed before the promised length is an incomplete body; any other
  // break (a reset, a stall) says why.
  if (!fin->cuerpo_leido && !fin->cuerpo_corto) return comun::Fallo{kPrefijoCorte + fin->cuerpo_leido.error()};
  if (!parcial || !fin->completa || parcial->escritos() != guardable.total) return comun::Fallo{kTextoDescargaIncompleta};

  // Pinned before it becomes an entry: an eviction running meanwhile must not take it.
  const bool fija_nueva = !existe_entrada(fija);
  if (auto f = fija_asegurar(fija); !f) return f.fallo();
  if (auto movido = parcial->terminar(); !movido) {
    if (fija_nueva) (void)::unlink(fija.c_str());
    return movido.fallo();
  }
  (void)cache_audio_tipo_escribir(rutas.tipo, guardable.tipo);
  return registrado(registrar(*carpeta, descarga_nueva(p, guardable.total, e)), fija, fija_nueva, guardable.total);
}

std::optional<fs::path> descargas_revisar(const fs::path& carpeta) {
  const fs::path ruta = carpeta / kArchivoDescargas;
  // Its own writes, and the type files' (the folder holds nothing else written whole).
  (void)comun::archivo_atomico_limpiar_carpeta(carpeta);
  std::lock_guard l(cerrojo_descargas());
  std::vector<Descarga> lista;
  if (leer(ruta, lista) != Lectura::danada) return std::nullopt;
  return apartar(ruta);
}

}  // namespace rk::stream
