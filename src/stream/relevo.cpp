#include "stream/relevo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <utility>

#include "comun/http_cliente.h"
#include "equipo/carpeta_audio.h"
#include "equipo/estado_equipo.h"
#include "stream/cache_audio.h"
#include "stream/relevo_copia.h"
#include "stream/respuestas.h"
#include "stream/servidor_medios.h"
#include "stream/token_hex.h"

namespace rk::stream {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExponer =
    "Access-Control-Expose-Headers: Content-Length, Content-Range, Accept-Ranges\r\n";

std::optional<fs::path> carpeta_de(const EntornoRelevo& e) {
  return e.carpeta_audio ? e.carpeta_audio : equipo::carpeta_audio();
}

RegistroMediosRemotos& registro_medios(const EntornoRelevo& e) { return e.registro ? *e.registro : medios_remotos(); }

// The device's blocked flag, read under the identity lock; false before there is an identity.
bool bloqueado(const EntornoRelevo& e) { return equipo::equipo_bloqueado_consultar(ondal::equipo_de(e.cliente)); }

// The page's head for a server reply: its status, our fixed lines, then the four media
// headers the server sent (and nothing else: the body goes on decoded, and without a
// Content-Length it ends with the connection).
std::string cabeza_relevo_texto(const comun::RespuestaHttp& r) {
  const char* razon = r.estado == 416 ? "Range Not Satisfiable" : r.estado == 206 ? "Partial Content" : "OK";
  std::string t = "HTTP/1.1 " + std::to_string(r.estado) + " " + razon +
                  "\r\nAccess-Control-Allow-Origin: *\r\n" + std::string(kExponer) +
                  "Cache-Control: no-store\r\nConnection: close\r\n";
  for (const char* nombre : {"Content-Type", "Content-Length", "Content-Range", "Accept-Ranges"}) {
    auto valor = r.cabecera(nombre);
    if (valor && comun::http_cabecera_valida(nombre, *valor)) t += std::string(nombre) + ": " + *valor + "\r\n";
  }
  t += "\r\n";
  return t;
}

// A cache hit, for the loop to send like a local file.
EnvioDirecto guardado_planear(const RutasCacheAudio& rutas, std::string_view metodo, const std::optional<std::string>& rango) {
  const std::string tipo = cache_audio_tipo_leer(rutas.tipo);
  cache_audio_tocar(rutas.audio);
  // Opened without waiting (a FIFO swapped in cannot hold the loop) nor through a link put
  // in its place; its size is read again from what was opened.
  comun::Descriptor archivo(::open(rutas.audio.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  struct stat info;
  if (!archivo || ::fstat(archivo.fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
    // Unreadable now: the head alone when its size can still be read, else no reply.
    archivo = comun::Descriptor();
    if (::lstat(rutas.audio.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  }
  return envio_archivo(tipo, static_cast<std::uint64_t>(info.st_size), std::move(archivo), metodo == "HEAD", rango,
                       kExponer);
}

void servir_del_servidor(Conexion& conexion, const MedioRemoto& medio, const std::optional<RutasCacheAudio>& rutas,
                         const std::optional<fs::path>& carpeta, std::string_view metodo,
                         const std::optional<std::string>& rango, const EntornoRelevo& entorno) {
  std::optional<comun::ArchivoParcial> parcial;  // removed on every way out unless it became the entry
  std::optional<CopiaRelevo> copia;               // from the body's first piece on
  RespuestaGuardable guardable;

  ondal::ReceptorMedio receptor;
  receptor.al_cabeza = [&](const comun::RespuestaHttp& r) {
    auto g = metodo == "GET" && rutas ? respuesta_guardable(r, entorno.mayor_guardable) : std::nullopt;
    if (g) {
      guardable = std::move(*g);
      // Without a partial file the page is still served; only the cache misses out.
      if (auto creado = cache_audio_parcial_crear(rutas->audio)) parcial.emplace(std::move(*creado));
    }
    // The head leaves at once: the body may take a while to follow.
    return conexion.escribir(cabeza_relevo_texto(r)).ok();
  };
  receptor.al_cuerpo = [&](std::string_view pieza) {
    if (!copia) copia.emplace(conexion, std::exchange(parcial, std::nullopt));
    return copia->escribir(pieza);
  };
  receptor.seguir = [&] { return !conexion.cortada(); };

  ondal::PeticionMedio peticion{medio.servidor, medio.token, medio.ruta, std::string(metodo), rango};
  auto fin = ondal::medio_servidor_pedir(peticion, receptor, entorno.cliente, entorno.inactividad);
  if (!fin) {
    // The reason stays here: the page only needs to know that this track did not open.
    (void)respuesta_error_escribir(conexion, 502, "Bad Gateway", kTextoAudioSinOndal);
    return;
  }
  // The page has every byte that came before the partial file is looked at.
  if (copia) parcial = copia->terminar();
  if (!fin->completa || !parcial || parcial->escritos() != guardable.total) return;
  if (!parcial->terminar()) return;
  (void)cache_audio_tipo_escribir(rutas->tipo, guardable.tipo);
  if (carpeta) cache_audio_recortar(*carpeta);
}

}  // namespace

comun::Resultado<std::string> remoto_preparar(const std::string& servidor, const std::string& token,
                                              const std::string& ruta, const EntornoRelevo& entorno) {
  // Checked before anything leaves: the path goes into the server's address.
  if (!ondal::ruta_medio_valida(ruta)) return comun::Fallo{ondal::kTextoSolicitudInvalida};
  auto carpeta = carpeta_de(entorno);
  if (!carpeta || !medio_guardado_existe(*carpeta, ruta)) {
    ondal::PeticionMedio prueba{servidor, token, ruta, "HEAD", std::nullopt};
    auto r = ondal::medio_servidor_pedir(prueba, {}, entorno.cliente, entorno.inactividad);
    if (!r) return r.fallo();
  }
  const std::string base = entorno.base ? entorno.base() : url_base_local();
  const std::string id = token_hex_generar();
  registro_medios(entorno).registrar(id, MedioRemoto{servidor, token, ruta});
  return base + "/_ondal/" + id;
}

PlanRelevo relevo_planear(const EnvioRelevo& p, const std::shared_ptr<const EntornoRelevo>& entorno) {
  const EntornoRelevo& e = *entorno;
  if (bloqueado(e)) return envio_texto(respuesta_error_texto(403, "Forbidden", kTextoEquipoBloqueado));
  auto medio = registro_medios(e).buscar(p.id);
  if (!medio) return envio_texto(respuesta_error_texto(404, "Not Found", kTextoAudioNoDisponible));
  auto carpeta = carpeta_de(e);
  std::optional<RutasCacheAudio> rutas;
  if (carpeta) rutas = cache_audio_rutas(*carpeta, medio->ruta);
  if (rutas && medio_guardado_tamano(rutas->audio)) return guardado_planear(*rutas, p.metodo, p.rango);
  return TrabajoRelevo([entorno, medio = std::move(*medio), rutas = std::move(rutas), carpeta = std::move(carpeta),
                        metodo = p.metodo, rango = p.rango](Conexion& conexion) {
    servir_del_servidor(conexion, medio, rutas, carpeta, metodo, rango, *entorno);
  });
}

ManejadorRelevo relevo_manejador(EntornoRelevo entorno) {
  auto e = std::make_shared<const EntornoRelevo>(std::move(entorno));
  return [e](const EnvioRelevo& p) { return relevo_planear(p, e); };
}

}  // namespace rk::stream
