// The records' JSON forms and how a stored record is read from the cover folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "portadas/cache_leer.h"
#include "portadas/portada.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::portadas {
namespace {

// Checks the JSON text of a cover and of the stored record that wraps it, in both directions, and
// then the lookup of a record by key in a folder. One compact literal serves throughout: it is
// parsed, compared byte for byte with what the writers give back, spliced into larger records and
// altered to provoke refusals. The parsers answer with a result that can carry an error text,
// while the folder lookup gives a record or nothing, so a missing file and a damaged one look
// alike to its caller.
const char* kPortada =
    R"({"ruta":"/c/portadas-online/k.jpg","titulo":"Mar y sol","artista":"Ana","tipo":"album",)"
    R"("fuente":"Cover Art Archive","pagina":"https://musicbrainz.org/release-group/x/cover-art",)"
    R"("autor":"Titulares de la portada; consulta la fuente","licencia":"Derechos indicados en la fuente",)"
    R"("licenciaUrl":"https://coverartarchive.org/release-group/x"})";

TEST(RegistroPortada, SeEscribeCompactoEnSuOrdenYSeReleeIgual) {
  auto p = portada_leer(kPortada);
  ASSERT_TRUE(p) << p.error();
  // Two layers are checked: the outer result says the text parsed, the inner optional says it held
  // a cover, since "null" parses well and holds none.
  ASSERT_TRUE(p->has_value());
  EXPECT_EQ(portada_a_json(*p), kPortada);
  EXPECT_EQ(portada_a_json(std::nullopt), "null");
  EXPECT_EQ(cache_a_json(Cache{1700000000, *p}), std::string(R"({"consultado":1700000000,"resultado":)") + kPortada + "}");
  EXPECT_EQ(cache_a_json(Cache{5, std::nullopt}), R"({"consultado":5,"resultado":null})");
}

TEST(RegistroPortada, FormasDeLaPortada) {
  // The array form has no field names, so the nine values are taken by position, in the same order
  // as the fields of kPortada.
  const std::string nueve = R"(["/r","t","a","artista","f","p","au","l","lu"])";
  struct Caso {
    std::string texto;
    bool imagen;            // reads as a Portada
    std::string error;      // otherwise, the start of the refusal ("" when it reads as none)
  };
  // The altered objects are cut from kPortada: kPortada + 1 skips the opening brace so an unknown
  // field can go in front, and the substr drops the closing brace so a second ruta can go at the
  // end.
  for (const Caso& c : {
           Caso{"null", false, ""},
           Caso{nueve, true, ""},
           Caso{R"({"extra":1,)" + std::string(kPortada + 1), true, ""},
           Caso{R"({"ruta":"/r"})", false, "missing field `titulo`"},
           Caso{std::string(kPortada).substr(0, std::string(kPortada).size() - 1) + R"(,"ruta":"/s"})", false,
                "duplicate field `ruta`"},
           Caso{R"(["/r","t"])", false, "invalid length 2"},
           Caso{R"({"ruta":1})", false, "invalid type"},
       }) {
    auto r = portada_leer(c.texto);
    if (c.imagen) {
      ASSERT_TRUE(r && r->has_value()) << c.texto << ": " << r.error();
    } else if (c.error.empty()) {
      ASSERT_TRUE(r && !r->has_value()) << c.texto;
    } else {
      ASSERT_FALSE(r) << c.texto;
      // rfind with position 0 is a starts-with test, so only the beginning of the refusal is fixed
      // and whatever detail follows it may vary.
      EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
    }
  }
}

TEST(RegistroPortada, FormasDelRegistro) {
  const std::string p = kPortada;
  struct Caso {
    std::string texto;
    bool se_lee;
    bool con_imagen = false;
  };
  // The time is required and must be an unsigned 64-bit integer: 18446744073709551615 (2^64 - 1)
  // is read, one more is refused, and so is 5.0 although its value is whole. The result may be
  // missing, which reads as none, but a cover that is present and incomplete spoils the whole
  // record.
  for (const Caso& c : {
           Caso{R"({"consultado":12,"resultado":null})", true},
           Caso{R"({"consultado":12})", true},
           Caso{R"({"resultado":)" + p + R"(,"consultado":18446744073709551615})", true, true},
           Caso{R"(  [7, )" + p + "]\n", true, true},
           Caso{R"([7,null])", true},
           Caso{R"({"consultado":1,"otro":[1,2],"resultado":null})", true},
           Caso{R"({"resultado":null})", false},
           Caso{R"({"consultado":-1,"resultado":null})", false},
           Caso{R"({"consultado":1.5})", false},
           Caso{R"({"consultado":5.0})", false},
           Caso{R"({"consultado":18446744073709551616})", false},
           Caso{R"({"consultado":"1"})", false},
           Caso{R"({"consultado":1,"consultado":2})", false},
           Caso{R"({"consultado":1,"resultado":{"ruta":"/r"}})", false},
           Caso{R"({"consultado":1} x)", false},
           Caso{R"({"consultado":1}{})", false},
           Caso{R"([7,null,3])", false},
           Caso{"", false},
       }) {
    auto r = cache_leer(c.texto);
    EXPECT_EQ(r.ok(), c.se_lee) << c.texto << ": " << r.error();
    if (r) {
      EXPECT_EQ(r->resultado.has_value(), c.con_imagen) << c.texto;
    }
  }
}

TEST(RegistroPortada, LecturaDesdeLaCarpeta) {
  pruebas::CarpetaTemporal t;
  const auto carpeta = carpeta_portadas(t.ruta());
  EXPECT_EQ(carpeta, t.ruta() / "portadas-online");
  EXPECT_FALSE(cache_portada_leer(carpeta, "558c8e86aa678ccf")) << "no folder yet";
  std::filesystem::create_directories(carpeta);
  auto escribir = [&](const std::string& clave, const std::string& texto) {
    pruebas::archivo_escribir(carpeta / (clave + ".json"), texto);
  };
  escribir("aaaaaaaaaaaaaaaa", R"({"consultado":99,"resultado":)" + std::string(kPortada) + "}");
  escribir("bbbbbbbbbbbbbbbb", R"({"consultado":99,"resultado":{"ruta":"/x"}})");
  escribir("cccccccccccccccc", "{no es json");
  std::filesystem::create_directory(carpeta / "dddddddddddddddd.json");

  auto hallado = cache_portada_leer(carpeta, "aaaaaaaaaaaaaaaa");
  ASSERT_TRUE(hallado);
  EXPECT_EQ(hallado->consultado, 99u);
  // The record is answered although its image does not exist: that check is the caller's.
  ASSERT_TRUE(hallado->resultado);
  EXPECT_FALSE(std::filesystem::exists(hallado->resultado->ruta));
  // In order: valid JSON whose cover lacks fields, text that is not JSON, a folder bearing a
  // record's name, and a key with no file.
  for (const char* clave : {"bbbbbbbbbbbbbbbb", "cccccccccccccccc", "dddddddddddddddd", "eeeeeeeeeeeeeeee"})
    EXPECT_FALSE(cache_portada_leer(carpeta, clave)) << clave;
  EXPECT_TRUE(std::filesystem::exists(carpeta / "cccccccccccccccc.json")) << "a bad record is left where it is";
}

}  // namespace
}  // namespace rk::portadas
