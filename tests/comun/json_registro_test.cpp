/*
 * Checks a JSON codec in both directions: C++ records are read from text, read from an already
 * parsed json value, and written back compact or indented. Each sample record comes with a
 * descripcion_json overload that ties its member pointers to JSON names, and the read and write
 * calls under test depend on those descriptions. Refusals are compared by their text, so a change
 * of wording breaks these tests; the text reader adds a line and column, the value reader does
 * not. The tests share no state: each builds its own inputs, readers and writers, and the later
 * ones feed written text back through both readers.
 */
#include "comun/json_registro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rk::comun::prueba {

// A small record with one member of every supported kind.
struct Interno {
  bool a = true;
  // Not zero, so a test can tell a member left at its default from one that was cleared: reading
  // [false] must give {false, 7}.
  std::uint32_t n = 7;
  bool operator==(const Interno&) const = default;
};
// The parameter carries no data and only selects the overload. Because Interno is a template
// argument of its type, argument-dependent lookup can find this function in the record's own
// namespace.
inline auto descripcion_json(std::type_identity<Interno>) {
  // The text name shows up in refusals ("expected struct Interno"). The order of the campo entries
  // is both the order of writing and the position of each member in the array form, so reordering
  // them changes the format.
  return registro_json<Interno>("Interno", campo("a", &Interno::a), campo("n", &Interno::n));
}

// None of its members is required, so {} and [] both read as a default Muestra. Several defaults
// differ from the type's zero value to make an untouched member recognisable.
struct Muestra {
  std::string texto = "def";
  std::uint32_t u32 = 5;
  std::uint64_t u64 = 0;
  std::int64_t i64 = 0;
  double f = 0.5;
  bool b = false;
  // null reads as nullopt, and nullopt is written as null rather than left out.
  std::optional<std::string> opcional;
  std::vector<std::string> lista = {"x"};
  // A null value keeps its key, with nullopt inside, so {"b":null} gives a map of one entry and
  // not an empty one.
  std::map<std::string, std::optional<std::string>> mapa;
  Interno interno;
  json libre;
  std::int64_t umbral = 0;
  bool operator==(const Muestra&) const = default;
};
inline auto descripcion_json(std::type_identity<Muestra>) {
  // Twelve entries, so the array form takes up to twelve elements and a thirteenth is refused. The
  // last one answers to two names: either is read, both together count as a duplicate reported as
  // `umbralBajo`, and only umbralBajo is written.
  return registro_json<Muestra>("Muestra", campo("texto", &Muestra::texto), campo("u32", &Muestra::u32),
                                campo("u64", &Muestra::u64), campo("i64", &Muestra::i64),
                                campo("f", &Muestra::f), campo("b", &Muestra::b),
                                campo("opcional", &Muestra::opcional), campo("lista", &Muestra::lista),
                                campo("mapa", &Muestra::mapa), campo("interno", &Muestra::interno),
                                campo("libre", &Muestra::libre),
                                campo("umbralBajo", &Muestra::umbral).alias("umbral_bajo"));
}

struct Diapositiva {
  std::string id;
  std::string ruta;
  bool activo = false;
  bool operator==(const Diapositiva&) const = default;
};
inline auto descripcion_json(std::type_identity<Diapositiva>) {
  // The two required members come first, so an array may stop after its second element; only
  // activo can be left out.
  return registro_json<Diapositiva>("Diapositiva", campo("id", &Diapositiva::id).requerido(),
                                    campo("ruta", &Diapositiva::ruta).requerido(),
                                    campo("activo", &Diapositiva::activo));
}

// A member with rules of its own: a colour kept as text but refused unless "#" and 6 hex digits.
struct CodecColor {
  // The length test comes first, so s[0] is only looked at in a text of 7 bytes. The search starts
  // at index 1 to skip the "#", and its set has lower-case digits only: "#a1b2c3" passes,
  // "#A1B2C3" does not.
  static bool valido(const std::string& s) {
    return s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdef", 1) == std::string::npos;
  }
  // Reads the text with the plain string codec and then judges it, so a value that is not a string
  // gets the usual type refusal. On a bad colour d already holds the refused text, which the
  // message quotes.
  static bool leer(LectorJson& l, std::string& d) {
    if (!CodecJson<std::string>::leer(l, d)) return false;
    // fallar runs only when valido is false. The position is where the reader stands after the
    // string: in {"acento":"rojo"} the closing quote is column 16.
    return valido(d) || l.fallar(json_valor_invalido(json_describir_texto(d), "a colour"));
  }
  // Counterpart for a parsed value: the same rule and wording, but the refusal goes back in the
  // result and carries no position, since a json value does not know where it came from.
  static Resultado<void> leer(const json& v, std::string& d) {
    if (auto r = CodecJson<std::string>::leer(v, d); !r) return r;
    if (valido(d)) return {};
    return Fallo{json_valor_invalido(json_describir_texto(d), "a colour")};
  }
  static void escribir(EscritorJson& e, const std::string& v) { e.texto(v); }
};

struct Tema {
  std::string acento = "#000000";
};
inline auto descripcion_json(std::type_identity<Tema>) {
  // campo_con names the codec explicitly; with plain campo this std::string member would accept
  // any text.
  return registro_json<Tema>("Tema", campo_con<CodecColor>("acento", &Tema::acento));
}

TEST(JsonRegistro, CampoConCodecPropio) {
  EXPECT_EQ(json_leer<Tema>(R"({"acento":"#a1b2c3"})")->acento, "#a1b2c3");
  EXPECT_EQ(json_leer<Tema>(R"({"acento":"rojo"})").error(),
            "invalid value: string \"rojo\", expected a colour at line 1 column 16");
  // The array form goes through the member's own codec too. This text has the right length and
  // "#", so it is the digit check that refuses it.
  EXPECT_EQ(json_leer_valor<Tema>(json::parse(R"(["#zz0000"])")).error(),
            "invalid value: string \"#zz0000\", expected a colour");
  EXPECT_EQ(json_escribir(Tema{}), R"({"acento":"#000000"})");
}

// Wraps centro in niveles pairs of brackets: anidado(2) gives "[[1]]". niveles must not be
// negative, because the cast would turn it into a huge length.
std::string anidado(int niveles, std::string_view centro = "1") {
  return std::string(static_cast<std::size_t>(niveles), '[') + std::string(centro) +
         std::string(static_cast<std::size_t>(niveles), ']');
}

// ---- reader over text: refusals with their exact texts and positions ----

struct CasoError {
  std::string texto;
  std::string error;
};

// The columns follow a pattern: a wrong scalar is reported at its last character, a wrong
// container at its opening bracket, a duplicate field at the colon after the second key, a syntax
// error at the offending character, and an early end at the last character read. For {"u32":-1}
// the value fills columns 8 and 9, hence column 9.
TEST(JsonLeerTexto, Rechazos) {
  // The kind of a number is decided before its range. 5.0, 1e2 and -0 count as floating point and
  // are a wrong type for u32, while -1 and 4294967296 are integers and so a wrong value. An
  // integer too big for 64 bits becomes floating point, as the u64 row with 18446744073709551616
  // shows.
  const std::vector<CasoError> casos = {
      {R"({"u32":5.0})", "invalid type: floating point `5.0`, expected u32 at line 1 column 10"},
      {R"({"u32":1e2})", "invalid type: floating point `100.0`, expected u32 at line 1 column 10"},
      {R"({"u32":7.5})", "invalid type: floating point `7.5`, expected u32 at line 1 column 10"},
      {R"({"u32":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 9"},
      {R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 17"},
      {R"({"u32":"5"})", "invalid type: string \"5\", expected u32 at line 1 column 10"},
      {R"({"u32":-0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 9"},
      {R"({"u64":-3})", "invalid value: integer `-3`, expected u64 at line 1 column 9"},
      {R"({"u64":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 27"},
      {R"({"i64":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 26"},
      {R"({"texto":null})", "invalid type: unit value, expected a string at line 1 column 13"},
      {R"({"u32":"a\"b\n\u0001"})", "invalid type: string \"a\\\"b\\n\\u{1}\", expected u32 at line 1 column 21"},
      {R"({"f":"x"})", "invalid type: string \"x\", expected f64 at line 1 column 8"},
      {R"({"b":null})", "invalid type: unit value, expected a boolean at line 1 column 9"},
      {R"({"b":1})", "invalid type: integer `1`, expected a boolean at line 1 column 6"},
      {R"({"lista":{}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"lista":[1]})", "invalid type: integer `1`, expected a string at line 1 column 11"},
      {R"({"mapa":[]})", "invalid type: sequence, expected a map at line 1 column 9"},
      {R"({"mapa":{"a":1}})", "invalid type: integer `1`, expected a string at line 1 column 14"},
      {R"({"interno":3})", "invalid type: integer `3`, expected struct Interno at line 1 column 12"},
      {R"({"interno":[true,2,3]})", "trailing characters at line 1 column 20"},
      {R"({"texto":"a","texto":"b"})", "duplicate field `texto` at line 1 column 21"},
      {R"({"umbralBajo":1,"umbral_bajo":2})", "duplicate field `umbralBajo` at line 1 column 30"},
      {R"({"umbral_bajo":1,"umbralBajo":2})", "duplicate field `umbralBajo` at line 1 column 30"},
      {"null", "invalid type: unit value, expected struct Muestra at line 1 column 4"},
      {"true", "invalid type: boolean `true`, expected struct Muestra at line 1 column 4"},
      {"12", "invalid type: integer `12`, expected struct Muestra at line 1 column 2"},
      {R"("x")", "invalid type: string \"x\", expected struct Muestra at line 1 column 3"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n  ", "EOF while parsing a value at line 2 column 2"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}{}", "trailing characters at line 1 column 3"},
      {"{\n  \"u32\": true\n}", "invalid type: boolean `true`, expected u32 at line 2 column 13"},
      {R"({"u32":1,})", "trailing comma at line 1 column 10"},
      {R"({"u32" 1})", "expected `:` at line 1 column 8"},
      {R"({"u32":1 "b":true})", "expected `,` or `}` at line 1 column 10"},
      {R"({u32:1})", "key must be a string at line 1 column 2"},
      {R"({"lista":["a",]})", "trailing comma at line 1 column 15"},
      {R"({"lista":["a" "b"]})", "expected `,` or `]` at line 1 column 15"},
      {R"({"u32":01})", "invalid number at line 1 column 9"},
      {R"({"f":1.})", "invalid number at line 1 column 8"},
      {R"({"f":1e400})", "number out of range at line 1 column 10"},
      {R"({"b":tru})", "expected ident at line 1 column 9"},
      {R"({"texto":"a)", "EOF while parsing a string at line 1 column 11"},
      {R"({"texto":"a)" "\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
      {R"({"texto":"\q"})", "invalid escape at line 1 column 12"},
      {R"({"texto":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 16"},
      {"{\"texto\":\"\xC3\"}", "invalid unicode code point at line 1 column 11"},
      {R"({"u32":1)", "EOF while parsing an object at line 1 column 8"},
      {R"({"lista":["a")", "EOF while parsing a list at line 1 column 13"},
      {R"({"x":[1,{"y":]}]})", "expected value at line 1 column 14"},
  };
  for (const auto& c : casos) {
    auto r = json_leer<Muestra>(c.texto);
    // Stops the whole table at the first text wrongly accepted, since there would be no refusal to
    // compare.
    ASSERT_FALSE(r.ok()) << c.texto;
    EXPECT_EQ(r.error(), c.error) << c.texto;
  }
}

TEST(JsonLeerTexto, AceptaYCompletaConValoresPorOmision) {
  Muestra omision;
  // Surrounding and inner whitespace must not matter, and an empty array is the same as an object
  // without members.
  for (const char* texto : {"{}", "[]", " \t\r\n{ }\n ", "[ ]"}) {
    auto r = json_leer<Muestra>(texto);
    ASSERT_TRUE(r.ok()) << texto << ": " << r.error();
    EXPECT_EQ(*r, omision) << texto;
  }

  auto r = json_leer<Muestra>(
      R"({"x":{"y":[1,{"z":null,"w":[[["deep"]]]}]},"Texto":"no","texto":"sí\u00e9\ud83d\ude00","u32":4294967295,)"
      R"("u64":18446744073709551615,"i64":-9223372036854775808,"f":1,"b":true,"opcional":null,)"
      R"("lista":[],"mapa":{"a":"1","b":null,"a":null},"interno":[false],"libre":{"k":[1,-2,2.5,"t",null,true]},)"
      R"("umbral_bajo":-3})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->texto, "sí\u00e9\U0001F600");
  EXPECT_EQ(r->u32, 4294967295u);
  EXPECT_EQ(r->u64, 18446744073709551615ull);
  // The magnitude of this value is one more than the largest int64, so a reader that parses the
  // digits as a positive int64 and then negates would fail here.
  EXPECT_EQ(r->i64, INT64_MIN);
  EXPECT_EQ(r->f, 1.0);
  EXPECT_TRUE(r->b);
  EXPECT_EQ(r->opcional, std::nullopt);
  EXPECT_TRUE(r->lista.empty());  // an empty list replaces the default, it is not merged
  EXPECT_EQ(r->mapa.size(), 2u);
  EXPECT_EQ(r->mapa.at("a"), std::nullopt);  // a repeated map key keeps its last value
  EXPECT_EQ(r->mapa.at("b"), std::nullopt);
  EXPECT_EQ(r->interno, (Interno{false, 7}));
  EXPECT_EQ(r->libre, json::parse(R"({"k":[1,-2,2.5,"t",null,true]})"));
  EXPECT_EQ(r->umbral, -3);
}

TEST(JsonLeerTexto, FormaDeArreglo) {
  // Elements fill members by position: "t" goes to texto and 9 to u32, and the members after them
  // keep their defaults.
  auto corto = json_leer<Muestra>(R"(["t", 9])");
  ASSERT_TRUE(corto.ok()) << corto.error();
  EXPECT_EQ(corto->texto, "t");
  EXPECT_EQ(corto->u32, 9u);
  EXPECT_EQ(corto->f, 0.5);

  // Left without its closing bracket so the same text can end at exactly twelve elements or go on
  // to a thirteenth. Its tenth element, [], is itself an Interno in array form.
  std::string doce = R"(["t",1,2,3,4.5,true,"o",["l"],{},[],null,4)";
  auto completo = json_leer<Muestra>(doce + "]");
  ASSERT_TRUE(completo.ok()) << completo.error();
  EXPECT_EQ(completo->umbral, 4);
  EXPECT_EQ(completo->opcional, "o");
  // Column 44 is the extra 5: the twelfth value ends at column 42 and the comma is at 43.
  EXPECT_EQ(json_leer<Muestra>(doce + ",5]").error(), "trailing characters at line 1 column 44");

  // Required fields: the array may only stop after the last of them.
  struct Caso { const char* texto; const char* error; };
  // A short array is refused at its closing bracket with the count it had, while an object is
  // refused at its closing brace with the name of the first required member it lacks.
  const Caso casos[] = {
      {R"(["a"])", "invalid length 1, expected struct Diapositiva with 3 elements at line 1 column 5"},
      {"[]", "invalid length 0, expected struct Diapositiva with 3 elements at line 1 column 2"},
      {R"({"ruta":"r"})", "missing field `id` at line 1 column 12"},
      {R"({"id":"a"})", "missing field `ruta` at line 1 column 10"},
      {R"(["a","r",true,1])", "trailing characters at line 1 column 15"},
  };
  for (const auto& c : casos) EXPECT_EQ(json_leer<Diapositiva>(c.texto).error(), c.error) << c.texto;
  auto dos = json_leer<Diapositiva>(R"(["a","r"])");
  ASSERT_TRUE(dos.ok());
  EXPECT_EQ(*dos, (Diapositiva{"a", "r", false}));
}

TEST(JsonLeerTexto, ListasLargasConservanOrdenYErrores) {
  std::vector<Interno> lista;
  // Each n equals its index, so an element lost, repeated or moved shows up in the comparison.
  for (std::uint32_t i = 0; i < 10000; ++i) lista.push_back({i % 3 == 0, i});
  const std::string texto = json_escribir(lista);
  auto r = json_leer<std::vector<Interno>>(texto);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, lista);
  // A bad element after several full blocks is still reported, and nothing is produced.
  std::string malo = texto;
  // Inserted just before the final "]", which keeps the list well formed. The text then ends in
  // -1}], so the last digit of the bad number is at column size - 2, as expected below.
  malo.insert(malo.size() - 1, R"(,{"n":-1})");
  EXPECT_EQ(json_leer<std::vector<Interno>>(malo).error(),
            "invalid value: integer `-1`, expected u32 at line 1 column " + std::to_string(malo.size() - 2));
}

TEST(JsonLeerTexto, ProfundidadMaxima128) {
  // The record's own object is the first level.
  EXPECT_TRUE(json_leer<Muestra>("{\"libre\":" + anidado(127) + "}").ok());
  // The object is level 1 and the arrays are levels 2 to 129. The prefix takes 9 columns, so the
  // 128th "[", the first one past the limit, is at 9 + 128 = 137.
  EXPECT_EQ(json_leer<Muestra>("{\"libre\":" + anidado(128) + "}").error(),
            "recursion limit exceeded at line 1 column 137");
  // Skipped members count too.
  EXPECT_TRUE(json_leer<Muestra>("{\"otro\":" + anidado(127) + "}").ok());
  EXPECT_FALSE(json_leer<Muestra>("{\"otro\":" + anidado(128) + "}").ok());
  // A very deep text is refused without exhausting the stack.
  EXPECT_FALSE(json_leer<Muestra>("{\"otro\":" + anidado(200000) + "}").ok());

  EXPECT_TRUE(json_analizar(anidado(128)).ok());
  // With no object around it, all 128 levels are available to arrays, so the refusal falls on the
  // 129th bracket, at column 129.
  EXPECT_EQ(json_analizar(anidado(129)).error(), "recursion limit exceeded at line 1 column 129");
  // The outer list and the free-form values inside it share one depth count: the vector takes one
  // level and its element the other 127.
  EXPECT_TRUE(json_leer<std::vector<json>>(anidado(128)).ok());
}

// ---- reader over a parsed value ----

TEST(JsonLeerValor, RechazosSinPosicionEnOrdenDeClaves) {
  // Same rules as the text table, without positions. A key repeated with the same spelling is
  // already merged by json::parse, so the only duplicate left to detect is a name together with
  // its alias. Too many elements is a length refusal here, not trailing characters.
  const std::vector<CasoError> casos = {
      // "f" sorts before "u32": the smallest key is reported.
      {R"({"u32":"x","f":"y"})", "invalid type: string \"y\", expected f64"},
      {R"({"u32":5.0})", "invalid type: floating point `5.0`, expected u32"},
      {R"({"u32":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"i64":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"texto":null})", "invalid type: unit value, expected a string"},
      {R"({"umbralBajo":1,"umbral_bajo":2})", "duplicate field `umbralBajo`"},
      {R"({"mapa":{"a":false}})", "invalid type: boolean `false`, expected a string"},
      {R"(["t",1,2,3,4.5,true,"o",["l"],{},[],null,4,5])", "invalid length 13, expected fewer elements in array"},
      {R"([1])", "invalid type: integer `1`, expected a string"},
      {R"("x")", "invalid type: string \"x\", expected struct Muestra"},
      {"null", "invalid type: unit value, expected struct Muestra"},
      {"[]", ""},
      {"{}", ""},
  };
  for (const auto& c : casos) {
    auto r = json_leer_valor<Muestra>(json::parse(c.texto));
    // Also covers the rows that must be accepted: a successful result is expected to report an
    // empty error.
    EXPECT_EQ(r.error(), c.error) << c.texto;
  }
  EXPECT_EQ(json_leer_valor<Diapositiva>(json::parse(R"(["a"])")).error(),
            "invalid length 1, expected struct Diapositiva with 3 elements");
  EXPECT_EQ(json_leer_valor<Diapositiva>(json::parse(R"({"id":"a"})")).error(), "missing field `ruta`");
  // A value built in code holds signed integers.
  json construido = {{"u32", 3}, {"i64", -4}, {"f", 2}};
  // json::parse stores 3 as an unsigned number, but a C++ int literal is stored as signed. The u32
  // member must accept both, judging the value and not the stored kind.
  auto r = json_leer_valor<Muestra>(construido);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->u32, 3u);
  EXPECT_EQ(r->i64, -4);
  EXPECT_EQ(r->f, 2.0);
}

// Three outcomes have to stay apart: a text, a refusal, and the end of the array, which is a
// success holding nullopt.
TEST(JsonLeerValor, TextoSiguiente) {
  const json arreglo = json::parse(R"(["a", 1])");
  ElementosJson elementos = ElementosJson::de(arreglo);
  auto primero = json_texto_siguiente(elementos);
  ASSERT_TRUE(primero.ok());
  EXPECT_EQ(*primero, std::optional<std::string>("a"));
  // The refused element is still consumed: the next call reports the end instead of refusing the 1
  // again.
  EXPECT_EQ(json_texto_siguiente(elementos).error(), "invalid type: integer `1`, expected a string");
  auto fin = json_texto_siguiente(elementos);
  ASSERT_TRUE(fin.ok());
  EXPECT_EQ(*fin, std::nullopt);
}

TEST(JsonNumeroLeer, SoloEnterosSinSigno) {
  // Being whole is not enough: 5.0 and 5e0 equal 5 but are written as floating point, so they are
  // refused.
  const std::vector<CasoError> casos = {
      {"18446744073709551615", ""},
      {" 0", ""},
      {"-5", "invalid value: integer `-5`, expected u64 at line 1 column 2"},
      {"5.0", "invalid type: floating point `5.0`, expected u64 at line 1 column 3"},
      {"5e0", "invalid type: floating point `5.0`, expected u64 at line 1 column 3"},
      {"\"5\"", "invalid type: string \"5\", expected u64 at line 1 column 3"},
      {"true", "invalid type: boolean `true`, expected u64 at line 1 column 4"},
      {"[5]", "invalid type: sequence, expected u64 at line 1 column 1"},
  };
  for (const auto& c : casos) {
    LectorJson lector(c.texto);
    std::uint64_t valor = 0;
    const bool ok = json_numero_leer(lector, valor);
    // Success and an empty error must go together, so a failure without a message is caught as
    // well as a message left behind by a success.
    EXPECT_EQ(ok, c.error.empty()) << c.texto;
    EXPECT_EQ(lector.error(), c.error) << c.texto;
  }
}

// ---- writer ----

TEST(JsonEscribir, Flotantes) {
  struct Caso { double valor; const char* texto; };
  // Plain notation covers magnitudes from 1e-5 up to just under 1e16, with ".0" added to whole
  // values so they read back as floating point; outside it an exponent is used, with an explicit
  // "+" when positive. The rows 0.00001 and 9.999999999999999e-6, and 9999999999999998.0 and 1e16,
  // sit on either side of the two limits. NaN and the infinities have no JSON form and become
  // null.
  const Caso casos[] = {
      {0.9, "0.9"},
      {100.0, "100.0"},
      {12.5, "12.5"},
      {0.001, "0.001"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.00001, "0.00001"},
      {9.999999999999999e-6, "9.999999999999999e-6"},
      {1.5e-7, "1.5e-7"},
      {1e16, "1e+16"},
      {9999999999999998.0, "9999999999999998.0"},
      {1.2345678901234568e17, "1.2345678901234568e+17"},
      {0.1 + 0.2, "0.30000000000000004"},
      {183.5, "183.5"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : casos) {
    EscritorJson e;
    e.flotante(c.valor);
    EXPECT_EQ(e.tomar(), c.texto) << c.texto;
  }
}

TEST(JsonEscribir, FlotantesVuelvenExactos) {
  // Fixed seed, so a failure can be repeated. It must not be zero, because the shifts and XORs
  // below would then give zero for ever.
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    double d;
    // Takes the 64 random bits as a double, which spreads the cases over all exponents, signs and
    // subnormals instead of one numeric range.
    std::memcpy(&d, &x, sizeof d);
    // NaN and the infinities are written as null and cannot come back as a double.
    if (!std::isfinite(d)) continue;
    const std::string texto = json_escribir(d);
    auto leido = json_leer<double>(texto);
    ASSERT_TRUE(leido.ok()) << texto << ": " << leido.error();
    // Compares bytes because == would take -0.0 and 0.0 as equal and hide a lost sign.
    EXPECT_EQ(std::memcmp(&*leido, &d, sizeof d), 0) << texto;
  }
}

TEST(JsonEscribir, EscapesDeTexto) {
  EXPECT_EQ(json_escribir(std::string("\"\\\t\x01\x1f\b\f\n\r/\x7f" "éñ")),
            "\"\\\"\\\\\\t\\u0001\\u001f\\b\\f\\n\\r/\x7f" "éñ\"");
}

TEST(JsonEscribir, FormasCompactaYBonita) {
  Muestra m;
  m.lista.clear();
  // Inserted in reverse order on purpose: std::map sorts its keys, so the text has "a" before "b".
  // The free-form object below is sorted the same way.
  m.mapa = {{"b", std::nullopt}, {"a", "KeyA"}};
  m.libre = json::parse(R"({"z":[],"a":{"y":1,"b":[true,null]}})");
  // Members come out in the order of their description, and those at their defaults are written
  // too.
  EXPECT_EQ(json_escribir(m),
            R"({"texto":"def","u32":5,"u64":0,"i64":0,"f":0.5,"b":false,"opcional":null,"lista":[],)"
            R"("mapa":{"a":"KeyA","b":null},"interno":{"a":true,"n":7},"libre":{"a":{"b":[true,null],"y":1},"z":[]},)"
            R"("umbralBajo":0})");
  Interno interno;
  EXPECT_EQ(json_escribir(interno, FormaJson::bonita), "{\n  \"a\": true,\n  \"n\": 7\n}");
  std::vector<Interno> lista = {interno};
  EXPECT_EQ(json_escribir(lista, FormaJson::bonita),
            "[\n  {\n    \"a\": true,\n    \"n\": 7\n  }\n]");
  // Empty containers stay on one line even in the indented form, both at the top level and nested.
  EXPECT_EQ(json_escribir(std::vector<Interno>{}, FormaJson::bonita), "[]");
  EXPECT_EQ(json_escribir(json::object(), FormaJson::bonita), "{}");
  EXPECT_EQ(json_escribir(json::parse(R"({"a":[],"b":{}})"), FormaJson::bonita),
            "{\n  \"a\": [],\n  \"b\": {}\n}");
}

TEST(JsonEscribir, IdaYVuelta) {
  Muestra m;
  m.texto = "comillas \" barra \\ tab \t uno \x01 é";
  m.u32 = 4294967295u;
  m.u64 = 18446744073709551615ull;
  m.i64 = INT64_MIN;
  m.f = -1.5e-300;
  m.b = true;
  m.opcional = "";
  m.lista = {"a", "", "ñ"};
  m.mapa = {{"x", std::nullopt}, {"y", "Y"}};
  m.interno = {false, 0};
  m.libre = json::parse(R"([1,-1,0.5,"s",{"k":null}])");
  m.umbral = 42;
  // Line breaks and indentation must not affect what is read, so both forms go through both
  // readers.
  for (FormaJson forma : {FormaJson::compacta, FormaJson::bonita}) {
    const std::string texto = json_escribir(m, forma);
    auto r = json_leer<Muestra>(texto);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, m);
    // The second route, text to json and json to record. The parse result is dereferenced directly
    // because the same text was accepted just above.
    auto v = json_leer_valor<Muestra>(*json_analizar(texto));
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ(*v, m);
  }
}

// The rule of every list-of-texts member (favourites, update notes): kept as it stands, empty
// and repeated texts included; null is not an empty list.
TEST(JsonLeerEn, ListaDeTextos) {
  struct Caso {
    const char* texto;
    std::vector<std::string> esperado;
    // nullptr marks a text that must be accepted; otherwise it is the start of the expected
    // refusal.
    const char* error;
  } casos[] = {
      {R"( ["b","","b","\u00f1"] )", {"b", "", "b", "ñ"}, nullptr},
      {"[]", {}, nullptr},
      {"null", {}, "invalid type: unit value, expected a sequence at line 1 column 4"},
      {R"({"a":"b"})", {}, "invalid type: map, expected a sequence"},
      {R"(["a",null])", {}, "invalid type: unit value, expected a string"},
      {R"(["a",["b"]])", {}, "invalid type: sequence, expected a string"},
  };
  for (const auto& c : casos) {
    LectorJson l(c.texto);
    // Starts with an element so that a reader which appends instead of replacing fails even on
    // "[]".
    std::vector<std::string> d{"previo"};
    // json_leer_en reads one value and leaves the rest of the text alone; terminar then checks
    // that nothing but whitespace follows. It is called only if the read went through, so the
    // first refusal is the one kept.
    const bool ok = json_leer_en(l, d) && l.terminar();
    if (!c.error) {
      EXPECT_TRUE(ok) << c.texto << ": " << l.error();
      EXPECT_EQ(d, c.esperado) << c.texto;
    } else {
      EXPECT_FALSE(ok) << c.texto;
      // rfind with position 0 can match only at the start, which makes this a prefix test: rows
      // may leave out the line and column.
      EXPECT_EQ(l.error().rfind(c.error, 0), 0u) << c.texto << " -> " << l.error();
    }
  }
}

}  // namespace rk::comun::prueba
