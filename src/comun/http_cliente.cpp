#include "comun/http_cliente.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>

#include "comun/ascii.h"
#include "comun/decimal.h"
#include "comun/hilo_ventana.h"

namespace rk::comun {
namespace {

void curl_preparar() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view recortar_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

struct UrlCurl {
  CURLU* u = curl_url();
  ~UrlCurl() { curl_url_cleanup(u); }
  // Takes a new address, absolute or relative to the one held (a redirect's Location).
  // Control characters are refused before libcurl sees them.
  // `cualquier_esquema`: a scheme libcurl does not speak (file:, data:...) is taken too, so
  // that a redirect to one reads as a refused target rather than an unreadable address.
  bool poner(std::string_view url, bool cualquier_esquema = false) {
    for (unsigned char c : url)
      if (c < 0x20 || c == 0x7F) return false;
    return u && curl_url_set(u, CURLUPART_URL, std::string(url).c_str(),
                             cualquier_esquema ? CURLU_NON_SUPPORT_SCHEME : 0) == CURLUE_OK;
  }
  std::optional<std::string> parte(CURLUPart p, unsigned flags = 0) const {
    char* t = nullptr;
    if (curl_url_get(u, p, &t, flags) != CURLUE_OK || !t) return std::nullopt;
    std::string r(t);
    curl_free(t);
    return r;
  }
};

std::optional<DireccionHttp> direccion_de(const UrlCurl& u) {
  auto url = u.parte(CURLUPART_URL);
  auto esquema = u.parte(CURLUPART_SCHEME);
  auto host = u.parte(CURLUPART_HOST);
  auto puerto = u.parte(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!url || !esquema || !host || !puerto) return std::nullopt;
  DireccionHttp d;
  d.url = std::move(*url);
  d.esquema = ascii_minusculas(*esquema);
  if (d.esquema != "http" && d.esquema != "https") return std::nullopt;
  std::string_view h = *host;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  d.host = ascii_minusculas(h);
  if (d.host.empty()) return std::nullopt;
  const auto p = decimal_leer(*puerto);
  if (!p || *p > 65535) return std::nullopt;
  d.puerto = static_cast<std::uint16_t>(*p);
  return d;
}

// "host:port" for failure texts: never the path or the query, which may hold a token.
std::string destino_texto(const DireccionHttp& d) {
  bool v6 = d.host.find(':') != std::string::npos;
  return (v6 ? "[" + d.host + "]" : d.host) + ":" + std::to_string(d.puerto);
}

std::string describir(CURLcode c, long error_os, const char* detalle, const DireccionHttp& d) {
  const std::string donde = destino_texto(d);
  switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "no se encontró la dirección de " + d.host;
    case CURLE_COULDNT_CONNECT:
      if (error_os == ECONNREFUSED) return "conexión rechazada por " + donde;
      if (error_os == ENETUNREACH || error_os == EHOSTUNREACH) return "red inalcanzable hacia " + donde;
      return "no se pudo abrir la conexión con " + donde;
    case CURLE_OPERATION_TIMEDOUT:
      return "tiempo de espera agotado con " + donde;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      return "falló la conexión segura con " + donde + (detalle && *detalle ? std::string(": ") + detalle : "");
    case CURLE_GOT_NOTHING:
      return "el servidor cerró la conexión sin responder (" + donde + ")";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return "la conexión con " + donde + " se cortó";
    case CURLE_BAD_CONTENT_ENCODING:
      return "la respuesta comprimida de " + donde + " está dañada";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return "respuesta HTTP no válida de " + donde;
    default:
      return std::string(curl_easy_strerror(c)) + " (" + donde + ")";
  }
}

bool es_redireccion(long estado) {
  return estado == 301 || estado == 302 || estado == 303 || estado == 307 || estado == 308;
}

struct Salto {
  const PeticionHttp* p = nullptr;
  std::string_view metodo;  // this hop's
  CURL* h = nullptr;
  RespuestaHttp resp;
  bool cabeza = false;       // the final head arrived (not a redirect being followed)
  bool redireccion = false;  // a redirect head arrived
  std::optional<std::string> ubicacion;
  bool abandonado = false;
  bool excedido = false;
  bool lleno = false;  // leer_hasta reached: the transfer stopped on purpose
  bool enviando = false;  // connected (TLS included): the request is about to go out
  // Silence: the last time a byte moved either way, and whether the limit ended the transfer.
  std::chrono::steady_clock::time_point movido = std::chrono::steady_clock::now();
  curl_off_t bajados = 0, subidos = 0;
  bool callado = false;
  // Thrown by the caller's callbacks (or by memory running out): held here, since it must
  // not unwind through libcurl's C frames, and thrown again once the transfer stopped.
  std::exception_ptr excepcion;
};

// libcurl's callbacks: an exception never leaves them; it stops the transfer instead.
template <class F>
size_t sin_excepcion(Salto* s, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    s->excepcion = std::current_exception();
    return 0;
  }
}

size_t recibir_cabecera(char* datos, size_t tam, size_t n, Salto* s) {
  const size_t total = tam * n;
  s->movido = std::chrono::steady_clock::now();
  std::string_view linea(datos, total);
  if (linea.rfind("HTTP/", 0) == 0) {  // a new reply (after a 1xx, for instance)
    s->resp.cabeceras.clear();
    s->ubicacion.reset();
    return total;
  }
  std::string_view limpia = recortar_ows(linea);
  if (limpia.empty()) {  // end of this head
    long estado = 0;
    curl_easy_getinfo(s->h, CURLINFO_RESPONSE_CODE, &estado);
    if (estado >= 100 && estado < 200) return total;
    s->resp.estado = estado;
    if (es_redireccion(estado) && s->ubicacion && s->p->seguir_redirecciones &&
        (s->p->redireccion_cambia_metodo || !http_redireccion_cambia_metodo(estado, s->metodo))) {
      s->redireccion = true;
      return total;
    }
    s->cabeza = true;
    if (s->p->al_cabeza && !s->p->al_cabeza(s->resp)) {
      s->abandonado = true;
      return 0;
    }
    return total;
  }
  auto dos_puntos = limpia.find(':');
  if (dos_puntos == std::string_view::npos) return total;
  std::string nombre(limpia.substr(0, dos_puntos));
  std::string valor(recortar_ows(limpia.substr(dos_puntos + 1)));
  if (ascii_igual_sin_mayusculas(nombre, "location") && !s->ubicacion) s->ubicacion = valor;
  s->resp.cabeceras.emplace_back(std::move(nombre), std::move(valor));
  return total;
}

size_t recibir_cuerpo(char* datos, size_t tam, size_t n, Salto* s) {
  const size_t total = tam * n;
  s->movido = std::chrono::steady_clock::now();
  if (!s->cabeza) return 0;  // a redirect's body is not wanted
  if (s->p->al_cuerpo) {
    if (!s->p->al_cuerpo(std::string_view(datos, total))) {
      s->abandonado = true;
      return 0;
    }
    return total;
  }
  if (s->resp.estado < 400 && s->p->leer_hasta) {
    const std::size_t cabe = *s->p->leer_hasta - s->resp.cuerpo.size();
    if (total >= cabe) {  // at the limit, the rest of the body is not read
      s->resp.cuerpo.append(datos, cabe);
      s->lleno = true;
      return 0;
    }
    s->resp.cuerpo.append(datos, total);
    return total;
  }
  std::optional<std::size_t> limite = s->resp.estado >= 400 ? std::optional(s->p->limite_error) : s->p->limite_cuerpo;
  if (limite && s->resp.cuerpo.size() + total > *limite) {
    s->excedido = true;
    s->resp.cuerpo.clear();
    return 0;
  }
  s->resp.cuerpo.append(datos, total);
  return total;
}

size_t al_recibir_cabecera(char* datos, size_t tam, size_t n, void* usuario) {
  auto* s = static_cast<Salto*>(usuario);
  return sin_excepcion(s, [&] { return recibir_cabecera(datos, tam, n, s); });
}

size_t al_recibir_cuerpo(char* datos, size_t tam, size_t n, void* usuario) {
  auto* s = static_cast<Salto*>(usuario);
  return sin_excepcion(s, [&] { return recibir_cuerpo(datos, tam, n, s); });
}

struct ListaCurl {
  curl_slist* l = nullptr;
  ~ListaCurl() { curl_slist_free_all(l); }
  bool agregar(const std::string& nombre, const std::string& valor) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    return agregar_linea(valor.empty() ? nombre + ";" : nombre + ": " + valor);
  }
  bool agregar_linea(const std::string& linea) {
    curl_slist* nueva = curl_slist_append(l, linea.c_str());
    if (!nueva) return false;
    l = nueva;
    return true;
  }
};

// Called about once a second, and whenever bytes move. Any answer but 0 stops the transfer.
int al_progresar(void* usuario, curl_off_t, curl_off_t bajados, curl_off_t, curl_off_t subidos) noexcept {
  auto* s = static_cast<Salto*>(usuario);
  const auto ahora = std::chrono::steady_clock::now();
  if (bajados != s->bajados || subidos != s->subidos) {
    s->bajados = bajados;
    s->subidos = subidos;
    s->movido = ahora;
  }
  // Measured from the last byte, not as a rate: a slow sender that never falls silent for
  // the whole period is waited for (the total limit still holds).
  if (s->p->tiempo_inactivo.count() > 0 && ahora - s->movido >= s->p->tiempo_inactivo) {
    s->callado = true;
    return 1;
  }
  if (!s->p->seguir) return 0;
  try {
    if (s->p->seguir()) return 0;
    s->abandonado = true;
  } catch (...) {
    s->excepcion = std::current_exception();
  }
  return 1;
}

// libcurl calls this once the connection is ready, right before it sends the request.
int al_enviar(void* usuario, char*, char*, int, int) {
  auto* s = static_cast<Salto*>(usuario);
  s->enviando = true;
  s->movido = std::chrono::steady_clock::now();  // silence counts from here; connecting has its own limit
  return CURL_PREREQFUNC_OK;
}

// A failure that no new attempt would change. `nunca_salio`: refused before anything was sent
// (only the first hop: a redirect means a server already had the request).
FalloHttp rechazo(std::string texto, bool nunca_salio = true) {
  return FalloHttp{std::move(texto), false, false, nunca_salio};
}

// "scheme://host:port" of an address, for a text a person reads.
std::string origen_texto(const DireccionHttp& d) { return d.esquema + "://" + destino_texto(d); }

// A redirect's target refused: the request already reached the server of the hop before.
// `destino`: where it pointed (origen_texto), kept only when it is plain text.
FalloHttp destino_rechazado(std::string texto, std::string destino) {
  FalloHttp f = rechazo(std::move(texto), false);
  f.destino_rechazado = true;
  const bool limpio = std::none_of(destino.begin(), destino.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
  if (limpio) f.destino = std::move(destino);
  return f;
}

// GET and HEAD change nothing on the server: a kept-alive connection may carry them.
bool metodo_seguro(std::string_view metodo) { return metodo == "GET" || metodo == "HEAD"; }

bool mismo_origen(const DireccionHttp& a, const DireccionHttp& b) {
  return a.esquema == b.esquema && a.host == b.host && a.puerto == b.puerto;
}

}  // namespace

std::optional<std::string> RespuestaHttp::cabecera(std::string_view nombre) const {
  for (const auto& [n, v] : cabeceras)
    if (ascii_igual_sin_mayusculas(n, nombre)) return v;
  return std::nullopt;
}

bool RespuestaHttp::codificada() const {
  auto c = cabecera("Content-Encoding");
  return c && !c->empty() && !ascii_igual_sin_mayusculas(*c, "identity");
}

bool http_redireccion_cambia_metodo(long estado, std::string_view metodo) {
  if (metodo == "HEAD") return false;
  return estado == 303 || ((estado == 301 || estado == 302) && metodo == "POST");
}

Resultado<SaltoDecidido> http_redireccion_decidir(const DireccionHttp& desde, const DireccionHttp& hacia,
                                                  long estado, std::string_view metodo, bool con_cuerpo) {
  if (hacia.esquema != "http" && hacia.esquema != "https")
    return Fallo{"redirección a una dirección no válida (sólo http y https)"};
  if (desde.esquema == "https" && hacia.esquema == "http") return Fallo{"redirección rechazada: de https a http"};
  if (http_redireccion_cambia_metodo(estado, metodo)) return SaltoDecidido{"GET", false};
  // The body may hold a token.
  if (con_cuerpo && !mismo_origen(desde, hacia))
    return Fallo{"redirección rechazada: el cuerpo no se reenvía a otro servidor"};
  return SaltoDecidido{std::string(metodo), con_cuerpo};
}

bool http_cabecera_valida(std::string_view nombre, std::string_view valor) {
  if (nombre.empty()) return false;
  for (unsigned char c : nombre) {
    bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!token) return false;
  }
  for (unsigned char c : valor)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

Resultado<std::string> cuerpo_leer_limitado(RespuestaHttp&& respuesta) {
  if (!respuesta.cuerpo_leido) return respuesta.cuerpo_leido.fallo();
  return std::move(respuesta.cuerpo);
}

std::optional<DireccionHttp> http_direccion(std::string_view url) {
  curl_preparar();
  UrlCurl u;
  if (!u.poner(url)) return std::nullopt;
  return direccion_de(u);
}

ResultadoHttp http_enviar(const PeticionHttp& p, std::source_location donde) {
  espera_vigilar("HTTP", donde);
  curl_preparar();
  const bool con_limite = p.tiempo_total.count() > 0;
  const auto limite = std::chrono::steady_clock::now() + p.tiempo_total;

  UrlCurl u;
  if (!u.poner(p.url)) return rechazo("dirección no válida");
  std::optional<DireccionHttp> dir = direccion_de(u);
  if (!dir) return rechazo("dirección no válida (sólo http y https)");
  dir->url = p.url;  // the first hop's rules see the address as the caller spelled it

  for (const auto& [n, v] : p.cabeceras)
    if (!http_cabecera_valida(n, v)) return rechazo("cabecera no válida");

  std::unique_ptr<CURL, void (*)(CURL*)> h(curl_easy_init(), curl_easy_cleanup);
  if (!h) return rechazo("no se pudo preparar la petición");

  std::string metodo = p.metodo;
  std::optional<std::string> cuerpo = p.cuerpo;
  for (int saltos = 0;; ++saltos) {
    if (p.direccion_permitida)
      if (auto permitida = p.direccion_permitida(*dir); !permitida)
        return saltos == 0 ? rechazo(permitida.error()) : destino_rechazado(permitida.error(), origen_texto(*dir));

    ListaCurl lista;
    for (const auto& [n, v] : p.cabeceras) {
      // A body dropped by a redirect takes its type with it.
      if (!cuerpo && ascii_igual_sin_mayusculas(n, "content-type")) continue;
      if (!lista.agregar(n, v)) return rechazo("no se pudo preparar la petición", saltos == 0);
    }
    if (p.cabeceras_salto)
      for (const auto& [n, v] : p.cabeceras_salto(*dir)) {
        if (!http_cabecera_valida(n, v)) return rechazo("cabecera no válida", saltos == 0);
        if (!lista.agregar(n, v)) return rechazo("no se pudo preparar la petición", saltos == 0);
      }
    // No "Expect: 100-continue" round trip before larger bodies ("Name:" removes a header).
    if (!lista.agregar_linea("Expect:")) return rechazo("no se pudo preparar la petición", saltos == 0);
    ListaCurl desvios;
    for (const auto& d : p.conectar_a)
      if (!desvios.agregar_linea(d)) return rechazo("no se pudo preparar la petición", saltos == 0);

    auto resta = con_limite ? std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now())
                            : p.tiempo_conexion;
    if (resta.count() <= 0)
      return FalloHttp{"tiempo de espera agotado con " + destino_texto(*dir), true, false, saltos == 0};
    auto conexion = std::min(resta, p.tiempo_conexion);

    CURL* c = h.get();
    curl_easy_reset(c);
    char detalle[CURL_ERROR_SIZE] = {0};
    Salto s;
    s.p = &p;
    s.metodo = metodo;
    s.h = c;
    s.resp.url = dir->url;
    curl_easy_setopt(c, CURLOPT_URL, dir->url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // no proxy, and none taken from the environment
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalle);
    if (!p.agente.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, p.agente.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(1, conexion.count())));
    if (con_limite) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, resta.count())));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.l);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, al_recibir_cabecera);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, al_recibir_cuerpo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, al_enviar);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &s);
    if (p.seguir || p.tiempo_inactivo.count() > 0) {
      curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, al_progresar);
      curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s);
      curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    if (!metodo_seguro(metodo)) {
      // libcurl sends a request again on its own when a connection it reused (kept alive by
      // an earlier hop) dies before any reply, though the server may have acted on it. A
      // request that may change something takes a connection of its own and leaves none
      // behind, so whether to send it again stays the caller's decision.
      curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    }
    // Setting it also turns decoding on; a caller's own Accept-Encoding header is sent instead
    // of libcurl's, and what the server encodes anyway is still decoded.
    if (p.decodificar) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
    if (!p.ca_archivo.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, p.ca_archivo.c_str());
    if (desvios.l) curl_easy_setopt(c, CURLOPT_CONNECT_TO, desvios.l);
    if (p.pieza_maxima) curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(p.pieza_maxima));
    if (metodo == "HEAD") {
      curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (metodo == "POST") {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo ? cuerpo->size() : 0));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo ? cuerpo->data() : "");
    } else if (metodo != "GET") {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodo.c_str());
      if (cuerpo) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cuerpo->size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo->data());
      }
    }

    CURLcode r = curl_easy_perform(c);
    if (s.excepcion) std::rethrow_exception(s.excepcion);
    long error_os = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &error_os);
    if (s.callado) r = CURLE_OPERATION_TIMEDOUT;

    if (s.abandonado) return FalloHttp{"transferencia abandonada", false, true};
    if (s.cabeza) {
      if (s.excedido) {
        s.resp.cuerpo_excedido = true;
      } else if (r != CURLE_OK && !s.lleno) {
        s.resp.cuerpo_leido = Fallo{describir(r, error_os, detalle, *dir)};
        s.resp.cuerpo_corto = r == CURLE_PARTIAL_FILE;
      }
      return std::move(s.resp);
    }
    if (!s.redireccion) {
      if (r == CURLE_OK) return rechazo("respuesta HTTP no válida de " + destino_texto(*dir), false);
      return FalloHttp{describir(r, error_os, detalle, *dir), true, false, saltos == 0 && !s.enviando};
    }

    // A redirect: the next address, checked before anything is sent to it.
    if (saltos >= p.redirecciones_max) return rechazo("demasiadas redirecciones", false);
    if (!u.poner(*s.ubicacion, true)) return rechazo("redirección a una dirección no válida", false);
    std::optional<DireccionHttp> siguiente = direccion_de(u);
    if (!siguiente) {
      // Another scheme (file:, ftp:...) is a target refused like any other.
      const std::string esquema = ascii_minusculas(u.parte(CURLUPART_SCHEME).value_or(""));
      if (esquema != "http" && esquema != "https")
        return destino_rechazado("redirección a una dirección no válida (sólo http y https)", esquema + ":");
      return rechazo("redirección a una dirección no válida (sólo http y https)", false);
    }
    auto decision = http_redireccion_decidir(*dir, *siguiente, s.resp.estado, metodo, cuerpo.has_value());
    if (!decision) return destino_rechazado(decision.error(), origen_texto(*siguiente));
    metodo = std::move(decision->metodo);
    if (!decision->con_cuerpo) cuerpo.reset();
    dir = std::move(siguiente);
  }
}

}  // namespace rk::comun
