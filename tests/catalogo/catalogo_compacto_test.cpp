/*
 * Checks the column form of the catalogue, in which repeated texts are kept once in "cadenas" and
 * the tracks refer to them by index. One test fixes the exact text and another expands the columns
 * and compares them with the plain JSON. The last two read the columns back into a catalogue and
 * make sure that inconsistent columns are refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalogo/catalogo_compacto.h"
#include "catalogo/pista_json.h"

namespace rk::catalogo {
namespace {

using nlohmann::ordered_json;

// Rebuilds the plain form from the columns, the way the page does.
ordered_json plano_de_compacto(const std::string& texto) {
  // Parsing to ordered_json keeps the members in their written order.
  auto c = ordered_json::parse(texto);
  const auto& t = c["cadenas"];
  // Joins a folder, held as an index into "cadenas", with the file name held in its own column. A
  // negative index means that the track has no such path, which the plain form writes as null.
  auto ruta = [&](const char* carpeta, const char* nombre, std::size_t i) -> ordered_json {
    std::int64_t k = c[carpeta][i];
    if (k < 0) return nullptr;
    return t[k].get<std::string>() + c[nombre][i].get<std::string>();
  };
  ordered_json pistas = ordered_json::array();
  for (std::size_t i = 0; i < c["total"].get<std::size_t>(); ++i) {
    // The keys go in the same order as in the plain form, because ordered_json takes member order
    // into account when comparing.
    ordered_json p;
    std::string r = ruta("rutaCarpeta", "rutaNombre", i);
    // A number in the id column means the id is "l:" plus the route and is rebuilt from it; any
    // other id is stored as text.
    p["id"] = c["id"][i].is_number() ? ordered_json("l:" + r) : c["id"][i];
    p["titulo"] = c["titulo"][i];
    p["artista"] = t[c["artista"][i].get<std::size_t>()];
    p["album"] = t[c["album"][i].get<std::size_t>()];
    p["genero"] = t[c["genero"][i].get<std::size_t>()];
    p["duracion"] = c["duracion"][i];
    p["tipo"] = t[c["tipo"][i].get<std::size_t>()];
    p["origen"] = t[c["origen"][i].get<std::size_t>()];
    p["ruta"] = r;
    p["portada"] = ruta("portadaCarpeta", "portadaNombre", i);
    p["cdg"] = ruta("cdgCarpeta", "cdgNombre", i);
    p["tamano"] = c["tamano"][i];
    p["karaoke"] = c["karaoke"][i] == 1;
    p["categoria"] = t[c["categoria"][i].get<std::size_t>()];
    pistas.push_back(std::move(p));
  }
  return {{"pistas", pistas}, {"categorias", c["categorias"]}};
}

// The id is derived from the route, so the compact form writes it as 0 unless a test replaces it.
Pista pista(std::string ruta, std::string artista, std::string categoria) {
  Pista p;
  p.id = "l:" + ruta;
  p.titulo = "t";
  p.artista = std::move(artista);
  p.tipo = "audio";
  p.origen = "local";
  p.ruta = std::move(ruta);
  p.categoria = std::move(categoria);
  return p;
}

TEST(CatalogoCompacto, FormaExacta) {
  Catalogo c;
  Pista a = pista("/m/Rock/a.mp3", "Ana", "Rock");
  a.titulo = "Canci\xC3\xB3n \"uno\"";
  a.genero = "Rock";
  a.duracion = 183.5;
  a.tamano = 1234;
  Pista b = pista("sin-barra.mp4", "Ana", "Rock");
  // Not "l:" plus the route, so this id must appear in full.
  b.id = "x:otro";
  b.titulo = "b";
  b.album = "\xC3\x81";
  b.tipo = "video";
  b.portada = "/c/caratulas/f.jpg";
  b.cdg = "/m/Rock/b.cdg";
  b.karaoke = true;
  // Strings are numbered at first use, track by track. Track a adds "Ana" 0, the empty text 1,
  // "Rock" 2, "audio" 3, "local" 4 and "/m/Rock/" 5; b adds its album 6, "video" 7 and the cover
  // folder 8. The route of b has no slash, so its folder is the empty text, 1, and its cdg reuses
  // folder 5.
  c.pistas = {a, b};
  c.categorias = {{"Rock", "/c/caratulas/f.jpg", 2}};
  // The page's decoder is tested against this same text (web/src/puente/catalogoCompacto.test.ts).
  EXPECT_EQ(catalogo_a_json_compacto(c),
            "{\"cadenas\":[\"Ana\",\"\",\"Rock\",\"audio\",\"local\",\"/m/Rock/\",\"\xC3\x81\",\"video\",\"/c/caratulas/\"],"
            "\"total\":2,\"id\":[0,\"x:otro\"],\"titulo\":[\"Canci\xC3\xB3n \\\"uno\\\"\",\"b\"],\"artista\":[0,0],"
            "\"album\":[1,6],\"genero\":[2,1],\"duracion\":[183.5,0.0],\"tipo\":[3,7],\"origen\":[4,4],"
            "\"rutaCarpeta\":[5,1],\"rutaNombre\":[\"a.mp3\",\"sin-barra.mp4\"],\"portadaCarpeta\":[-1,8],"
            "\"portadaNombre\":[\"\",\"f.jpg\"],\"cdgCarpeta\":[-1,5],\"cdgNombre\":[\"\",\"b.cdg\"],"
            "\"tamano\":[1234,0],\"karaoke\":[0,1],\"categoria\":[2,2],"
            "\"categorias\":[{\"nombre\":\"Rock\",\"portada\":\"/c/caratulas/f.jpg\",\"total\":2}]}");
  // With no tracks every column is still present, as an empty array.
  EXPECT_EQ(catalogo_a_json_compacto({}),
            R"({"cadenas":[],"total":0,"id":[],"titulo":[],"artista":[],"album":[],"genero":[],"duracion":[],)"
            R"("tipo":[],"origen":[],"rutaCarpeta":[],"rutaNombre":[],"portadaCarpeta":[],"portadaNombre":[],)"
            R"("cdgCarpeta":[],"cdgNombre":[],"tamano":[],"karaoke":[],"categoria":[],"categorias":[]})");
}

// Whatever the tracks hold, the columns give back the plain form value for value.
TEST(CatalogoCompacto, DevuelveLoMismoQueLaFormaPlana) {
  Catalogo c;
  // Routes that strain the split after the last slash: no slash, nothing after it, only a slash,
  // no text at all, and doubled slashes.
  const char* rutas[] = {"/m/Pop/Ana/1.mp3", "/m/Pop/Ana/2.mp3", "/", "a.mp3", "", "/m/x/", "/m/Pop/Ana/\xEF\xBF\xBD.flac",
                         "//doble//barra.ogg", "l:/m/rara.mp3"};
  const char* artistas[] = {"Ana", "", "Ana ", "ana", "\xC3\x91u"};
  int i = 0;
  for (const char* r : rutas) {
    for (const char* a : artistas) {
      Pista p = pista(r, a, a[0] ? a : "Sin artista");
      p.duracion = i % 3 == 0 ? 0.1 * i : i;
      // The largest 64-bit value would lose digits if it passed through a double.
      p.tamano = i % 2 ? 18446744073709551615ull : static_cast<std::uint64_t>(i);
      p.karaoke = i % 4 == 0;
      if (i % 5 == 0) p.portada = std::string("/c/caratulas/") + std::to_string(i) + ".jpg";
      // Runs after the line above and wins when both apply, as at i = 0 and 35.
      if (i % 7 == 0) p.portada = "sin carpeta.png";
      if (i % 3 == 0) p.cdg = std::string(r) + ".cdg";
      if (i % 6 == 0) p.id = "l:" + std::string(r) + "x";  // not derived from ruta
      // At i = 22 the route is empty, so "l:" is just the derived id; at 0, 11, 33 and 44 it is
      // not.
      if (i % 11 == 0) p.id = "l:";
      p.titulo = std::string("T\n") + r;
      c.pistas.push_back(p);
      ++i;
    }
  }
  c.categorias = {{"Ana", std::nullopt, 3}, {"\xC3\x91u", "/c/x.jpg", 1}};
  EXPECT_EQ(plano_de_compacto(catalogo_a_json_compacto(c)), ordered_json::parse(catalogo_a_json(c)));
}

// The stored form is the columns text: reading it back gives the very catalogue written.
TEST(CatalogoCompacto, LasColumnasDevuelvenElCatalogo) {
  Catalogo c;
  Pista a = pista("/m/Rock/a.mp3", "Ana", "Rock");
  a.titulo = "Canci\xC3\xB3n \"uno\"\n";
  // Gives 0.30000000000000004, which only comes back equal if all its digits are written.
  a.duracion = 0.1 + 0.2;
  a.tamano = 18446744073709551615ull;
  Pista b = pista("sin-barra.mp4", "", "Sin artista");
  b.id = "x:otro";
  b.portada = "/c/caratulas/f.jpg";
  b.cdg = "b.cdg";
  b.karaoke = true;
  b.duracion = 180;
  // The same track twice: repeated entries must survive, in order, without being merged.
  c.pistas = {a, b, a};
  c.categorias = {{"Rock", std::nullopt, 2}, {"Sin artista", "/c/caratulas/f.jpg", 1}};
  for (const Catalogo& caso : {c, Catalogo{}}) {
    auto leido = catalogo_de_columnas(catalogo_a_json_compacto(caso));
    ASSERT_TRUE(leido) << leido.fallo().texto;
    EXPECT_EQ(*leido, caso);
  }
}

TEST(CatalogoCompacto, ColumnasQueNoCuadranSonUnFallo) {
  const std::string bien = catalogo_a_json_compacto({{pista("/m/a.mp3", "Ana", "Ana")}, {}});
  // If the text to change is not found, replace throws, so a case cannot pass by leaving the
  // columns intact.
  auto cambiar = [&](const std::string& de, const std::string& a) {
    std::string t = bien;
    t.replace(t.find(de), de.size(), a);
    return t;
  };
  // In turn: a total that exceeds the one-entry columns, an index past the five strings, a numeric
  // id other than 0, a missing closing brace, and an array in place of the object.
  for (const std::string& texto : {cambiar("\"total\":1", "\"total\":2"), cambiar("\"artista\":[0]", "\"artista\":[9]"),
                                   cambiar("\"id\":[0]", "\"id\":[3]"), bien.substr(0, bien.size() - 1),
                                   std::string("[]")}) {
    EXPECT_FALSE(catalogo_de_columnas(texto)) << texto;
  }
}

}  // namespace
}  // namespace rk::catalogo
