/*
 * Checks the two JSON readers of the server's catalogue, one for a network reply and one for the
 * copy kept on disk, and the writer they share. Valid input is judged by the text written back
 * from it, and invalid input by the start of its error message. A reply goes through a conversion
 * before it is written, while the disk copy is read straight into the type the writer takes. The
 * last test fills a catalogue with awkward values, writes it, reads it back and compares the two.
 */
#include "ondal/catalogo_servidor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace rk::ondal {
namespace {

// A profile with nothing set, in the writer's key order. Successful cases compare the whole text,
// so a field added, renamed or moved in the writer has to change here too.
constexpr const char* kPerfilVacio =
    R"({"usuario":"","nombre":"","rol":"","creditos":0,"monedas":false,"skin":"","mensaje":null,)"
    R"("mantenimiento":false,"umbralBajo":0,"configApp":null,"desarrollador":null,"pedidos":null})";

// The outer object is left open for resto, which must start with a comma and end with the closing
// brace.
std::string catalogo_vacio(const std::string& resto) {
  return std::string(R"({"perfil":)") + kPerfilVacio + resto;
}

// What the reply reader makes of a body, as the text the page would get (or the fault).
std::string respuesta(std::string_view cuerpo) {
  auto r = respuesta_catalogo_leer(cuerpo);
  if (!r) return "error: " + r.error();
  // The text shows the converted catalogue, so a reply's costo_credito of 2 appears as
  // costoCredito 2. r is moved from here and must not be read afterwards.
  return catalogo_servidor_a_json(catalogo_de_respuesta(std::move(*r)));
}

// Unlike respuesta there is no conversion step, so a stored sinConexion of true survives into the
// text.
std::string copia(std::string_view contenido) {
  auto r = catalogo_copia_leer(contenido);
  if (!r) return "error: " + r.error();
  return catalogo_servidor_a_json(*r);
}

// An expected "error: ..." is a prefix of the fault (its position may follow); any other
// expectation is the whole text.
void comparar(const std::string& visto, const std::string& esperado, std::string_view entrada) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. Expected catalogues begin with a brace, so they take the exact comparison.
  if (esperado.rfind("error: ", 0) == 0)
    EXPECT_EQ(visto.rfind(esperado, 0), 0u) << entrada << "\n -> " << visto;
  else
    EXPECT_EQ(visto, esperado) << entrada;
}

TEST(CatalogoServidor, RespuestaDelServidor) {
  struct Caso {
    // Owns its text because the recursion case builds its body at run time, from a literal and 200
    // brackets.
    std::string cuerpo;
    std::string esperado;
  } casos[] = {
      // Entries carrying only their path; a whole duration written with a fraction.
      {R"({"perfil":{},"media":[{"path":"/player/media?f=a"},{"duration":215,"cover":""}]})",
       catalogo_vacio(R"(,"media":[{"title":"","artist":"","album":"","duration":0.0,"path":"/player/media?f=a",)"
                      R"("cover":null,"type":"","source":""},{"title":"","artist":"","album":"","duration":215.0,)"
                      R"("path":"","cover":"","type":"","source":""}],"favoritos":[],"costoCredito":0,)"
                      R"("valorMoneda":0,"sinConexion":false})")},
      // The snake-case numbers are the reply's; camel case is an unknown key there.
      {R"({"perfil":{},"media":[],"costo_credito":2,"valor_moneda":-4,"costoCredito":9})",
       catalogo_vacio(R"(,"media":[],"favoritos":[],"costoCredito":2,"valorMoneda":-4,"sinConexion":false})")},
      {R"({"perfil":{},"media":[],"costoCredito":9,"valorMoneda":9})",
       catalogo_vacio(R"(,"media":[],"favoritos":[],"costoCredito":0,"valorMoneda":0,"sinConexion":false})")},
      // The array forms: two elements are enough; entries may be arrays too.
      {R"([{}, [["T","A","B",1.5,"/p",null,"video","s"]]])",
       catalogo_vacio(R"(,"media":[{"title":"T","artist":"A","album":"B","duration":1.5,"path":"/p",)"
                      R"("cover":null,"type":"video","source":"s"}],"favoritos":[],"costoCredito":0,)"
                      R"("valorMoneda":0,"sinConexion":false})")},
      {R"( {"media":[],"perfil":{},"favoritos":["/a","","/a"],"otro":{"x":[1,2]}} )",
       catalogo_vacio(R"(,"media":[],"favoritos":["/a","","/a"],"costoCredito":0,"valorMoneda":0,"sinConexion":false})")},
      {R"({"perfil":{},"media":[],"costo_credito":1,"valor_moneda":1,"sinConexion":true})",
       catalogo_vacio(R"(,"media":[],"favoritos":[],"costoCredito":1,"valorMoneda":1,"sinConexion":false})")},
      // Refusals.
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {"  \n ", "error: EOF while parsing a value at line 2 column 1"},
      {"{}", "error: missing field `perfil` at line 1 column 2"},
      {R"({"perfil":{}})", "error: missing field `media` at line 1 column 13"},
      {"[]", "error: invalid length 0, expected struct RespuestaCatalogo with 5 elements at line 1 column 2"},
      {"[{}]", "error: invalid length 1, expected struct RespuestaCatalogo with 5 elements at line 1 column 4"},
      {R"([{},[],[],0,0,0])", "error: trailing characters at line 1 column 15"},
      {R"({"perfil":{},"media":[],"costo_credito":2.5})",
       "error: invalid type: floating point `2.5`, expected i64 at line 1 column 43"},
      {R"({"perfil":{},"media":[],"valor_moneda":9223372036854775808})", "error: invalid value"},
      {R"({"perfil":{},"media":[],"favoritos":null})", "error: invalid type: unit value, expected a sequence"},
      {R"({"perfil":{},"media":[],"favoritos":["/a",3]})", "error: invalid type: integer `3`, expected a string"},
      {R"({"perfil":{},"media":null})", "error: invalid type: unit value, expected a sequence"},
      {R"({"perfil":{},"media":[{"title":null}]})", "error: invalid type: unit value, expected a string"},
      {R"({"perfil":{},"media":[{"duration":"3"}]})", "error: invalid type: string \"3\", expected f64"},
      {R"({"perfil":{},"media":[5]})", "error: invalid type: integer `5`, expected struct PistaServidor"},
      {R"({"perfil":{},"media":[{"path":"/a","path":"/b"}]})", "error: duplicate field `path`"},
      {R"({"perfil":{"creditos":1.0},"media":[]})", "error: invalid type: floating point `1.0`, expected i64"},
      {R"({"perfil":{},"media":[]} x)", "error: trailing characters at line 1 column 26"},
      {R"("catalogo")", "error: invalid type: string \"catalogo\", expected struct RespuestaCatalogo"},
      {"null", "error: invalid type: unit value, expected struct RespuestaCatalogo"},
      {R"({"perfil":{"configApp":)" + std::string(200, '['), "error: recursion limit exceeded"},
  };
  for (const auto& c : casos) comparar(respuesta(c.cuerpo), c.esperado, c.cuerpo);
}

// The disk reader is more lenient than the reply reader: missing fields take defaults, so {} and
// [] are both an empty catalogue. Leniency stops at null for the profile and at both spellings of
// one number, which count as a duplicate reported under the camel-case name in either order. The
// array form has a sixth place, for sinConexion, so only a seventh element is trailing.
TEST(CatalogoServidor, CopiaEnDisco) {
  struct Caso {
    // A pointer is enough while each entry is a literal; a body built at run time would leave it
    // dangling.
    const char* contenido;
    std::string esperado;
  } casos[] = {
      {"{}", catalogo_vacio(R"(,"media":[],"favoritos":[],"costoCredito":0,"valorMoneda":0,"sinConexion":false})")},
      {"[]", catalogo_vacio(R"(,"media":[],"favoritos":[],"costoCredito":0,"valorMoneda":0,"sinConexion":false})")},
      // The reply's spellings are read too; the writer keeps its own.
      {R"({"costo_credito":3,"valor_moneda":4,"sinConexion":true})",
       catalogo_vacio(R"(,"media":[],"favoritos":[],"costoCredito":3,"valorMoneda":4,"sinConexion":true})")},
      {R"([null,[],["/f"],1,2,false])", "error: invalid type: unit value, expected struct Perfil"},
      {R"({"costoCredito":1,"costo_credito":1})", "error: duplicate field `costoCredito`"},
      {R"({"valor_moneda":1,"valorMoneda":1})", "error: duplicate field `valorMoneda`"},
      {R"({"sinConexion":1})", "error: invalid type: integer `1`, expected a boolean"},
      {R"([{},[],[],0,0,false,7])", "error: trailing characters"},
      {"{\"media\":[", "error: EOF while parsing a list at line 1 column 10"},
  };
  for (const auto& c : casos) comparar(copia(c.contenido), c.esperado, c.contenido);
}

TEST(CatalogoServidor, LoEscritoSeLeeIgual) {
  CatalogoServidor c;
  c.perfil.usuario = "bar";
  // The quotes need escaping and the ñ takes several bytes in UTF-8, so both must survive the
  // trip.
  c.perfil.nombre = "Bar \"Uno\" ñ";
  c.perfil.rol = "bar";
  c.perfil.creditos = -7;
  c.perfil.mensaje = "Hola";
  c.perfil.configApp = nlohmann::json::parse(R"({"z":1,"a":[true,null]})");
  PistaServidor p;
  p.title = "Canción\n1";
  p.artist = "Ñandú";
  // The sum is 0.30000000000000004 as a double, not 0.3. A writer that rounded to fewer digits
  // would fail the media comparison.
  p.duration = 0.1 + 0.2;
  p.path = "/player/media?f=a%20b";
  // An empty cover is not an absent one: the first is written as "" and the second as null.
  p.cover = "";
  p.type = "video";
  c.media = {p, PistaServidor{}};
  c.media[1].duration = 1e300;
  c.favoritos = {"/player/media?f=a%20b", ""};
  // Both ends of the range catch a number passed through a double, where INT64_MAX would round up
  // to 9223372036854775808, a value that no longer fits.
  c.costoCredito = INT64_MIN;
  c.valorMoneda = INT64_MAX;

  const std::string texto = catalogo_servidor_a_json(c);
  auto leido = catalogo_copia_leer(texto);
  // Stops the test on a failed read, because the lines below dereference the result.
  ASSERT_TRUE(leido) << leido.error();
  EXPECT_EQ(leido->perfil, c.perfil);
  EXPECT_EQ(leido->media, c.media);
  EXPECT_EQ(leido->favoritos, c.favoritos);
  EXPECT_EQ(leido->costoCredito, c.costoCredito);
  EXPECT_EQ(leido->valorMoneda, c.valorMoneda);
  // Writing again must give the same text, which also covers written fields not compared above,
  // such as sinConexion.
  EXPECT_EQ(catalogo_servidor_a_json(*leido), texto);
}

}  // namespace
}  // namespace rk::ondal
