/*
 * Spaces requests out and holds back those to hosts that asked for a pause. pausa_comprobar runs
 * before a request and pausa_registrar after a failed one; they meet in pausas_, keyed by
 * anfitrion_de. Each time is read through ahora(), so a replaced clock governs both.
 */
#include "portadas/servicio_portadas.h"

#include <algorithm>
#include <thread>

#include "comun/decimal.h"

namespace rk::portadas {

ServicioPortadas::ServicioPortadas(OpcionesPortadas opciones) : opciones_(std::move(opciones)) {}

RelojPortadas::time_point ServicioPortadas::ahora() const {
  return opciones_.ahora ? opciones_.ahora() : RelojPortadas::now();
}

comun::Resultado<void> ServicioPortadas::vigente(std::uint64_t n) const {
  if (generacion.load() != n) return comun::Fallo{kTextoReemplazada};
  return {};
}

comun::Resultado<void> ServicioPortadas::pausa_comprobar(std::string_view url) {
  {
    std::lock_guard<std::mutex> l(cerrojo_pausas_);
    auto it = pausas_.find(anfitrion_de(url));
    // An expired pause stays in the map and is ignored here until a new one replaces it.
    if (it != pausas_.end() && it->second > ahora()) return comun::Fallo{kTextoEnPausa};
  }
  // Held through the sleep, so a second caller waits here and then measures from the instant the
  // first one recorded.
  std::lock_guard<std::mutex> l(cerrojo_ultima_);
  if (ultima_peticion_) {
    const auto pasado = ahora() - *ultima_peticion_;
    if (pasado < kEspaciado) {
      // With the last request 400 ms ago, 700 ms remain.
      const auto resta = kEspaciado - pasado;
      if (opciones_.dormir) opciones_.dormir(resta);
      else std::this_thread::sleep_for(resta);
    }
  }
  // Read again after the sleep, so the next spacing counts from this departure and not from the
  // start of the wait.
  ultima_peticion_ = ahora();
  return {};
}

std::string ServicioPortadas::pausa_registrar(std::string_view url, const comun::ResultadoHttp& fallida) {
  const auto* respuesta = std::get_if<comun::RespuestaHttp>(&fallida);
  if (!respuesta) return kTextoSinConexion;
  if (respuesta->estado != 429 && respuesta->estado != 503)
    return "El servicio de imágenes respondió " + std::to_string(respuesta->estado) + ".";
  std::uint64_t segundos = kPausaSinRetryAfter;
  if (auto valor = respuesta->cabecera("Retry-After"))
    if (auto leido = comun::decimal_leer(*valor)) segundos = *leido;
  // A Retry-After of 5 becomes 30 and one of 7200 becomes 3600.
  segundos = std::clamp(segundos, kPausaMinima, kPausaMaxima);
  {
    std::lock_guard<std::mutex> l(cerrojo_pausas_);
    pausas_.insert_or_assign(std::string(anfitrion_de(url)), ahora() + std::chrono::seconds(segundos));
  }
  return kTextoPausaPedida;
}

std::uint64_t ServicioPortadas::espera_segundos() const {
  std::lock_guard<std::mutex> l(cerrojo_pausas_);
  const auto ya = ahora();
  // Rounded down to whole seconds: 59.9 s left reads as 59.
  std::uint64_t mayor = 0;
  for (const auto& [anfitrion, hasta] : pausas_)
    if (hasta > ya)
      mayor = std::max(mayor, static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(hasta - ya).count()));
  return mayor;
}

std::string_view anfitrion_de(std::string_view url) {
  constexpr std::string_view kEsquema = "https://";
  if (url.substr(0, kEsquema.size()) != kEsquema) return {};
  url.remove_prefix(kEsquema.size());
  // Without a "/", find gives npos and substr takes the whole rest.
  return url.substr(0, url.find('/'));
}

}  // namespace rk::portadas
