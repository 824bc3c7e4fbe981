/*
 * Feeds raw request heads to a LectorPeticion and checks the state it settles in and, when the
 * head is complete, the method, target and Range text it holds. Every case in the table is
 * replayed through alimentar with several ways of cutting the bytes, on a new reader each time. A
 * result that depended on where a read ended would therefore fail under some cut.
 */
#include "stream/peticion.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace rk::stream {
namespace {

using Estado = LectorPeticion::Estado;

struct CasoCabeza {
  const char* nombre;
  std::string bytes;
  bool cierra;  // the peer closes its side after the bytes
  // Only Estado::lista cases have their method, target and range compared, so the others leave the
  // fields below at their defaults.
  Estado estado;
  std::string metodo = "", destino = "";
  // nullopt expects that no Range header was seen.
  std::optional<std::string> rango = std::nullopt;
};

// Feeds the bytes in pieces of the given sizes (the last size repeats).
Estado alimentar(LectorPeticion& l, const std::string& bytes, bool cierra,
                 const std::vector<std::size_t>& trozos) {
  // Needs a non-empty trozos, since size() - 1 would wrap, and sizes above zero, since a zero
  // would never advance i. With {3, 5} and 10 bytes the pieces are 3, 5 and 2.
  std::size_t i = 0, k = 0;
  // Stops feeding once the reader has decided, so bytes after that point may never be handed over.
  while (i < bytes.size() && l.estado() == Estado::leyendo) {
    std::size_t n = std::min(trozos[std::min(k++, trozos.size() - 1)], bytes.size() - i);
    l.recibir(std::string_view(bytes).substr(i, n));
    i += n;
  }
  if (cierra) l.fin_del_flujo();
  return l.estado();
}

// However the bytes are cut into reads, the head reads the same.
TEST(LectorPeticion, IgualEnCualquierCorte) {
  // 5 + 8176 + 11 = 8192 bytes, so the limit being tested counts the CRLF; one more byte in front
  // must be discarded.
  const std::string linea_maxima = "GET /" + std::string(8192 - 16, 'x') + " HTTP/1.1\r\n";
  std::string cien, ciento_uno;
  for (int i = 0; i < 100; ++i) cien += "X-" + std::to_string(i) + ": v\r\n";
  ciento_uno = cien + "X-100: v\r\n";
  const CasoCabeza casos[] = {
      {"completa", "get /t/a HTTP/1.1\r\nHost: x\r\nRange: bytes=1-2\r\n\r\n", false, Estado::lista,
       "GET", "/t/a", "bytes=1-2"},
      {"solo LF", "HEAD /t/a\nRANGE:  BYTES=0-\n\n", false, Estado::lista, "HEAD", "/t/a", "bytes=0-"},
      {"la ultima range cuenta", "GET /a\r\nrange: 1-2\r\nRange: 3-4 \t\r\n\r\n", false, Estado::lista,
       "GET", "/a", "3-4"},
      {"a medias", "GET /a HTTP/1.1\r\nRange: by", false, Estado::leyendo},
      {"el cierre termina las cabeceras", "GET /a\r\nRange: bytes=0-2", true, Estado::lista, "GET", "/a",
       "bytes=0-2"},
      {"el cierre termina la linea de peticion", "GET /a", true, Estado::lista, "GET", "/a"},
      {"nada antes del cierre", "", true, Estado::descartar},
      {"lo que sigue a la cabeza no cuenta", "GET /a\r\n\r\nRange: 1-2\r\n\xff", false, Estado::lista,
       "GET", "/a"},
      {"blancos unicode entre palabras", "GET\xC2\xA0/a\xE2\x80\x83HTTP/1.1\r\n\r\n", false, Estado::lista,
       "GET", "/a"},
      {"utf8 invalido en la linea", "GET /a\xFF HTTP/1.1\r\n\r\n", false, Estado::descartar},
      {"utf8 invalido en una cabecera", "GET /a\r\nX: \xC3\r\n\r\n", false, Estado::descartar},
      {"linea de 8 KiB", linea_maxima + "\r\n", false, Estado::lista, "GET",
       linea_maxima.substr(4, linea_maxima.size() - 15)},
      {"linea de 8 KiB y uno", "G" + linea_maxima + "\r\n", false, Estado::descartar},
      {"linea larga sin fin", std::string(9000, 'a'), false, Estado::descartar},
      {"cien cabeceras", "GET /a\r\n" + cien + "\r\n", false, Estado::lista, "GET", "/a"},
      {"ciento una", "GET /a\r\n" + ciento_uno + "\r\n", false, Estado::descartar},
  };
  std::mt19937 azar(7);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // One whole read, then single bytes, which part CR from LF and split UTF-8 sequences, then
    // pairs, then 8192, which ends exactly at the longest accepted line.
    std::vector<std::vector<std::size_t>> cortes = {{1 << 20}, {1}, {2}, {8192}};
    for (int i = 0; i < 5; ++i) {
      std::vector<std::size_t> t;
      // Sizes run from 1 to 40, and the fixed seed gives the same cuts on every run.
      for (int j = 0; j < 64; ++j) t.push_back(1 + azar() % 40);
      cortes.push_back(t);
    }
    for (const auto& t : cortes) {
      LectorPeticion l;
      ASSERT_EQ(alimentar(l, c.bytes, c.cierra, t), c.estado) << "primer trozo " << t[0];
      if (c.estado != Estado::lista) continue;
      EXPECT_EQ(l.peticion().metodo, c.metodo);
      EXPECT_EQ(l.peticion().destino, c.destino);
      EXPECT_EQ(l.peticion().rango, c.rango);
    }
  }
}

}  // namespace
}  // namespace rk::stream
