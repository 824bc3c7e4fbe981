/*
 * Pins down how an Ajustes record becomes JSON, is read back and is kept on disk. There are two
 * written forms, pretty for the file and compact, and two readers: one takes text and reports line
 * and column, the other takes an already parsed value and has no position to give. The round-trip
 * test crosses writers and readers, and the file tests check permissions, system error texts and
 * concurrent changes made through AjustesVivos. Most expectations are exact strings, so adding,
 * reordering or changing the default of a field means updating them here.
 */
#include "comun/ajustes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "comun/ajustes_vivos.h"
#include "comun/hashes.h"
#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::comun {
namespace {

namespace fs = std::filesystem;

// Compared byte for byte: key order, two-space indent, the ".0" of a whole floating value and the
// lack of a final line break are all part of the format. The compact form is derived from this
// same text, so a default is changed in one place.
const char* const kPredeterminadoBonito = R"({
  "servidor": "https://ondal.rukcantarel.com",
  "token": "",
  "usuario": "",
  "nombre": "",
  "rol": "",
  "carpetas": [],
  "volumen": 0.9,
  "brilloCantarel": 100.0,
  "precioUnidad": "creditos",
  "precioDuracionSegundos": 5,
  "portadaReposoSegundos": 10,
  "configRemotaVersion": 0,
  "permisosPreguntados": false,
  "ambienteActivo": false,
  "ambienteGenero": "",
  "kiosco": false,
  "logoUrl": "",
  "acento": "",
  "fundidoSeg": 0,
  "logoVideo": "",
  "silenciado": false,
  "aleatorio": false,
  "repetir": "no",
  "fuente": "servidor",
  "cobrarCredito": true,
  "escucharPanel": true,
  "tema": "clasico",
  "skin": "sotaval",
  "pantallaExterna": "",
  "animarPortada": true,
  "fondo": "",
  "fondoAjuste": "cover",
  "compartirUbicacion": false,
  "portadasOnline": true,
  "teclado": {
    "habilitado": true,
    "asignaciones": {},
    "repetirNavegacion": true,
    "pasoVolumen": 5,
    "monedero1Unidades": 1,
    "monedero2Unidades": 1,
    "intervaloMonedero": 250
  },
  "publicidades": [
    {
      "id": "bebidas",
      "ruta": "/publicidad/bebidas.png",
      "titulo": "Disfruta el momento",
      "subtitulo": "Tu lugar, tu música",
      "activo": true
    },
    {
      "id": "botanas",
      "ruta": "/publicidad/botanas.png",
      "titulo": "Algo rico para compartir",
      "subtitulo": "Pide tus favoritas en la barra",
      "activo": true
    },
    {
      "id": "musica",
      "ruta": "/publicidad/musica.png",
      "titulo": "Tu música, tu momento",
      "subtitulo": "Elige una canción y disfruta",
      "activo": true
    }
  ],
  "publicidadActiva": true,
  "publicidadIntervalo": 8,
  "publicidadAjuste": "cover"
})";

std::string compactar(std::string_view bonito) {
  // Drops the layout white space of the pretty form (no text value holds ", " or a line break).
  std::string s;
  bool en_texto = false;
  for (std::size_t i = 0; i < bonito.size(); ++i) {
    const char c = bonito[i];
    // Looks back a single character to spot an escaped quote, which is enough while no text value
    // ends in a backslash.
    if (c == '"' && (i == 0 || bonito[i - 1] != '\\')) en_texto = !en_texto;
    // White space is dropped only outside quotes: `"volumen": 0.9` becomes `"volumen":0.9`, while
    // "Tu lugar, tu música" keeps its spaces.
    if (!en_texto && (c == ' ' || c == '\n')) continue;
    s.push_back(c);
  }
  return s;
}

TEST(Ajustes, PredeterminadosYFormasEscritas) {
  const Ajustes p = ajustes_predeterminados();
  EXPECT_EQ(ajustes_a_texto_archivo(p), kPredeterminadoBonito);
  EXPECT_EQ(ajustes_a_json(p), compactar(kPredeterminadoBonito));
  // The built-in record differs from an empty file only in fondoAjuste.
  Ajustes vacio;
  // An empty record is what reading "{}" gives, so a file without this key reads as "" and not as
  // "cover".
  EXPECT_EQ(vacio.fondoAjuste, "");
  vacio.fondoAjuste = "cover";
  EXPECT_EQ(vacio, p);
  const auto slides = publicidades_predeterminadas();
  ASSERT_EQ(slides.size(), 3u);
  EXPECT_EQ(slides[2], (Publicidad{"musica", "/publicidad/musica.png", "Tu música, tu momento",
                                   "Elige una canción y disfruta", true}));
}

// Shared by both reader tests; the text reader's errors carry a position and the value reader's do
// not.
struct CasoLectura {
  const char* nombre;
  std::string texto;
  std::string error;  // empty: accepted
};

TEST(Ajustes, LecturaDeTexto) {
  // Columns count from 1 and usually point at the last character read. In {"token":null} the null
  // fills columns 10 to 13, so 13 is reported; a repeated key is refused at its colon, column 19,
  // before its second value is read. 4294967296 is one more than a u32 holds, and 1e2 counts as
  // floating point although it is whole. A record may also be an array of fields in order: Ajustes
  // has 39, so a fortieth element is refused.
  const std::vector<CasoLectura> casos = {
      {"vacío", "", "EOF while parsing a value at line 1 column 0"},
      {"marca de orden", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"basura tras el valor", "{}x", "trailing characters at line 1 column 3"},
      {"blancos alrededor", " \r\n\t{}\n\n ", ""},
      {"clave repetida", R"({"skin":"a","skin":"b"})", "duplicate field `skin` at line 1 column 19"},
      {"token nulo", R"({"token":null})", "invalid type: unit value, expected a string at line 1 column 13"},
      {"volumen texto", R"({"volumen":"1"})", "invalid type: string \"1\", expected f64 at line 1 column 14"},
      {"intervalo 7.5", R"({"publicidadIntervalo":7.5})",
       "invalid type: floating point `7.5`, expected u32 at line 1 column 26"},
      {"fundido -1", R"({"fundidoSeg":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 16"},
      {"fundido 2^32", R"({"fundidoSeg":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 24"},
      {"versión negativa", R"({"configRemotaVersion":-2})",
       "invalid value: integer `-2`, expected u64 at line 1 column 25"},
      {"versión 1e2", R"({"configRemotaVersion":1e2})",
       "invalid type: floating point `100.0`, expected u64 at line 1 column 26"},
      {"diapositiva sin subtítulo",
       R"({"publicidades":[{"id":"a","ruta":"r","titulo":"t","activo":true}]})",
       "missing field `subtitulo` at line 1 column 65"},
      {"diapositiva de 4", R"({"publicidades":[["a","r","t","s"]]})",
       "invalid length 4, expected struct Publicidad with 5 elements at line 1 column 34"},
      {"diapositiva de 6", R"({"publicidades":[["a","r","t","s",true,1]]})", "trailing characters at line 1 column 40"},
      {"diapositiva de 5", R"({"publicidades":[["a","r","t","s",true]]})", ""},
      {"asignación numérica", R"({"teclado":{"asignaciones":{"subir":5}}})",
       "invalid type: integer `5`, expected a string at line 1 column 37"},
      {"asignaciones en arreglo", R"({"teclado":{"asignaciones":[]}})",
       "invalid type: sequence, expected a map at line 1 column 28"},
      {"teclado nulo", R"({"teclado":null})", "invalid type: unit value, expected struct Teclado at line 1 column 15"},
      {"ajustes de 40", "[" + std::string(R"("s","t","u","n","r",[],1,1,"c",1,1,1,false,false,"",false,"","",1,"",)"
                                             R"(false,false,"no","local",true,true,"noche","brindex","",true,"","",)"
                                             R"(false,true,{},[],true,8,"cover",1])"),
       "trailing characters at line 1 column 170"},
      {"ajustes nulo", "null", "invalid type: unit value, expected struct Ajustes at line 1 column 4"},
  };
  for (const auto& c : casos) {
    auto r = ajustes_analizar(c.texto);
    // An accepted read has an empty error(), so one comparison covers accepted and refused texts.
    EXPECT_EQ(r.error(), c.error) << c.nombre;
  }
}

TEST(Ajustes, LecturaDeValorEnOrdenDeClavesYSinPosicion) {
  // A parsed array knows its length, so one that is too long is reported as "invalid length 6",
  // where the text reader only meets an unexpected element and says "trailing characters". In [1]
  // the number lands on the first field, servidor, which must be text.
  const std::vector<CasoLectura> casos = {
      // "token" sorts before "volumen": the smallest bad key is the one reported.
      {"dos errores", R"({"volumen":"x","token":null})", "invalid type: unit value, expected a string"},
      {"fundido 2^32", R"({"fundidoSeg":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"diapositiva de 4", R"({"publicidades":[["a","r","t","s"]]})",
       "invalid length 4, expected struct Publicidad with 5 elements"},
      {"diapositiva de 6", R"({"publicidades":[["a","r","t","s",true,1]]})",
       "invalid length 6, expected fewer elements in array"},
      {"ajustes de 40", "[" + std::string(R"("s","t","u","n","r",[],1,1,"c",1,1,1,false,false,"",false,"","",1,"",)"
                                             R"(false,false,"no","local",true,true,"noche","brindex","",true,"","",)"
                                             R"(false,true,{},[],true,8,"cover",1])"),
       "invalid length 40, expected fewer elements in array"},
      {"texto en arreglo", R"([1])", "invalid type: integer `1`, expected a string"},
      {"ajustes texto", R"("x")", "invalid type: string \"x\", expected struct Ajustes"},
      {"vacío", "{}", ""},
  };
  for (const auto& c : casos) {
    auto r = ajustes_analizar_valor(json::parse(c.texto));
    EXPECT_EQ(r.error(), c.error) << c.nombre;
  }
}

TEST(Ajustes, ValoresLeidos) {
  // An empty array is as valid as an empty object: every position that is missing takes its
  // default.
  for (const char* vacio : {"{}", "[]"}) {
    auto r = ajustes_analizar(vacio);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, Ajustes{}) << vacio;
    EXPECT_EQ(r->fondoAjuste, "");
    EXPECT_EQ(r->skin, "sotaval");
    // A missing list gives the three built-in slides, whereas an explicit [] further down stays
    // empty.
    EXPECT_EQ(r->publicidades, publicidades_predeterminadas());
  }

  // Mixes the tolerant cases: a whole number for a floating field, an unknown key with nested
  // content, and a key repeated inside asignaciones. That last one is a map, so the later value
  // wins, unlike a repeated field of the record, which is an error.
  auto r = ajustes_analizar(R"({"volumen":1,"publicidades":[],"desconocida":{"a":[1,2,{"b":null}]},)"
                            R"("teclado":{"asignaciones":{"subir":"ArrowUp","subir":null,"bajar":"KeyS"}}})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->volumen, 1.0);
  EXPECT_TRUE(r->publicidades.empty());
  EXPECT_EQ(r->teclado.asignaciones.at("subir"), std::nullopt);
  EXPECT_EQ(r->teclado.asignaciones.at("bajar"), "KeyS");
  const std::string escrito = ajustes_a_json(*r);
  // The 1 that was read as an integer is written back as 1.0.
  EXPECT_NE(escrito.find(R"("volumen":1.0,)"), std::string::npos);
  // Map keys are written in sorted order, not in the order read, and an empty assignment is
  // written as null.
  EXPECT_NE(escrito.find(R"("asignaciones":{"bajar":"KeyS","subir":null})"), std::string::npos);
  EXPECT_NE(escrito.find(R"("publicidades":[],)"), std::string::npos);
  // Unknown keys are not carried along, so reading and rewriting a file loses them.
  EXPECT_EQ(escrito.find("desconocida"), std::string::npos);

  for (const char* teclado : {R"({"teclado":{}})", R"({"teclado":[]})", R"({"teclado":[false]})"}) {
    auto t = ajustes_analizar(teclado);
    ASSERT_TRUE(t.ok()) << teclado;
    Teclado esperado;
    // Only the third text contains "false"; there it is the first array position, which is
    // habilitado.
    esperado.habilitado = std::string_view(teclado).find("false") == std::string_view::npos;
    EXPECT_EQ(t->teclado, esperado) << teclado;
  }

  // Six elements fill the first six fields in order and the remaining ones keep their defaults.
  auto seis = ajustes_analizar(R"(["s","t","u","n","r",["/m"]])");
  ASSERT_TRUE(seis.ok()) << seis.error();
  Ajustes esperado;
  esperado.servidor = "s";
  esperado.token = "t";
  esperado.usuario = "u";
  esperado.nombre = "n";
  esperado.rol = "r";
  esperado.carpetas = {"/m"};
  EXPECT_EQ(*seis, esperado);
}

// Every field differs from its default, so one that a writer or reader forgets or swaps shows up
// as an inequality. A new field should get an unusual value here as well.
Ajustes ajustes_raros() {
  Ajustes a = ajustes_predeterminados();
  a.servidor = "http://192.168.1.5:8080/";
  a.token = "tok\"en\\\t\x01";
  a.usuario = "ñandú";
  a.nombre = "Bar \"El Éxito\"";
  a.rol = "bar";
  a.carpetas = {"/música/a", "", "C:\\x"};
  // The sum is 0.30000000000000004 in binary floating point, so a writer that rounds to fewer
  // digits would fail the round trip.
  a.volumen = 0.1 + 0.2;
  a.brilloCantarel = 35.5;
  a.precioUnidad = "mxn";
  a.precioDuracionSegundos = 4294967295u;
  a.portadaReposoSegundos = 0;
  // The largest 64-bit unsigned value; passing through a signed integer or a double would alter
  // it.
  a.configRemotaVersion = 18446744073709551615ull;
  a.permisosPreguntados = true;
  a.ambienteActivo = true;
  a.ambienteGenero = "Cumbia";
  a.kiosco = true;
  a.logoUrl = "https://x/l.png";
  a.acento = "#a1b2c3";
  a.fundidoSeg = 8;
  a.logoVideo = "inf-izq";
  a.silenciado = true;
  a.aleatorio = true;
  a.repetir = "una";
  a.fuente = "local";
  a.cobrarCredito = false;
  a.escucharPanel = false;
  a.tema = "noche";
  a.skin = "quelmar";
  a.pantallaExterna = "HDMI-1";
  a.animarPortada = false;
  a.fondo = "/fondos/x.jpg";
  a.fondoAjuste = "contain";
  a.compartirUbicacion = true;
  a.portadasOnline = false;
  a.teclado.habilitado = false;
  // nullopt is a present key with the value null, which must not turn into an absent key.
  a.teclado.asignaciones = {{"subir", "ArrowUp"}, {"moneda", std::nullopt}};
  a.teclado.repetirNavegacion = false;
  a.teclado.pasoVolumen = 10;
  a.teclado.monedero1Unidades = 2;
  a.teclado.monedero2Unidades = 5;
  a.teclado.intervaloMonedero = 100;
  a.publicidades = {{"x", "/p/x.png", "T", "", false}};
  a.publicidadActiva = false;
  a.publicidadIntervalo = 0;
  a.publicidadAjuste = "contain";
  return a;
}

TEST(Ajustes, IdaYVueltaPorAmbosLectores) {
  // Covers the built-in record, the empty one, which differs from it in fondoAjuste, and the one
  // with unusual values.
  for (const Ajustes& a : {ajustes_predeterminados(), Ajustes{}, ajustes_raros()}) {
    const std::string bonito = ajustes_a_texto_archivo(a);
    const std::string compacto = ajustes_a_json(a);
    auto desde_bonito = ajustes_analizar(bonito);
    ASSERT_TRUE(desde_bonito.ok()) << desde_bonito.error();
    EXPECT_EQ(*desde_bonito, a);
    // The compact form goes through the value reader and the pretty one through the text reader,
    // so both writers and both readers are covered.
    auto desde_valor = ajustes_analizar_valor(json::parse(compacto));
    ASSERT_TRUE(desde_valor.ok()) << desde_valor.error();
    EXPECT_EQ(*desde_valor, a);
    EXPECT_NE(bonito.back(), '\n');
  }
  const std::string raro = ajustes_a_json(ajustes_raros());
  EXPECT_NE(raro.find(R"("token":"tok\"en\\\t\u0001")"), std::string::npos);
  EXPECT_NE(raro.find(R"("usuario":"ñandú")"), std::string::npos);
  EXPECT_NE(raro.find(R"("volumen":0.30000000000000004,"brilloCantarel":35.5,)"), std::string::npos);
}

// GoogleTest builds a new fixture for each test, so each one works in its own folder. temporal_
// must stay declared before base_, which is initialised from it.
class AjustesArchivo : public ::testing::Test {
 protected:
  static std::string leer(const fs::path& p) { return pruebas::archivo_leer(p); }
  pruebas::CarpetaTemporal temporal_{"rk-ajustes"};
  const fs::path& base_ = temporal_.ruta();
};

TEST_F(AjustesArchivo, EscribeConCarpetasYModo0600) {
  // Neither folder exists yet; writing has to create both.
  const fs::path ruta = base_ / "config" / "rukcantarel" / "ajustes.json";
  ASSERT_TRUE(ajustes_escribir(ruta, ajustes_predeterminados()).ok());
  EXPECT_EQ(leer(ruta), kPredeterminadoBonito);
  struct stat st {};
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission and special bits, so 0600 means read and
  // write for the owner and nothing else.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // An old file with wider permissions is replaced by a private one.
  ::chmod(ruta.c_str(), 0644);
  ASSERT_TRUE(ajustes_escribir(ruta, ajustes_raros()).ok());
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(*ajustes_analizar(leer(ruta)), ajustes_raros());
  // A single entry after two writes shows that no temporary file stays beside the settings.
  EXPECT_EQ(std::distance(fs::directory_iterator(ruta.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(AjustesArchivo, FallosConElTextoDelSistema) {
  std::ofstream(base_ / "archivo") << "x";
  // "archivo" is a regular file, so creating "sub" below it has to fail, and the system's reason
  // must reach the caller unchanged.
  auto hecho = ajustes_escribir(base_ / "archivo" / "sub" / "ajustes.json", Ajustes{});
  ASSERT_FALSE(hecho.ok());
  EXPECT_EQ(hecho.error(), "Not a directory (os error 20)");
  EXPECT_FALSE(fs::exists(base_ / "archivo" / "sub"));

  // The destination is a folder: refused as the opening would be.
  fs::create_directories(base_ / "carpeta.json");
  EXPECT_EQ(ajustes_escribir(base_ / "carpeta.json", Ajustes{}).error(), "Is a directory (os error 21)");

  // Root is not bound by permission bits, so this case would not fail for that user.
  if (::geteuid() != 0) {
    const fs::path ruta = base_ / "solo-lectura.json";
    std::ofstream(ruta) << "{}";
    ::chmod(ruta.c_str(), 0444);
    // Replacing a file by rename needs write permission on its folder only, so this refusal has to
    // come from the file's own mode.
    EXPECT_EQ(ajustes_escribir(ruta, Ajustes{}).error(), "Permission denied (os error 13)");
    EXPECT_EQ(leer(ruta), "{}");
  }
}

// Changes from several writers at once (a save from the page, a logout, the account's name
// from the catalogue): each lands whole, and the file ends with the record in use, never an
// older copy written last. A change that is declined or cannot be written leaves both alone.
TEST_F(AjustesArchivo, CambiosDeVariosHilosTerminanConElUltimoEnElArchivo) {
  AjustesVivos vivos;
  vivos.ruta_ajustes = base_ / "config" / "ajustes.json";
  vivos.ajustes.volumen = 0;  // counts the changes
  std::vector<std::thread> hilos;
  for (int h = 0; h < 3; ++h)
    hilos.emplace_back([&, h] {
      // h is captured by value because the outer loop changes it while the threads run; the rest
      // is by reference, which holds because the threads are joined before vivos goes away. An
      // ASSERT in here ends only its own thread's loop.
      for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(ajustes_cambiar(vivos, [&](Ajustes& a) {
          a.nombre = "hilo " + std::to_string(h) + " vuelta " + std::to_string(i);
          a.volumen = a.volumen + 1;
          return true;
        }));
    });
  for (auto& t : hilos) t.join();
  const Ajustes final = ajustes_clonar(vivos);
  // Three threads of 40 changes each add 1, giving 120. If two threads had read the same old
  // value, the total would be lower.
  EXPECT_EQ(final.volumen, 120) << "no change was lost";
  // Memory and file must agree at the end, so changing the record and writing it have to happen in
  // the same order for all threads.
  EXPECT_EQ(*ajustes_analizar(leer(vivos.ruta_ajustes)), final);

  // Returning false declines the change. The call still succeeds, but the optional inside is
  // empty, so callers must tell "declined" from "failed".
  auto nada = ajustes_cambiar(vivos, [](Ajustes& a) {
    a.nombre = "no";
    return false;
  });
  ASSERT_TRUE(nada);
  EXPECT_FALSE(nada->has_value());
  // The callback had already set the name to "no", so that edit must be thrown away and not reach
  // the shared record.
  EXPECT_EQ(ajustes_clonar(vivos), final);

  fs::remove(vivos.ruta_ajustes);
  fs::create_directories(vivos.ruta_ajustes);  // a folder where the file goes: the write fails
  auto cambio = [](Ajustes& a) {
    a.nombre = "sin disco";
    return true;
  };
  // By default a failed write also undoes the change in memory.
  EXPECT_FALSE(ajustes_cambiar(vivos, cambio));
  EXPECT_EQ(ajustes_clonar(vivos), final);
  // With conservar the failure is still reported, but the new value stays in use in memory
  // although the disk does not have it.
  EXPECT_FALSE(ajustes_cambiar(vivos, cambio, SiNoSeEscribe::conservar));
  EXPECT_EQ(ajustes_clonar(vivos).nombre, "sin disco");
}

}  // namespace
}  // namespace rk::comun
