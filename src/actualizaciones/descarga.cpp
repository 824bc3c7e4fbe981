#include "actualizaciones/descarga.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "actualizaciones/oferta.h"
#include "actualizaciones/paquete_verificacion.h"
#include "actualizaciones/peticion_actualizaciones.h"
#include "comun/archivo_atomico.h"
#include "comun/archivo_parcial.h"

namespace rk::actualizaciones {
namespace {

constexpr std::chrono::milliseconds kRitmoProgreso{100};

void avisar(const comun::CanalProgreso& canal, std::uint64_t actual, std::optional<std::uint64_t> total) {
  (void)comun::progreso_a_json(canal, comun::Progreso{kFaseDescarga, actual, total, "bytes"});  // page gone: go on
}

// Streams the package at `url` (the checked, written form) into `parcial`, then moves it to
// `final_` and records it. Every failure removes what this transfer wrote; the caller removes
// a leftover of an earlier run.
comun::Resultado<void> instalador_transferir(EstadoActualizador& estado, const Version& oferta, const std::string& url,
                                             const std::filesystem::path& parcial, const std::filesystem::path& final_,
                                             const comun::CanalProgreso& canal) {
  comun::PeticionHttp p = peticion_actualizaciones(estado.opciones, url);
  // Stored bytes, counted and hashed as they are; asking for them also keeps the client from
  // asking for gzip.
  p.cabeceras = {{"Accept-Encoding", "identity"}};
  p.pieza_maxima = kPiezaPaquete;
  // What libcurl connects to must be the host the offer check saw.
  p.direccion_permitida = [](const comun::DireccionHttp& d) -> comun::Resultado<void> {
    if (d.esquema == "https" && d.host == kAnfitrionActualizaciones) return {};
    return comun::Fallo{"dirección fuera del servidor de actualizaciones"};
  };

  std::optional<const char*> error;
  std::optional<comun::ArchivoParcial> archivo;
  VerificacionPaquete verificacion(oferta);
  comun::RitmoProgreso ritmo(kRitmoProgreso);

  p.al_cabeza = [&](const comun::RespuestaHttp& r) {
    if (r.estado >= 400) {
      error = kTextoDescargaSinConexion;
      return false;
    }
    if (r.estado != 200) {
      error = kTextoIncompleto;
      return false;
    }
    // A leftover of a run that stopped goes first (one download runs at a time): the package
    // is written into a file of its own, 0600 from the start, never through a link.
    (void)::unlink(parcial.c_str());
    auto creado = comun::ArchivoParcial::crear(final_, [&] { return parcial; }, 0600);
    if (!creado) {
      error = kTextoParcialNoCreado;
      return false;
    }
    archivo.emplace(std::move(creado).valor());
    // Exactly 0600, whatever the umask left.
    if (::fchmod(archivo->fd(), 0600) != 0) {
      error = kTextoParcialNoProtegido;
      return false;
    }
    ritmo.marcar();
    avisar(canal, 0, oferta.tamano);
    if (estado.cancelar.load()) {
      error = kTextoCancelada;
      return false;
    }
    return true;
  };
  p.al_cuerpo = [&](std::string_view pieza) {
    if (!verificacion.admitir(pieza.size())) {
      error = kTextoTamanoNoCoincide;  // before a byte of it is written
      return false;
    }
    if (!archivo->escribir(pieza)) {
      error = kTextoEscrituraFallida;
      return false;
    }
    verificacion.agregar(pieza);
    if (ritmo.toca()) avisar(canal, verificacion.bytes(), oferta.tamano);
    if (estado.cancelar.load()) {
      error = kTextoCancelada;
      return false;
    }
    return true;
  };

  comun::ResultadoHttp r = comun::http_enviar(p);
  if (error) return comun::Fallo{*error};
  auto* respuesta = std::get_if<comun::RespuestaHttp>(&r);
  if (!respuesta) return comun::Fallo{kTextoDescargaSinConexion};
  if (!archivo) return comun::Fallo{kTextoIncompleto};
  if (!respuesta->cuerpo_leido) return comun::Fallo{kTextoDescargaInterrumpida};
  if (estado.cancelar.load()) return comun::Fallo{kTextoCancelada};
  if (!verificacion.completa()) return comun::Fallo{kTextoNoVerificado};
  avisar(canal, verificacion.bytes(), verificacion.bytes());

  if (!archivo->asentar()) return comun::Fallo{kTextoSinFsync};
  std::error_code ec;
  if (std::filesystem::symlink_status(final_, ec).type() != std::filesystem::file_type::not_found &&
      !std::filesystem::remove(final_, ec))
    return comun::Fallo{kTextoNoSustituida};
  if (!archivo->colocar()) return comun::Fallo{kTextoNoFinalizada};

  std::lock_guard<std::mutex> l(estado.cerrojo_descargada);
  estado.descargada = DescargaLista{final_, oferta};
  return {};
}

}  // namespace

std::filesystem::path descarga_ruta_final(const std::filesystem::path& carpeta, const Version& oferta) {
  const std::string extension = oferta.formato == "appimage" ? "AppImage" : oferta.formato;
  return carpeta / ("RukCantarel-" + oferta.version + "." + extension);
}

std::filesystem::path descarga_ruta_parcial(const std::filesystem::path& final_) {
  return std::filesystem::path(final_).replace_extension("part");
}

comun::Resultado<void> descarga_reservar(EstadoActualizador& estado) {
  if (estado.descargando.exchange(true)) return comun::Fallo{kTextoDescargaOcupada};
  estado.cancelar.exchange(false);
  return {};
}

comun::Resultado<void> actualizacion_descargar(EstadoActualizador& estado, const comun::CanalProgreso& canal) {
  std::optional<Version> oferta;
  {
    std::lock_guard<std::mutex> l(estado.cerrojo_comprobada);
    oferta = estado.comprobada;
  }
  if (!oferta) return comun::Fallo{kTextoSinOferta};
  auto url = oferta_validar(*oferta, kPlataforma);
  if (!url) return url.fallo();
  if (auto f = firma_verificar(*oferta, estado.opciones.clave_publicador); !f) return f;

  auto cache = estado.opciones.carpeta_cache ? estado.opciones.carpeta_cache() : std::nullopt;
  if (!cache || cache->empty()) return comun::Fallo{kTextoSinCarpeta};
  const std::filesystem::path carpeta = *cache / "actualizaciones";
  if (!comun::carpeta_crear(carpeta)) return comun::Fallo{kTextoCarpetaNoPreparada};

  const auto final_ = descarga_ruta_final(carpeta, *oferta);
  const auto parcial = descarga_ruta_parcial(final_);
  auto hecho = instalador_transferir(estado, *oferta, *url, parcial, final_, canal);
  if (!hecho) {
    std::error_code ec;
    std::filesystem::remove(parcial, ec);
  }
  return hecho;
}

}  // namespace rk::actualizaciones
