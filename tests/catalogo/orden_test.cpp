/*
 * Checks how tracks are ordered and grouped into categories. pista_comparar goes by category,
 * artist and title in turn, lowered as minusculas_unicode does and compared by bytes.
 * pistas_ordenar must match a stable sort with that comparison, whether it gets the tracks alone
 * or also keys from pista_clave and a thread count. The id takes no part in the order, so it shows
 * where equal tracks ended up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "catalogo/orden.h"

namespace rk::catalogo {
namespace {

Pista pista(std::string categoria, std::string artista, std::string titulo, std::string id = {}) {
  Pista p;
  p.id = std::move(id);
  p.categoria = std::move(categoria);
  p.artista = std::move(artista);
  p.titulo = std::move(titulo);
  return p;
}

std::vector<std::string> ids(const std::vector<Pista>& pistas) {
  std::vector<std::string> r;
  for (const auto& p : pistas) r.push_back(p.id);
  return r;
}

// Lowering can change the byte length and depends on the neighbours: "İ" grows from 2 to 3 bytes,
// "ẞ" shrinks from 3 to 2, and a capital sigma takes its final form when a letter comes before it
// and none follows.
TEST(Orden, MinusculasUnicodeCompletas) {
  const struct {
    std::string entrada, salida;
  } casos[] = {
      {"ABBA", "abba"},
      {"\xC3\x89XITOS", "\xC3\xA9xitos"},                                            // ÉXITOS
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},      // ΟΔΟΣ -> οδος with final sigma
      {"\xCE\xA3", "\xCF\x83"},                                                      // Σ alone -> σ
      {"\xCE\xA3\xCE\x91\xCE\xA3 \xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1\xCF\x82 \xCF\x83\xCE\xB1"},  // ΣΑΣ ΣΑ
      {"\xCE\x91\xCE\xA3'", "\xCE\xB1\xCF\x82'"},                                  // case-ignorable after
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                                       // İ -> i + combining dot
      {"I", "i"},                                                                    // no Turkish rules
      {"\xE1\xBA\x9E", "\xC3\x9F"},                                                  // ẞ -> ß
      {"E\xCC\x81", "e\xCC\x81"},                                                    // decomposed stays decomposed
      {"\xE2\x85\xA0", "\xE2\x85\xB0"},                                              // Ⅰ -> ⅰ
      {"123 \xE2\x99\xAA", "123 \xE2\x99\xAA"},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(minusculas_unicode(c.entrada), c.salida) << c.entrada;
}

// The comparison must be a strict "comes before", as std::stable_sort requires, so equal tracks
// give false in both directions. Case is removed before bytes are compared: "jazz" comes before
// "Pop" although 'P' is the smaller byte.
TEST(Orden, CategoriaArtistaTituloPorBytesSinMayusculas) {
  const struct {
    Pista a, b;
    bool antes;
  } casos[] = {
      {pista("jazz", "z", "z"), pista("Pop", "a", "a"), true},
      {pista("Pop", "z", "z"), pista("rock", "a", "a"), true},
      {pista("Zona", "a", "a"), pista("\xC3\x89xitos", "a", "a"), true},   // accents after every ASCII letter
      {pista("rock", "a", "a"), pista("\xC3\xB3pera", "a", "a"), true},
      {pista("Rock", "ABBA", "b"), pista("rock", "abba", "a"), false},     // equal keys up to the title
      {pista("Rock", "abba", "a"), pista("Rock", "ABBA", "b"), true},
      {pista("R", "a", "x"), pista("Rock", "a", "a"), true},               // prefix first
      {pista("x", "y", "z"), pista("X", "Y", "Z"), false},                 // equal: not before
      {pista("X", "Y", "Z"), pista("x", "y", "z"), false},
      {pista("\xCE\xA3", "", ""), pista("\xCF\x83", "", ""), false},      // Σ equals σ
  };
  for (const auto& c : casos) {
    EXPECT_EQ(pista_comparar(c.a, c.b), c.antes) << c.a.categoria << "/" << c.a.artista << "/" << c.a.titulo << " vs "
                                                 << c.b.categoria << "/" << c.b.artista << "/" << c.b.titulo;
  }
}

TEST(Orden, OrdenarEsEstableYCoincideConLaComparacion) {
  std::vector<Pista> pistas = {
      pista("rock", "B", "t", "1"), pista("Pop", "a", "t", "2"),  pista("jazz", "a", "t", "3"),
      pista("Rock", "b", "T", "4"), pista("rock", "b", "t", "5"), pista("ROCK", "B", "T", "6"),
      pista("\xC3\x89xitos", "a", "a", "7"), pista("Zona", "a", "a", "8"),
  };
  auto ordenadas = pistas;
  pistas_ordenar(ordenadas);
  // Tracks 1, 4, 5 and 6 all lower to rock, b, t, so they keep their input order. Track 7 goes
  // behind 8 because the first byte of "éxitos", 0xC3, is above 'z'.
  EXPECT_EQ(ids(ordenadas), (std::vector<std::string>{"3", "2", "1", "4", "5", "6", "8", "7"}));

  // A larger shuffled list: same result as a stable sort with the comparison itself.
  std::mt19937 azar(7);
  // The nine words lower to five different texts, so 500 tracks share at most 125 keys and ties
  // are certain.
  const char* palabras[] = {"a", "A", "\xC3\xA1", "\xC3\x81", "b", "\xCE\xA3", "\xCF\x83", "\xC4\xB0", "i\xCC\x87"};
  std::vector<Pista> muchas;
  for (int i = 0; i < 500; ++i) {
    muchas.push_back(pista(palabras[azar() % 9], palabras[azar() % 9], palabras[azar() % 9], std::to_string(i)));
  }
  auto esperado = muchas;
  std::stable_sort(esperado.begin(), esperado.end(), pista_comparar);
  pistas_ordenar(muchas);
  EXPECT_EQ(ids(muchas), ids(esperado));
}

TEST(Orden, ClavesYHilosDanElOrdenDeLaComparacion) {
  // Bytes 0 and 1 inside a field and fields that are prefixes of others: the one-string
  // keys must still order as field by field; enough tracks that the parts are sorted on
  // several threads and merged, with many equal keys to show the order stays stable.
  std::mt19937 azar(11);
  // The explicit lengths keep the zero bytes, where a plain literal would end. "a" must sort
  // before "a\0" whatever the next field holds. The 13 words lower to 12 texts, so 40000 tracks
  // share at most 1728 keys.
  const std::string palabras[] = {"", "a", "A", "ab", std::string("a\0", 2), std::string("a\1", 2), std::string("\0", 1),
                                  "\1", "\x02", "\xC3\x81", "\xC3\xA1" "b", "\xCE\xA3", "b"};
  const std::size_t n = std::size(palabras);
  std::vector<Pista> muchas;
  for (int i = 0; i < 40000; ++i)
    muchas.push_back(pista(palabras[azar() % n], palabras[azar() % n], palabras[azar() % n], std::to_string(i)));
  auto esperado = muchas;
  std::stable_sort(esperado.begin(), esperado.end(), pista_comparar);
  // claves[i] is the key of muchas[i], so each round below has to start from a copy of muchas in
  // its original order.
  std::vector<std::string> claves;
  for (const auto& p : muchas) claves.push_back(pista_clave(p));
  for (std::size_t hilos : {1u, 3u, 8u}) {
    auto ordenadas = muchas;
    pistas_ordenar(ordenadas, claves, hilos);
    EXPECT_EQ(ids(ordenadas), ids(esperado)) << hilos << " hilos";
  }
}

// Names are matched by exact bytes here, unlike in the sort, so "Rock" and "rock" are two
// categories. They come out in order of first appearance, and tracks of one category need not be
// adjacent.
TEST(Orden, CategoriasPorBytesExactosConPrimeraPortada) {
  std::vector<Pista> pistas = {pista("Rock", "a", "1"), pista("Rock", "a", "2"), pista("rock", "a", "3"),
                               pista("Rock", "a", "4"), pista("Pop", "a", "5"),  pista("Rock", "a", "6")};
  pistas[3].portada = "/c/tercera.jpg";
  pistas[5].portada = "/c/otra.jpg";
  const auto categorias = categorias_construir(pistas);
  ASSERT_EQ(categorias.size(), 3u);
  // Rock has the tracks at indexes 0, 1, 3 and 5. The first of them with a cover is index 3, so
  // the cover of index 5 is not used.
  EXPECT_EQ(categorias[0], (Categoria{"Rock", "/c/tercera.jpg", 4}));
  EXPECT_EQ(categorias[1], (Categoria{"rock", std::nullopt, 1}));
  EXPECT_EQ(categorias[2], (Categoria{"Pop", std::nullopt, 1}));
  std::uint64_t suma = 0;
  for (const auto& c : categorias) suma += c.total;
  EXPECT_EQ(suma, pistas.size());
  EXPECT_TRUE(categorias_construir({}).empty());
}

}  // namespace
}  // namespace rk::catalogo
