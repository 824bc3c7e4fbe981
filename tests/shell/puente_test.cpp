#include <gtest/gtest.h>

#include <algorithm>

#include "shell/comandos.h"
#include "shell/puente.h"

namespace {

using namespace rk::shell;
using nlohmann::json;

TEST(Puente, SoloNuestroOrigenConLaClaveDeLaVentana) {
  struct Caso {
    const char* uri;
    const char* mensaje;
    bool propio;
  } casos[] = {
      {"rukcantarel://app/index.html", R"({"cmd":"x","args":{},"clave":"k1"})", true},
      {"rukcantarel://app/index.html?pantalla=1", R"({"cmd":"x","clave":"k1"})", true},
      {"rukcantarel://app/index.html", R"({"cmd":"x","args":{}})", false},
      {"rukcantarel://app/index.html", R"({"cmd":"x","clave":"otra"})", false},
      {"rukcantarel://app/index.html", R"({"cmd":"x","clave":1})", false},
      {"https://app/index.html", R"({"cmd":"x","clave":"k1"})", false},
      {"rukcantarel://apple/", R"({"cmd":"x","clave":"k1"})", false},
      {"rukcantarel://app.evil/", R"({"cmd":"x","clave":"k1"})", false},
  };
  for (const auto& c : casos) {
    auto r = puente_mensaje_leer(c.mensaje, c.uri, "k1", "rukcantarel://app");
    ASSERT_TRUE(r.ok()) << c.uri;
    EXPECT_EQ(r->origen_propio, c.propio) << c.uri << " " << c.mensaje;
  }
}

TEST(Puente, MensajesQueNoSonLlamadas) {
  for (const char* m : {"", "[]", "3", R"({"args":{}})", R"({"cmd":""})", R"({"cmd":5})", "{"}) {
    EXPECT_FALSE(puente_mensaje_leer(m, "rukcantarel://app/", "k", "rukcantarel://app").ok()) << m;
  }
  auto r = puente_mensaje_leer(R"({"cmd":"a","args":null,"clave":"k"})", "rukcantarel://app/", "k", "rukcantarel://app");
  EXPECT_EQ(r->args, json::object());
}

TEST(Puente, Sobres) {
  EXPECT_EQ(json::parse(puente_sobre_ok(json{{"a", "ñ"}})), (json{{"ok", true}, {"value", {{"a", "ñ"}}}}));
  EXPECT_EQ(json::parse(puente_sobre_error("Falló \"x\"\n")), (json{{"ok", false}, {"error", "Falló \"x\"\n"}}));
  // A write the server gave no verdict on crosses marked, as Respuesta::rechazar_sin_veredicto
  // hands it to its sender; a plain refusal does not.
  EXPECT_EQ(json::parse(puente_sobre_rechazo(json{{"error", "Sin respuesta."}, {"sinVeredicto", true}})),
            (json{{"ok", false}, {"error", "Sin respuesta."}, {"sinVeredicto", true}}));
  EXPECT_EQ(json::parse(puente_sobre_rechazo(json("No."))), (json{{"ok", false}, {"error", "No."}}));
  // A failure the page acts on crosses with its code beside its text, as
  // Respuesta::rechazar_con_codigo hands it to its sender.
  EXPECT_EQ(json::parse(puente_sobre_rechazo(json{{"error", "Ya no está."}, {"codigo", "medio_retirado"}})),
            (json{{"ok", false}, {"error", "Ya no está."}, {"codigo", "medio_retirado"}}));
  EXPECT_EQ(json::parse(puente_sobre_rechazo(json{{"error", "?"}, {"codigo", "x"}, {"sinVeredicto", true}})),
            (json{{"ok", false}, {"error", "?"}, {"sinVeredicto", true}, {"codigo", "x"}}));
  // Invalid UTF-8 from a file name must not break the answer.
  EXPECT_NO_THROW(json::parse(puente_sobre_ok(json("a\xff" "b"))));
}

TEST(Puente, SobresSoloConAscii) {
  // Every envelope crosses as ASCII (what WebKit takes without widening it) and reads back as
  // the same value: accents, a character beyond the basic plane (a surrogate pair) and
  // ill-formed bytes (each subpart one U+FFFD).
  struct Caso {
    std::string texto, leido;
  } casos[] = {
      {"Canción Ñandú", "Canción Ñandú"},
      {"ü€\xF0\x9F\x8E\xB5 y ASCII", "ü€\xF0\x9F\x8E\xB5 y ASCII"},
      {"a\xff" "b\xC3", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
  };
  auto ascii = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.leido);
    const std::string en_texto = puente_sobre_ok_texto("{\"t\":\"" + c.texto + "\",\"n\":[1,2.5]}");
    EXPECT_TRUE(ascii(en_texto)) << en_texto;
    EXPECT_EQ(json::parse(en_texto), (json{{"ok", true}, {"value", {{"t", c.leido}, {"n", {1, 2.5}}}}}));
    const std::string valor = puente_sobre_ok(json{{"t", c.texto}});
    EXPECT_TRUE(ascii(valor)) << valor;
    EXPECT_EQ(json::parse(valor)["value"]["t"], c.leido);
    const std::string error = puente_sobre_error(c.texto);
    EXPECT_TRUE(ascii(error)) << error;
    EXPECT_EQ(json::parse(error)["error"], c.leido);
  }
  EXPECT_EQ(puente_sobre_ok_texto(R"(["é"])"), R"({"ok":true,"value":["\u00e9"]})");
}

TEST(Puente, LosSobresCruzanComoRechazo) {
  // Small or big, an envelope takes the refusal's text, when a C string carries it whole.
  const std::string grande = puente_sobre_ok_texto("\"" + std::string(64 * 1024, 'a') + "\"");
  std::string con_nulo = grande;
  con_nulo[grande.size() / 2] = '\0';
  struct Caso {
    std::string sobre;
    bool rechazo;
  } casos[] = {
      {puente_sobre_ok(json{{"a", 1}}), true},
      {puente_sobre_error("No se pudo."), true},
      {grande, true},
      {con_nulo, false},
  };
  for (const auto& c : casos) EXPECT_EQ(puente_sobre_como_rechazo(c.sobre), c.rechazo) << c.sobre.size();
}

// The value the page puts together from the parts: the joined text parsed, or the empty
// envelope with each run of elements parsed on its own and put in place.
json armado(const SobreTexto& s) {
  std::string junto;
  for (std::size_t i = 0; i < s.cortes.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(static_cast<unsigned char>(s.texto[s.cortes[i]]), 0x80);
    }
    const std::string parte = puente_parte(s, i);
    EXPECT_TRUE(std::all_of(parte.begin(), parte.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    junto += parte;
  }
  if (s.ruta.empty()) return json::parse(junto);
  json sobre = json::parse(puente_parte(s, 0));
  json* lugar = &sobre;
  for (const json& k : json::parse(s.ruta)) lugar = k.is_string() ? &lugar->at(k.get<std::string>()) : &lugar->at(k.get<std::size_t>());
  EXPECT_EQ(*lugar, json::array());
  for (std::size_t i = 1; i < s.cortes.size(); ++i) {
    json tanda = json::parse(puente_parte(s, i));
    EXPECT_TRUE(tanda.is_array() && !tanda.empty()) << tanda;
    for (json& e : tanda) lugar->push_back(std::move(e));
  }
  return sobre;
}

TEST(Puente, SobreEnPartesDiceLoMismoQueEntero) {
  // Put together, the parts are the whole envelope; no part starts inside a character, so each
  // reads as ASCII the same as the whole (accents, a pair beyond the basic plane, ill-formed
  // bytes, a long run of non-ASCII bytes). When most of the text is one array, the parts are
  // runs of its elements, wherever it sits, whatever brackets, commas and quotes its strings hold.
  const std::string varios = "Canción Ñandú ü€\xF0\x9F\x8E\xB5 a\xff" "b\xC3";
  const std::string trampas = R"(\"],[{,}\\)";
  std::string muchos = "[";
  for (int i = 0; i < 40; ++i) muchos += (i ? "," : "") + std::string(R"({"t":")") + varios + trampas + R"(","n":[)" + std::to_string(i) + "]}";
  muchos += "]";
  struct Caso {
    std::string texto;
    std::size_t parte, partes;
    std::string ruta;  // empty: the parts are pieces of the text
  } casos[] = {
      {"\"" + varios + "\"", 4, 0, ""},
      {"[\"" + varios + "\",\"" + varios + "\",1]", 7, 4, R"(["value"])"},
      {"\"" + std::string(40, 'a') + "\"", 10, 5, ""},
      {"\"" + std::string(30, '\xC3') + "\"", 4, 2, ""},
      {"\"corto\"", kParteSobre, 1, ""},
      {R"({"categorías":[1,2],"pistas":)" + muchos + "}", 200, 0, R"(["value","pistas"])"},
      {"[0,{\"a\xff\":[[]," + muchos + "]}]", 400, 0, R"(["value",1,"a\ufffd",1])"},
      {R"({"ok":1,"x":")" + std::string(60, 'x') + R"(","ñ":[1,2,3,4,5,6,7,8]})", 4, 0, ""},  // array not most of it
      {R"({"a":[")" + std::string(60, 'x') + R"("]})", 4, 0, ""},                              // one element only
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    SobreTexto s = puente_sobre_ok_partir(c.texto, c.parte);
    if (c.partes) {
      EXPECT_EQ(s.cortes.size(), c.partes);
    } else {
      EXPECT_GT(s.cortes.size(), 2u);
    }
    EXPECT_EQ(s.ruta, c.ruta);
    EXPECT_EQ(armado(s), json::parse(puente_sobre_ok_texto(c.texto)));
  }
  // A whole envelope written by the shell itself.
  const std::string sobre = puente_sobre_ok(json::parse(puente_sobre_ok_texto(muchos))["value"]);
  SobreTexto s = puente_sobre_partir("", sobre, "", 300);
  EXPECT_EQ(s.ruta, R"(["value"])");
  EXPECT_EQ(armado(s), json::parse(sobre));
  // A C string would cut a text with a NUL: it stays one part.
  EXPECT_EQ(puente_sobre_ok_partir(std::string("\"a\0", 3) + std::string(30, 'b') + "\"", 4).cortes.size(), 1u);
  // The header and marks the page looks for.
  s = puente_sobre_partir("", "0123456789", "", 5);
  EXPECT_EQ(puente_parte(s, 0, puente_cabecera_partes(7, s)), "rk:partes:7:2\n01234");
  EXPECT_EQ(puente_parte(s, 1, kMarcaParte), "rk:parte:56789");
  s = puente_sobre_ok_partir(R"({"é":[10,20,30]})", 3);
  EXPECT_EQ(puente_parte(s, 0, puente_cabecera_partes(7, s)), "rk:partes:7:4:[\"value\",\"\\u00e9\"]\n" R"({"ok":true,"value":{"\u00e9":[]}})");
  EXPECT_EQ(puente_parte(s, 3, kMarcaParte), "rk:parte:[30]");
}

TEST(Puente, ArgumentoCanal) {
  struct Caso {
    json valor;
    std::string esperado;  // id, or the error text
  } casos[] = {
      {"__CHANNEL__:7", "7"},
      {"__CHANNEL__:4294967295", "4294967295"},
      {"__CHANNEL__:abc", "invalid channel value `__CHANNEL__:abc`, expected a string in the `__CHANNEL__:ID` format"},
      {"__CHANNEL__:", "invalid channel value `__CHANNEL__:`, expected a string in the `__CHANNEL__:ID` format"},
      {"__CHANNEL__:-1", "invalid channel value `__CHANNEL__:-1`, expected a string in the `__CHANNEL__:ID` format"},
      {"__CHANNEL__:4294967296", "invalid channel value `__CHANNEL__:4294967296`, expected a string in the `__CHANNEL__:ID` format"},
      {"canal", "invalid channel value `canal`, expected a string in the `__CHANNEL__:ID` format"},
      {5, "invalid args `onProgress` for command `catalogo_local`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : casos) {
    auto r = canal_id_leer(c.valor, "onProgress", "catalogo_local");
    std::string obtenido = r ? std::to_string(*r) : r.error();
    EXPECT_EQ(obtenido, c.esperado) << c.valor.dump();
  }
}

TEST(Puente, TextosDelShell) {
  EXPECT_EQ(texto_comando_no_encontrado("xyz"), "Command xyz not found");
  EXPECT_EQ(texto_no_permitido("plugin:window|set_size"), "Command plugin:window|set_size not allowed by ACL");
  EXPECT_EQ(texto_args_invalidos("recargar", "catalogo_local", texto_falta_clave("catalogo_local", "recargar")),
            "invalid args `recargar` for command `catalogo_local`: command catalogo_local missing required key recargar");
}

TEST(Puente, ScriptsSonJavaScriptValido) {
  // Quotes and line separators in data must stay inside the string literal.
  std::string s = script_evento("equipo:estado", json{{"t", "a'\"\u2028</script>"}});
  EXPECT_EQ(s.rfind("window.__rkEvento&&window.__rkEvento(\"equipo:estado\",", 0), 0u);
  EXPECT_EQ(script_canal(3, 9, json{{"fase", "x"}}), "window.__rkCanal&&window.__rkCanal(3,9,{\"fase\":\"x\"})");
}

}  // namespace

namespace {

TEST(Puente, RespuestaEnTextoConservaElOrden) {
  std::string sobre = rk::shell::puente_sobre_ok_texto(R"({"z":1,"a":2})");
  EXPECT_EQ(sobre, R"({"ok":true,"value":{"z":1,"a":2}})");
  std::string recibido;
  rk::shell::Respuesta r([](bool, nlohmann::json) {}, [&](std::string t) { recibido = t; });
  r.resolver_texto(R"({"z":1,"a":2})");
  r.resolver(3);
  EXPECT_EQ(recibido, R"({"z":1,"a":2})");
}

}  // namespace
