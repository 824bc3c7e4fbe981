#include "equipo/identidad.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "comun/hashes.h"
#include "comun/proceso.h"

namespace rk::equipo {
namespace {

// Decodes one UTF-8 sequence at i. Returns its length and sets cp, or returns the length of
// the maximal invalid prefix (at least 1) and sets cp to -1.
std::size_t utf8_siguiente(std::string_view s, std::size_t i, std::int32_t& cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t largo;
  std::int32_t valor;
  unsigned char bajo = 0x80, alto = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    largo = 2;
    valor = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    largo = 3;
    valor = c & 0x0F;
    if (c == 0xE0) bajo = 0xA0;
    if (c == 0xED) alto = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    largo = 4;
    valor = c & 0x07;
    if (c == 0xF0) bajo = 0x90;
    if (c == 0xF4) alto = 0x8F;
  } else {
    cp = -1;
    return 1;
  }
  for (std::size_t k = 1; k < largo; ++k) {
    if (i + k >= s.size()) {
      cp = -1;
      return k;
    }
    unsigned char d = b(i + k);
    unsigned char lo = k == 1 ? bajo : 0x80, hi = k == 1 ? alto : 0xBF;
    if (d < lo || d > hi) {
      cp = -1;
      return k;
    }
    valor = (valor << 6) | (d & 0x3F);
  }
  cp = valor;
  return largo;
}

bool espacio_unicode(std::int32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::string leer_archivo(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return {};
  std::ostringstream o;
  o << f.rdbuf();
  return f.bad() ? std::string() : o.str();
}

}  // namespace

bool utf8_valido(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::int32_t cp;
    i += utf8_siguiente(bytes, i, cp);
    if (cp < 0) return false;
  }
  return true;
}

std::string utf8_tolerante(std::string_view bytes) {
  std::string r;
  r.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::int32_t cp;
    std::size_t n = utf8_siguiente(bytes, i, cp);
    if (cp < 0)
      r += "\xEF\xBF\xBD";
    else
      r.append(bytes.substr(i, n));
    i += n;
  }
  return r;
}

std::string recortar_unicode(std::string_view texto) {
  std::size_t inicio = 0, fin = texto.size();
  // From the front: skip white space characters.
  while (inicio < fin) {
    std::int32_t cp;
    std::size_t n = utf8_siguiente(texto, inicio, cp);
    if (cp < 0 || !espacio_unicode(cp)) break;
    inicio += n;
  }
  // From the back: find the last character that is not white space.
  std::size_t ultimo_fin = inicio;
  for (std::size_t i = inicio; i < fin;) {
    std::int32_t cp;
    std::size_t n = utf8_siguiente(texto, i, cp);
    if (cp < 0 || !espacio_unicode(cp)) ultimo_fin = i + n;
    i += n;
  }
  return std::string(texto.substr(inicio, ultimo_fin - inicio));
}

std::optional<std::string> nombre_equipo_sistema() {
  auto fin = comun::proceso_ejecutar("hostname", {});
  if (!fin || fin->codigo != 0) return std::nullopt;
  std::string nombre = recortar_unicode(utf8_tolerante(fin->salida));
  if (nombre.empty()) return std::nullopt;
  return nombre;
}

std::string id_desde_maquina(std::string_view machine_id) {
  std::string entrada(kPrefijoIdEquipo);
  entrada.append(machine_id);
  return comun::sha256_hex(entrada);
}

std::string id_aleatorio64() {
  return comun::id_aleatorio_hex(64);
}

void disco_completar(Disco& d, const OrigenesIdentidad& origenes) {
  if (d.id.empty()) {
    std::string crudo = leer_archivo(origenes.machine_id);
    std::string maquina = utf8_valido(crudo) ? recortar_unicode(crudo) : std::string();
    if (!maquina.empty()) {
      d.id = id_desde_maquina(maquina);
      d.tipo_id = "hardware";
    } else {
      d.id = id_aleatorio64();
      d.tipo_id = "instalacion";
    }
  }
  if (d.instalacion.empty()) d.instalacion = id_aleatorio64();
  if (d.nombre.empty()) {
    std::optional<std::string> nombre = origenes.nombre_equipo ? origenes.nombre_equipo() : nombre_equipo_sistema();
    d.nombre = nombre && !nombre->empty() ? *nombre : "RukCantarel";
  }
  d.so = "linux";
}

}  // namespace rk::equipo
