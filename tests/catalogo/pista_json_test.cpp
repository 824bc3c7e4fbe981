/*
 * Checks the JSON text of a catalogue and of a single track in both directions. Writing is
 * compared character by character, with keys in declared order and no spaces between them. Reading
 * accepts a track as an object or as an array by position, and failures are recognised by a part
 * of their message. local() gives the base track that the writing and round-trip tests change.
 */
#include <gtest/gtest.h>

#include "catalogo/pista_json.h"

namespace rk::catalogo {
namespace {

Pista local() {
  Pista p;
  p.id = "l:/m/Rock/a.mp3";
  p.titulo = "Canci\xC3\xB3n \"uno\"";
  p.artista = "Artista\\barra";
  p.album = "\xC3\x81lbum";
  p.genero = "Rock";
  p.duracion = 183.5;
  p.tipo = "audio";
  p.origen = "local";
  p.ruta = "/m/Rock/a.mp3";
  p.tamano = 1234;
  p.categoria = "Rock";
  return p;
}

TEST(PistaJson, CatalogoCompactoEnOrdenDeclarado) {
  Catalogo c;
  c.pistas.push_back(local());
  Pista v = local();
  // A whole number must still be written with a decimal part, 0.0, as duracion is a floating-point
  // field.
  v.duracion = 0;
  v.tipo = "video";
  v.portada = "/cache/caratulas/0123456789abcdef.jpg";
  v.cdg = "/m/Rock/a.cdg";
  v.karaoke = true;
  v.titulo = "t\x01";
  c.pistas.push_back(v);
  c.categorias.push_back({"Rock", "/cache/caratulas/0123456789abcdef.jpg", 2});
  c.categorias.push_back({"Pop", std::nullopt, 0});
  const std::string esperado =
      "{\"pistas\":["
      "{\"id\":\"l:/m/Rock/a.mp3\",\"titulo\":\"Canci\xC3\xB3n \\\"uno\\\"\",\"artista\":\"Artista\\\\barra\","
      "\"album\":\"\xC3\x81lbum\",\"genero\":\"Rock\",\"duracion\":183.5,\"tipo\":\"audio\",\"origen\":\"local\","
      "\"ruta\":\"/m/Rock/a.mp3\",\"portada\":null,\"cdg\":null,\"tamano\":1234,\"karaoke\":false,\"categoria\":\"Rock\"},"
      "{\"id\":\"l:/m/Rock/a.mp3\",\"titulo\":\"t\\u0001\",\"artista\":\"Artista\\\\barra\","
      "\"album\":\"\xC3\x81lbum\",\"genero\":\"Rock\",\"duracion\":0.0,\"tipo\":\"video\",\"origen\":\"local\","
      "\"ruta\":\"/m/Rock/a.mp3\",\"portada\":\"/cache/caratulas/0123456789abcdef.jpg\",\"cdg\":\"/m/Rock/a.cdg\","
      "\"tamano\":1234,\"karaoke\":true,\"categoria\":\"Rock\"}],"
      "\"categorias\":[{\"nombre\":\"Rock\",\"portada\":\"/cache/caratulas/0123456789abcdef.jpg\",\"total\":2},"
      "{\"nombre\":\"Pop\",\"portada\":null,\"total\":0}]}";
  EXPECT_EQ(catalogo_a_json(c), esperado);
  EXPECT_EQ(catalogo_a_json({}), R"({"pistas":[],"categorias":[]})");
  // Reading the text back must give an equal catalogue, so null covers and escaped characters
  // survive the trip.
  EXPECT_EQ(comun::json_leer<Catalogo>(esperado).valor(), c);
}

// An unknown key such as sinCobro is ignored, while a missing id or ruta, a repeated id, a
// negative size or a null title is an error. For tamano, 1.0 is refused by its type although its
// value is whole.
TEST(PistaJson, LecturaDeLaPistaDeLaPagina) {
  const struct {
    std::string texto;
    std::string error;  // empty: read
  } casos[] = {
      {R"({"id":"s:1","titulo":"T","artista":"A","origen":"servidor","ruta":"/player/media?id=1","sinCobro":true})", ""},
      {R"({"id":"s:1","titulo":"T","artista":"A","origen":"local","ruta":"/a.mp3","duracion":215,"tamano":9,"karaoke":true,"portada":null,"cdg":"/a.cdg"})", ""},
      {R"(["l:/a.mp3","T","A","","",1.5,"audio","local","/a.mp3",null,null,3,false,"Rock"])", ""},
      {R"({"id":"x","titulo":"T","artista":"A","origen":"local"})", "missing field `ruta`"},
      {R"({"titulo":"T","artista":"A","origen":"local","ruta":"/r"})", "missing field `id`"},
      {R"({"id":"x","id":"y","titulo":"T","artista":"A","origen":"local","ruta":"/r"})", "duplicate field `id`"},
      {R"({"id":"x","titulo":"T","artista":"A","origen":"local","ruta":"/r","tamano":-1})", "invalid value"},
      {R"({"id":"x","titulo":"T","artista":"A","origen":"local","ruta":"/r","tamano":1.0})", "invalid type"},
      {R"({"id":"x","titulo":"T","artista":"A","origen":"local","ruta":"/r","karaoke":1})", "invalid type"},
      {R"({"id":"x","titulo":null,"artista":"A","origen":"local","ruta":"/r"})", "invalid type"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    // The repeated id can be noticed only in the text: a parsed nlohmann object holds one value
    // per key.
    const auto r = pista_leer(c.texto);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << r.error();
      // The same through an already parsed value.
      EXPECT_TRUE(pista_leer_valor(nlohmann::json::parse(c.texto)).ok());
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
    }
  }
  // Fields left out of the object take empty, zero or false values instead of causing an error.
  const Pista p = *pista_leer(R"({"id":"s:1","titulo":"T","artista":"A","origen":"servidor","ruta":"/r"})");
  EXPECT_EQ(p.album, "");
  EXPECT_EQ(p.duracion, 0.0);
  EXPECT_EQ(p.tamano, 0u);
  EXPECT_FALSE(p.karaoke);
  EXPECT_EQ(p.portada, std::nullopt);
  EXPECT_EQ(p.categoria, "");
  // The array holds 14 values in declared order: index 5 is duracion, 10 is cdg and 13 is
  // categoria.
  const Pista arreglo = *pista_leer(R"(["l:/a.mp3","T","A","","",1.5,"audio","local","/a.mp3",null,"/a.cdg",3,true,"Rock"])");
  EXPECT_EQ(arreglo.cdg, "/a.cdg");
  EXPECT_EQ(arreglo.duracion, 1.5);
  EXPECT_EQ(arreglo.categoria, "Rock");
}

TEST(PistaJson, IdaYVuelta) {
  Pista p = local();
  // 215.373 has no exact binary form, so the equality below needs enough digits in the text to
  // restore the same double.
  p.duracion = 215.373;
  p.portada = "/c/x.png";
  EXPECT_EQ(*pista_leer(pista_a_json(p)), p);
}

}  // namespace
}  // namespace rk::catalogo
