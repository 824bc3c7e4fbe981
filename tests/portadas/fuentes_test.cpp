// What the search reads from each source's replies, without the network: the MusicBrainz
// query and its candidates, Wikidata hits and claims, Commons licences and HTML, and when a
// stored outcome is still fresh.
#include <gtest/gtest.h>

#include <string>

#include "portadas/acceso.h"
#include "portadas/commons.h"
#include "portadas/consulta.h"
#include "portadas/musicbrainz.h"
#include "portadas/wikidata.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::portadas {
namespace {

using nlohmann::json;

const std::string kId = "6b3c1a52-2f0e-4f7a-9d51-0a1b2c3d4e01";

TEST(FuentesPortadas, ConsultaDeMusicBrainzCodificada) {
  // The encoded form of the artist clause and the fixed filters: a colon is %3A, a quote %22 and a
  // space %20. An album adds one more clause at the end.
  const std::string base = "artist%3A%22Ana%22%20AND%20primarytype%3Aalbum%20AND%20NOT%20secondarytype%3Alive%20AND%20NOT%"
                           "20secondarytype%3Acompilation";
  EXPECT_EQ(componente_codificar(consulta_musicbrainz("Ana", "")), base);
  EXPECT_EQ(componente_codificar(consulta_musicbrainz("Ana", "Mar y sol")),
            base + "%20AND%20releasegroup%3A%22Mar%20y%20sol%22");
  // Backslashes doubled first, then quotes escaped: a name ending in \" is sent as \\\".
  EXPECT_EQ(consulta_musicbrainz(R"(Los "Del" Sur\")", "").substr(0, 28), R"(artist:"Los \"Del\" Sur\\\"")");
  // A generic album name still narrows the query.
  EXPECT_NE(consulta_musicbrainz("Ana", "unknown").find(R"(AND releasegroup:"unknown")"), std::string::npos);
}

TEST(FuentesPortadas, CandidatosDeMusicBrainz) {
  // Starts from a valid group and applies the changes as a JSON merge patch: a null removes the
  // key, and an array replaces the old one whole.
  auto grupo = [](json cambios) {
    json g = {{"id", kId}, {"title", "Mar y Sol"}, {"artist-credit", {{{"name", "Ana"}}}}};
    // An empty {} arrives as a null json, and patching with null would replace the whole group by
    // null.
    if (!cambios.is_null()) g.merge_patch(cambios);
    return g;
  };
  struct Caso {
    json grupo;
    const char* album;
    bool valido;
  };
  // An empty album accepts any title; otherwise the whole title must match once normalised, so
  // "mar y sol!" passes and "Mar" does not. One matching credit is enough, by its own name or its
  // artist's, and a credit whose name is a number is passed over. Secondary types are compared
  // exactly: "Live" rejects the group, "live" does not, and one rejected type in a list suffices.
  for (const Caso& c : {
           Caso{grupo({}), "", true},
           Caso{grupo({}), "mar y sol!", true},
           Caso{grupo({}), "Mar", false},
           Caso{grupo({{"title", nullptr}}), "Mar y sol", false},
           // Credited as another name, but its artist is Ana.
           Caso{grupo({{"artist-credit", {{{"name", "A."}, {"artist", {{"name", "ANA"}}}}}}}), "", true},
           Caso{grupo({{"artist-credit", {{{"name", "Anahí"}}}}}), "", false},
           Caso{grupo({{"artist-credit", {{"name", "Ana"}}}}), "", false},  // an object, not an array
           Caso{grupo({{"artist-credit", {{{"name", 7}}, {{"name", "ana"}}}}}), "", true},
           Caso{grupo({{"secondary-types", {"Live"}}}), "", false},
           Caso{grupo({{"secondary-types", {"Soundtrack", "Compilation"}}}), "", false},
           Caso{grupo({{"secondary-types", {"DJ-mix"}}}), "", false},
           Caso{grupo({{"secondary-types", {"Interview"}}}), "", false},
           Caso{grupo({{"secondary-types", {"live"}}}), "", true},
           Caso{grupo({{"secondary-types", {"Soundtrack"}}}), "", true},
           Caso{grupo({{"secondary-types", "Live"}}), "", true},  // not an array: passes
           Caso{grupo({{"id", kId.substr(1)}}), "", false},
           Caso{grupo({{"id", nullptr}}), "", false},
       }) {
    EXPECT_EQ(candidato_album_valido(c.grupo, "Ana", c.album), c.valido) << c.grupo.dump() << " / " << c.album;
  }
}

TEST(FuentesPortadas, EntidadesDeWikidata) {
  // A null description leaves the key out, as in a hit that has none.
  auto hit = [](const char* etiqueta, const char* descripcion) {
    json h = {{"id", "Q1"}, {"label", etiqueta}};
    if (descripcion) h["description"] = descripcion;
    return h;
  };
  // Two conditions must hold: the label equals the name once normalised, and the description
  // mentions a musical trade in Spanish or English, whatever its case. An actress, or a hit
  // without a description, is refused. The wanted name is passed already normalised.
  EXPECT_TRUE(entidad_artista_coincide(hit("Ana", "cantante mexicana"), "ana"));
  EXPECT_FALSE(entidad_artista_coincide(hit("Ana", "actriz"), "ana"));
  EXPECT_TRUE(entidad_artista_coincide(hit("Ana", "Musician"), "ana"));
  EXPECT_TRUE(entidad_artista_coincide(hit("ANA!", "Dúo pop"), "ana"));
  EXPECT_FALSE(entidad_artista_coincide(hit("Ana", nullptr), "ana"));
  EXPECT_FALSE(entidad_artista_coincide(hit("Anabel", "singer"), "ana"));
  json por_alias = hit("Ana María", "singer");
  // The label "Ana María" does not match by itself; the text of the alias that produced the hit
  // does.
  por_alias["match"] = {{"type", "alias"}, {"text", "Ana"}};
  EXPECT_TRUE(entidad_artista_coincide(por_alias, "ana"));

  // Returns the id itself, and accepts it as a Q followed by digits: a bare "Q", a property such
  // as "P42" and "Q4x" give nothing.
  EXPECT_EQ(entidad_album_coincide({{"id", "Q42"}, {"label", "Mar y Sol"}}, "mar y sol"), "Q42");
  EXPECT_EQ(entidad_album_coincide({{"id", "Q"}, {"label", "Mar y Sol"}}, "mar y sol"), std::nullopt);
  EXPECT_EQ(entidad_album_coincide({{"id", "P42"}, {"label", "Mar y Sol"}}, "mar y sol"), std::nullopt);
  EXPECT_EQ(entidad_album_coincide({{"id", "Q4x"}, {"label", "Mar y Sol"}}, "mar y sol"), std::nullopt);
  EXPECT_EQ(entidad_album_coincide({{"id", "Q42"}, {"label", "Mar"}}, "mar y sol"), std::nullopt);

  auto claim = [](json valor) { return json{{"mainsnak", {{"datavalue", {{"value", valor}}}}}}; };
  // A statement that says there is no value, and so carries no datavalue.
  const json sin_valor = {{"mainsnak", {{"snaktype", "novalue"}}}};
  // A statement without a value is skipped and the next one read. A value that is present but not
  // text ends the reading instead, so the 7 below hides "Ana.jpg".
  EXPECT_EQ(declaracion_texto_leer({{"claims", {{"P18", {sin_valor, claim("Ana.jpg")}}}}}, "P18"), "Ana.jpg");
  EXPECT_EQ(declaracion_texto_leer({{"claims", {{"P18", {claim(7), claim("Ana.jpg")}}}}}, "P18"), std::nullopt);
  EXPECT_EQ(declaracion_texto_leer({{"claims", {{"P18", claim("Ana.jpg")}}}}, "P18"), std::nullopt);
  EXPECT_EQ(declaracion_texto_leer({{"claims", {{"P436", {claim(kId)}}}}}, "P18"), std::nullopt);
}

TEST(FuentesPortadas, LicenciasAceptadas) {
  // "CC BY" and "Public domain" are accepted with more text after them, while "PD" and "CC0" pass
  // alone: "PD-self" and "CC0 1.0" are refused below. Case and leading spaces count.
  for (const char* si : {"CC BY-SA 4.0", "CC BY-NC 2.0", "CC BY 2.0", "PD", "CC0", "Public domain",
                         "Public domain (PD-old)"})
    EXPECT_TRUE(licencia_aceptada(si)) << si;
  for (const char* no : {"cc by 2.0", "CC-BY-SA-3.0", "GFDL", "", "PD-self", "CC0 1.0", " CC BY"})
    EXPECT_FALSE(licencia_aceptada(no)) << no;
  // The licence can arrive wrapped in HTML, so it has to be cleaned before it is compared.
  EXPECT_TRUE(licencia_aceptada(html_limpiar("<span class=\"licensetpl_short\">CC BY 4.0</span>")));
}

TEST(FuentesPortadas, HtmlLimpio) {
  struct Caso {
    std::string html;
    std::string texto;
  };
  // A tag or a stray > turns into a space, runs of blanks shrink to one and the ends are trimmed;
  // an unclosed tag takes the rest of the text with it. Entities are replaced in one pass with
  // &amp; ahead of &quot;, so &amp;quot; ends as a quote, while &amp;amp; loses one level only.
  for (const Caso& c : {
           Caso{R"(<a href="//commons.wikimedia.org/wiki/User:Uno" title="User:Uno">Fotógrafo Uno</a>)", "Fotógrafo Uno"},
           Caso{"Tom &amp;amp; Jerry", "Tom &amp; Jerry"},
           Caso{"&amp;quot;", "\""},
           Caso{"O&#39;Brien&nbsp;&amp;&nbsp;Co", "O'Brien & Co"},
           Caso{"a > b", "a b"},
           Caso{"uno<br>dos<sin cierre", "uno dos"},
           Caso{"  varias\n\tlíneas  ", "varias líneas"},
       }) {
    EXPECT_EQ(html_limpiar(c.html), c.texto) << c.html;
  }
  // Only the first 3,000 characters are read, and at most 500 kept.
  EXPECT_EQ(html_limpiar(std::string(2999, 'a') + "<b>" + "zzz"), std::string(500, 'a'));
  EXPECT_EQ(html_limpiar(std::string(600, 'a')).size(), 500u);
  // The cut comes before the trimming: 3,000 spaces use up the whole allowance and the word after
  // them is never read.
  EXPECT_EQ(html_limpiar(std::string(3000, ' ') + "tarde"), "");
}

TEST(FuentesPortadas, RegistroFresco) {
  pruebas::CarpetaTemporal t;
  const std::string imagen = (t / "k.jpg").string();
  pruebas::archivo_escribir(imagen, "\xFF\xD8\xFF");
  // The current time is a parameter, so the limits can be tested to the second without the real
  // clock.
  const std::uint64_t ahora = 1'800'000'000;
  constexpr std::uint64_t minuto = 60, dia = 86400;
  const Portada p{.ruta = imagen};
  struct Caso {
    std::uint64_t edad;
    bool con_imagen;
    bool fresco;
  };
  // The limit for an empty result is exclusive: at 899 seconds it is fresh, at exactly 900 it is
  // not. With an image on disk, 29 days is fresh and 31 is not.
  for (const Caso& c : {Caso{10 * minuto, false, true}, Caso{15 * minuto - 1, false, true}, Caso{15 * minuto, false, false},
                        Caso{16 * minuto, false, false}, Caso{29 * dia, true, true}, Caso{31 * dia, true, false}}) {
    Cache r{ahora - c.edad, c.con_imagen ? std::optional<Portada>(p) : std::nullopt};
    EXPECT_EQ(registro_fresco(r, ahora), c.fresco) << c.edad << " " << c.con_imagen;
  }
  // The subtraction is unsigned, so a record from the future would wrap round to a huge age if it
  // were not taken as 0.
  EXPECT_TRUE(registro_fresco(Cache{ahora + dia, std::nullopt}, ahora)) << "from the future: age 0";
  // The file has to go before a folder can take its path. Both records below have age 0, so it is
  // the image check alone that makes them stale.
  std::filesystem::remove(imagen);
  EXPECT_FALSE(registro_fresco(Cache{ahora, p}, ahora)) << "its image was deleted";
  std::filesystem::create_directory(imagen);
  EXPECT_FALSE(registro_fresco(Cache{ahora, p}, ahora)) << "a folder is not an image";
}

}  // namespace
}  // namespace rk::portadas
