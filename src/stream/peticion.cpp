/*
 * Gathers pieces into linea_ until a line feed completes a line, then acts on it at once: the
 * first line gives method and target, the later ones are headers until a blank one. Once the state
 * has left leyendo, no further bytes are looked at.
 */
#include "stream/peticion.h"

#include <cstring>

#include "comun/ascii.h"
#include "comun/utf8.h"

namespace rk::stream {

LectorPeticion::Estado LectorPeticion::recibir(std::string_view bytes) {
  while (estado_ == Estado::leyendo && !bytes.empty()) {
    const char* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    // The line feed is taken along, so it counts towards the cap: with 8190 bytes held and a cap
    // of 8192, two more fit.
    std::size_t tomar = lf ? static_cast<std::size_t>(lf - bytes.data()) + 1 : bytes.size();
    // A line is never held past the cap, whatever the client keeps sending.
    if (linea_.size() + tomar > limites_.max_linea) {
      estado_ = Estado::descartar;
      break;
    }
    linea_.append(bytes.data(), tomar);
    bytes.remove_prefix(tomar);
    if (lf) {
      linea_tratar(linea_);
      linea_.clear();
    }
  }
  return estado_;
}

LectorPeticion::Estado LectorPeticion::fin_del_flujo() {
  if (estado_ != Estado::leyendo) return estado_;
  if (!en_cabeceras_ && linea_.empty()) {
    estado_ = Estado::descartar;  // closed before the request line
    return estado_;
  }
  if (!linea_.empty()) linea_tratar(linea_);
  linea_.clear();
  // That last line may already have ended the head or had it discarded; neither result is
  // overwritten.
  if (estado_ == Estado::leyendo) estado_ = Estado::lista;
  return estado_;
}

void LectorPeticion::linea_tratar(std::string_view linea) {
  if (!comun::utf8_valido(linea)) {
    estado_ = Estado::descartar;
    return;
  }
  if (!en_cabeceras_) {
    auto partes = comun::texto_palabras(linea);
    if (partes.size() > 0) peticion_.metodo = comun::ascii_mayusculas(partes[0]);
    if (partes.size() > 1) peticion_.destino = std::string(partes[1]);
    en_cabeceras_ = true;
    return;
  }
  std::string_view recortada = comun::recortar_final_unicode(linea);
  if (recortada.empty()) {
    estado_ = Estado::lista;
    return;
  }
  // With a cap of 100, the hundredth header finds 99 here and passes; the next finds 100 and
  // fails.
  if (cabeceras_++ >= limites_.max_cabeceras) {
    estado_ = Estado::descartar;
    return;
  }
  std::string minusculas = comun::ascii_minusculas(recortada);
  if (minusculas.starts_with("range:")) {
    peticion_.rango = std::string(comun::recortar_unicode(std::string_view(minusculas).substr(6)));
  }
}

}  // namespace rk::stream
