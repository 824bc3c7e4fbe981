// What a run that comes back after a fall takes up: the player's session (its queue apart from
// its place) and the windows, in sesion.json and sesion-cola.json beside the settings.
#include "app/sesion_guardada.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/archivos_prueba.h"
#include "support/medios_temporal.h"

namespace rk::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::EventoVentana;
using namespace std::chrono_literals;

const char* const kSolicitud = "2f1c0b7e-5d4a-4c3b-9a21-0e8f7d6c5b4a";

// Track n as the page has it.
json pista(int n) {
  return {{"id", "l:/m/" + std::to_string(n) + ".mp3"},
          {"titulo", "Canción " + std::to_string(n)},
          {"artista", "Artista"},
          {"album", ""},
          {"genero", "Cumbia"},
          {"duracion", 215.5},
          {"tipo", "audio"},
          {"origen", "local"},
          {"ruta", "/m/" + std::to_string(n) + ".mp3"},
          {"portada", nullptr},
          {"cdg", nullptr},
          {"tamano", 5123456},
          {"karaoke", false},
          {"categoria", "Artista"}};
}

// A queue of n tracks; a guest's free request last.
json cola(int n) {
  json c = json::array();
  for (int i = 1; i < n; ++i) c.push_back(pista(i));
  json pedido = pista(n);
  pedido["origen"] = "servidor";
  pedido["id"] = "r:/player/media?f=" + std::to_string(n) + "#31";
  pedido["sinCobro"] = true;
  pedido["pedidoId"] = 31;
  c.push_back(pedido);
  return c;
}

// The place as the page sends it: the second track, charged, 12.5 s in.
const json kLugar = {{"indice", 1},       {"tiempo", 12.5},  {"sonando", true},
                     {"solicitud", kSolicitud}, {"cobrada", true}, {"retomadas", 0}};

LugarReproductor lugar(const json& v = kLugar) {
  auto l = lugar_leer_valor(v);
  EXPECT_TRUE(l) << v << ": " << (l ? "" : l.error());
  return l ? *l : LugarReproductor{};
}

// The page's whole queue, in place of whatever the program holds.
comun::Resultado<void> poner(SesionGuardada& s, const json& c) { return s.cola_cambiar({0, 0, -1}, c.dump()); }
comun::Resultado<void> poner(SesionGuardada& s, const std::string& texto) { return s.cola_cambiar({0, 0, -1}, texto); }

ino_t nodo(const fs::path& ruta) {
  struct stat st {};
  return ::stat(ruta.c_str(), &st) == 0 ? st.st_ino : 0;
}

class SesionGuardadaTest : public ::testing::Test {
 protected:
  // A session put as the page puts it, on disk.
  void guardar(const json& c, const json& l, SesionGuardada::Ventanas v = {}) {
    SesionGuardada s;
    s.abrir(ruta_, false);
    ASSERT_TRUE(poner(s, c));
    ASSERT_TRUE(s.lugar_poner(lugar(l)));
    s.pantalla_completa_poner(v.pantalla_completa);
    s.pantalla_poner(v.pantalla);
    ASSERT_TRUE(s.asentar(10s));
  }
  // What a run that comes back after a fall takes up.
  json retomado(SesionGuardada::Ventanas* ventanas = nullptr) {
    SesionGuardada s;
    s.abrir(ruta_, true);
    if (ventanas) *ventanas = s.ventanas_previas();
    return json::parse(s.reproductor_texto());
  }

  pruebas::CarpetaTemporal t_{"rk-sesion"};
  fs::path ruta_ = t_ / "config" / kArchivoSesion;
  fs::path ruta_cola_ = t_ / "config" / kArchivoCola;
};

TEST_F(SesionGuardadaTest, LoQueSePoneLlegaAlDiscoYLoTomaSoloUnaVueltaTrasUnaCaida) {
  guardar(cola(3), kLugar, {true, true});
  for (const auto& r : {ruta_, ruta_cola_})
    EXPECT_EQ(fs::status(r).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << r;
  {
    // The run that comes back after the fall: the page's session, with the track named.
    SesionGuardada s;
    s.abrir(ruta_, true);
    json esperado = kLugar;
    esperado["cola"] = cola(3);
    esperado["id"] = "l:/m/2.mp3";
    EXPECT_EQ(json::parse(s.reproductor_texto()), esperado);
    EXPECT_EQ(s.ventanas_previas(), (SesionGuardada::Ventanas{true, true}));
    // What it does now changes what the files hold, not what it took up.
    s.pantalla_poner(false);
    ASSERT_TRUE(s.asentar(10s));
    EXPECT_EQ(s.ventanas_previas(), (SesionGuardada::Ventanas{true, true}));
  }
  SesionGuardada::Ventanas v;
  // The place the files held stays in them while the queue was read, and after.
  EXPECT_EQ(retomado(&v)["tiempo"], 12.5);
  EXPECT_EQ(v, (SesionGuardada::Ventanas{true, false}));
  {
    // A start of the program's own takes up nothing, and the next fall finds nothing of before.
    SesionGuardada s;
    s.abrir(ruta_, false);
    EXPECT_EQ(s.reproductor_texto(), "null");
    EXPECT_EQ(s.ventanas_previas(), SesionGuardada::Ventanas{});
    EXPECT_FALSE(fs::exists(ruta_));
    EXPECT_FALSE(fs::exists(ruta_cola_));
  }
  EXPECT_TRUE(retomado(&v).is_null());
  EXPECT_EQ(v, SesionGuardada::Ventanas{});
}

// A position every 2 s for hours: the queue is not written again, and the file that changes
// stays small whatever the queue's length.
TEST_F(SesionGuardadaTest, UnaPosicionNoReescribeLaCola) {
  SesionGuardada s;
  s.abrir(ruta_, false);
  ASSERT_TRUE(poner(s, cola(4000)));
  ASSERT_TRUE(s.lugar_poner(lugar()));
  ASSERT_TRUE(s.asentar(10s));
  const ino_t escrita = nodo(ruta_cola_);
  const auto largo = fs::file_size(ruta_cola_);
  ASSERT_GT(largo, 500'000u);
  for (int i = 1; i <= 30; ++i) {
    json l = kLugar;
    l["tiempo"] = 12.5 + 2 * i;
    // a track change among them: the next one, not charged yet
    if (i == 20) l = {{"indice", 2}, {"tiempo", 0}, {"sonando", true}, {"solicitud", kSolicitud},
                      {"cobrada", false}, {"retomadas", 0}};
    if (i > 20) l["indice"] = 2;
    ASSERT_TRUE(s.lugar_poner(lugar(l)));
    if (i % 10 == 0) s.pantalla_completa_poner(i % 20 == 0);
    ASSERT_TRUE(s.asentar(10s));
  }
  EXPECT_EQ(nodo(ruta_cola_), escrita);
  EXPECT_LT(fs::file_size(ruta_), 1024u);
  EXPECT_EQ(retomado()["tiempo"], 72.5);
  EXPECT_EQ(retomado()["id"], "l:/m/3.mp3");

  // A queue that changes is written again.
  SesionGuardada otra;
  otra.abrir(ruta_, false);
  ASSERT_TRUE(poner(otra, cola(3)));
  ASSERT_TRUE(otra.asentar(10s));
  EXPECT_NE(fs::file_size(ruta_cola_), largo);
}

// The page sends the stretch of its queue that changed; the program applies it to its own copy,
// and the place stays on its track as the queue moves around it.
TEST_F(SesionGuardadaTest, CadaCambioDeLaColaSeAplicaSobreLaQueTieneElPrograma) {
  SesionGuardada s;
  s.abrir(ruta_, false);
  json c = cola(5);
  ASSERT_TRUE(poner(s, c));
  ASSERT_TRUE(s.lugar_poner(lugar()));  // on track 2
  const auto como_queda = [&](const json& esperada, std::int64_t indice) {
    ASSERT_TRUE(s.asentar(10s));
    EXPECT_EQ(json::parse(pruebas::archivo_leer(ruta_cola_)), esperada);
    json r = json::parse(s.reproductor_texto());
    EXPECT_EQ(r["cola"], esperada);
    EXPECT_EQ(r["indice"], indice);
    EXPECT_EQ(r["id"], "l:/m/2.mp3");
  };
  struct Paso {
    const char* que;
    CambioCola cambio;
    json pistas;
    std::function<void(json&)> en_la_pagina;
    std::int64_t indice;
  } pasos[] = {
      {"una al final", {5, 0, 5}, json::array({pista(6)}), [](json& q) { q.push_back(pista(6)); }, 1},
      {"la primera quitada", {0, 1, 6}, json::array(), [](json& q) { q.erase(0); }, 0},
      // the last one played next: the stretch after the current track, reordered
      {"la última como siguiente", {1, 4, 5}, json::array({pista(6), pista(3), pista(4), cola(5)[4]}),
       [](json& q) {
         json ultima = q.back();
         q.erase(q.size() - 1);
         q.insert(q.begin() + 1, ultima);
       },
       0},
  };
  for (auto& p : pasos) {
    SCOPED_TRACE(p.que);
    ASSERT_TRUE(s.cola_cambiar(p.cambio, p.pistas.dump()));
    p.en_la_pagina(c);
    como_queda(c, p.indice);
  }

  // A change for a queue of another length, or outside it, is not applied; the page sends its
  // whole queue next (CambiosRechazadosOAMedias: what the program keeps meanwhile).
  for (const auto& [cambio, error] :
       {std::pair{CambioCola{0, 0, 4}, kTextoColaDesfasada}, std::pair{CambioCola{6, 0, 5}, kTextoColaInvalida},
        std::pair{CambioCola{3, 3, 5}, kTextoColaInvalida}}) {
    auto r = s.cola_cambiar(cambio, json::array({pista(7)}).dump());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), error);
    EXPECT_EQ(r.fallo().codigo, "");
  }
  // A long stretch crosses in parts: the files keep the last whole queue until the last one.
  ASSERT_TRUE(poner(s, c));
  ASSERT_TRUE(s.asentar(10s));
  const ino_t entera = nodo(ruta_cola_);
  ASSERT_TRUE(s.cola_cambiar({0, 0, -1, true}, json::array({pista(1)}).dump()));
  ASSERT_TRUE(s.cola_cambiar({1, 0, 1, true}, json::array({pista(2)}).dump()));
  ASSERT_TRUE(s.asentar(10s));
  EXPECT_EQ(nodo(ruta_cola_), entera);
  ASSERT_TRUE(s.cola_cambiar({2, 0, 2, false}, json::array({pista(3)}).dump()));
  ASSERT_TRUE(s.asentar(10s));
  EXPECT_EQ(json::parse(pruebas::archivo_leer(ruta_cola_)), json::array({pista(1), pista(2), pista(3)}));

  // A track already in the queue cannot come in twice.
  ASSERT_TRUE(poner(s, c));
  EXPECT_FALSE(s.cola_cambiar({5, 0, 5}, json::array({pista(3)}).dump()));

  // Emptied, the place has no track left.
  ASSERT_TRUE(poner(s, c));
  ASSERT_TRUE(s.lugar_poner(lugar({{"indice", 0}, {"tiempo", 1}, {"sonando", true}, {"solicitud", nullptr},
                                   {"cobrada", false}, {"retomadas", 0}})));
  ASSERT_TRUE(s.cola_cambiar({0, 5, 5}, "[]"));
  EXPECT_EQ(s.reproductor_texto(), "null");
}

// A change refused, or left half sent by a page that was lost between its parts, costs nothing:
// a page that comes back and a run that comes back after a fall both take up the last whole
// session the program had, and the page's next change applies to that one.
TEST_F(SesionGuardadaTest, CambiosRechazadosOAMediasDejanLaUltimaSesionEntera) {
  const auto parte = [](SesionGuardada& s, CambioCola c, const json& pistas) {
    return s.cola_cambiar(c, pistas.dump());
  };
  struct Caso {
    const char* que;
    std::function<void(SesionGuardada&)> hacer;
  } casos[] = {
      {"un cambio fuera de la cola", [&](SesionGuardada& s) { EXPECT_FALSE(parte(s, {9, 0, 5}, json::array({pista(9)}))); }},
      {"una cola nueva que no se lee", [&](SesionGuardada& s) { EXPECT_FALSE(poner(s, std::string("[{\"id\": 3}]"))); }},
      {"una página perdida entre las partes",
       [&](SesionGuardada& s) { EXPECT_TRUE(parte(s, {0, 0, -1, true}, json::array({pista(11), pista(12)}))); }},
      {"una parte rechazada tras otra",
       [&](SesionGuardada& s) {
         EXPECT_TRUE(parte(s, {0, 0, -1, true}, json::array({pista(11), pista(12)})));
         EXPECT_FALSE(parte(s, {2, 0, 2, false}, json::array({pista(11)})));
       }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.que);
    SesionGuardada s;
    s.abrir(ruta_, false);
    ASSERT_TRUE(poner(s, cola(5)));
    ASSERT_TRUE(s.lugar_poner(lugar()));
    const json entera = json::parse(s.reproductor_texto());
    ASSERT_EQ(entera["cola"], cola(5));
    caso.hacer(s);
    ASSERT_TRUE(s.asentar(10s));
    // a fall now, and a page that comes back now
    EXPECT_EQ(retomado(), entera);
    EXPECT_EQ(json::parse(s.reproductor_texto()), entera);
    // the page that came back goes on from it: a song added at its end
    ASSERT_TRUE(parte(s, {5, 0, 5}, json::array({pista(6)})));
    json mas = cola(5);
    mas.push_back(pista(6));
    ASSERT_TRUE(s.asentar(10s));
    EXPECT_EQ(retomado()["cola"], mas);
    EXPECT_EQ(retomado()["id"], "l:/m/2.mp3");
  }
}

// sesion.json names the current track by its id, and is read back only up to its limit: no id
// the program keeps makes it longer, however its bytes are written.
TEST_F(SesionGuardadaTest, ElIdDeLaCancionTieneUnTopeAlGuardarComoAlLeer) {
  struct Caso {
    const char* que;
    std::string id;
    bool cabe;
  } casos[] = {
      {"el más largo, todo de bytes que se escriben escapados", std::string(kMaximoIdPista, '\x01'), true},
      {"uno más largo que el tope", "l:/" + std::string(kMaximoIdPista, 'a'), false},
      {"uno que solo no cabría en sesion.json", "l:/" + std::string(kMaximoLugar, 'a'), false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.que);
    SesionGuardada s;
    s.abrir(ruta_, false);
    ASSERT_TRUE(poner(s, cola(3)));
    ASSERT_TRUE(s.lugar_poner(lugar()));
    const json antes = json::parse(s.reproductor_texto());
    json c = cola(3);
    c[1]["id"] = caso.id;
    auto r = poner(s, c);
    EXPECT_EQ(static_cast<bool>(r), caso.cabe);
    // the page sends its place after its queue, on that track
    ASSERT_TRUE(s.lugar_poner(lugar()));
    ASSERT_TRUE(s.asentar(10s));
    EXPECT_LE(fs::file_size(ruta_), kMaximoLugar);
    const json vuelta = retomado();
    if (caso.cabe) {
      EXPECT_EQ(vuelta["id"], caso.id);
      EXPECT_EQ(vuelta["cola"], c);
    } else {
      EXPECT_EQ(r.error(), kTextoColaInvalida);
      EXPECT_EQ(vuelta, antes);
    }
  }
}

// What the files hold when the window fell between the queue's write and the place's: the place
// finds its track in the queue by its id, wherever the track now stands.
TEST_F(SesionGuardadaTest, UnLugarJuntoAOtraColaBuscaSuCancionPorSuId) {
  guardar(cola(4), kLugar);
  json otra = cola(4);
  otra.erase(0);  // the track before the current one left the queue
  pruebas::archivo_escribir(ruta_cola_, otra.dump());
  json r = retomado();
  EXPECT_EQ(r["indice"], 0);
  EXPECT_EQ(r["cola"], otra);
  otra.erase(0);  // and the current one too
  pruebas::archivo_escribir(ruta_cola_, otra.dump());
  EXPECT_TRUE(retomado().is_null());
}

// Each way a session may not be what the program writes: what comes back after a fall is not
// taken up, and the page's own send is refused alike.
struct CasoMalo {
  const char* nombre;
  std::function<void(json& lugar, json& cola)> cambiar;
};

const CasoMalo kMalos[] = {
    {"una solicitud que el programa no hace", [](json& l, json&) { l["solicitud"] = "../../<b>x</b>"; }},
    {"una solicitud en mayúsculas", [](json& l, json&) { l["solicitud"] = "2F1C0B7E-5D4A-4C3B-9A21-0E8F7D6C5B4A"; }},
    {"una solicitud de otra versión", [](json& l, json&) { l["solicitud"] = "2f1c0b7e-5d4a-1c3b-9a21-0e8f7d6c5b4a"; }},
    {"una solicitud que no es texto", [](json& l, json&) { l["solicitud"] = 7; }},
    {"cobrada sin solicitud", [](json& l, json&) { l["solicitud"] = nullptr; }},
    {"una solicitud sin canción", [](json& l, json&) { l["indice"] = -1; }},
    {"un índice bajo -1", [](json& l, json&) { l["indice"] = -2; }},
    {"un índice con decimales", [](json& l, json&) { l["indice"] = 1.5; }},
    {"un tiempo negativo", [](json& l, json&) { l["tiempo"] = -3; }},
    {"un tiempo que es texto", [](json& l, json&) { l["tiempo"] = "3"; }},
    {"retomadas negativas", [](json& l, json&) { l["retomadas"] = -1; }},
    {"sin saber si sonaba", [](json& l, json&) { l.erase("sonando"); }},
    {"una cola que no es lista", [](json&, json& c) { c = {{"id", "x"}}; }},
    {"una cola con ids repetidos", [](json&, json& c) { c[2]["id"] = c[0]["id"]; }},
    {"una pista sin ruta", [](json&, json& c) { c[0].erase("ruta"); }},
    // the page writes every field of its tracks: what a track handed back for export may leave out
    // a queue's may not
    {"una pista sin álbum", [](json&, json& c) { c[0].erase("album"); }},
    {"una pista con un título que no es texto", [](json&, json& c) { c[0]["titulo"] = 3; }},
    {"una pista con una duración negativa", [](json&, json& c) { c[0]["duracion"] = -1; }},
    {"un pedido con «sin cobro» que no es sí o no", [](json&, json& c) { c[2]["sinCobro"] = "si"; }},
    {"un pedido con un número que no es entero", [](json&, json& c) { c[2]["pedidoId"] = 3.5; }},
};

TEST_F(SesionGuardadaTest, LoQueNoEsUnaSesionDelProgramaNoSeRetoma) {
  // The files as a good session leaves them, changed in one thing each time.
  guardar(cola(3), kLugar, {true, false});
  const json archivo = json::parse(pruebas::archivo_leer(ruta_));
  ASSERT_FALSE(retomado().is_null());
  for (const auto& caso : kMalos) {
    SCOPED_TRACE(caso.nombre);
    json a = archivo, c = cola(3);
    caso.cambiar(a["reproductor"], c);
    pruebas::archivo_escribir(ruta_, a.dump());
    pruebas::archivo_escribir(ruta_cola_, c.dump());
    SesionGuardada::Ventanas v;
    EXPECT_TRUE(retomado(&v).is_null());
    // the windows are no charge: they come back all the same
    EXPECT_EQ(v, (SesionGuardada::Ventanas{true, false}));
  }
  // A file that does not read is nothing at all.
  for (const char* texto : {"", "{", "[1]", R"({"reproductor": 3, "pantallaCompleta": "si"})",
                            R"({"reproductor": null, "pantalla": true} x)"}) {
    SCOPED_TRACE(texto);
    pruebas::archivo_escribir(ruta_, texto);
    SesionGuardada::Ventanas v;
    EXPECT_TRUE(retomado(&v).is_null());
    EXPECT_EQ(v, SesionGuardada::Ventanas{});
  }
}

TEST_F(SesionGuardadaTest, LoQueEnviaLaPaginaSeRevisaIgual) {
  SesionGuardada s;
  s.abrir(ruta_, false);
  for (const auto& caso : kMalos) {
    SCOPED_TRACE(caso.nombre);
    json l = kLugar, c = cola(3);
    caso.cambiar(l, c);
    if (c == cola(3)) {
      EXPECT_FALSE(lugar_leer_valor(l));
      continue;
    }
    ASSERT_TRUE(poner(s, cola(3)));
    ASSERT_TRUE(s.lugar_poner(lugar()));
    const json antes = json::parse(s.reproductor_texto());
    auto r = poner(s, c);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kTextoColaInvalida);
    // A queue refused changes nothing of the session that was, in memory or on disk.
    EXPECT_EQ(json::parse(s.reproductor_texto()), antes);
    ASSERT_TRUE(s.asentar(10s));
    EXPECT_EQ(retomado(), antes);
  }
  // A place beyond the queue it comes after.
  ASSERT_TRUE(poner(s, cola(1)));
  auto r = s.lugar_poner(lugar());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kTextoLugarSinCola);
}

TEST_F(SesionGuardadaTest, ElTamanoTieneUnTopeAlGuardarYAlLeer) {
  // One track whose title takes the queue just past the limit: it would read otherwise.
  json c = cola(2);
  c[0]["titulo"] = "";
  const std::string sin_titulo = c.dump();
  c[0]["titulo"] = std::string(kMaximoCola - sin_titulo.size() + 1, 'a');
  const std::string grande = c.dump();
  ASSERT_EQ(grande.size(), kMaximoCola + 1);

  SesionGuardada s;
  s.abrir(ruta_, false);
  auto r = poner(s, grande);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kTextoColaGrande);
  // The page acts on it by its code: it does not send that queue again until it is shorter.
  EXPECT_EQ(r.fallo().codigo, kCodigoColaGrande);
  ASSERT_TRUE(s.asentar(10s));
  EXPECT_FALSE(fs::exists(ruta_cola_));

  guardar(cola(2), kLugar);
  pruebas::archivo_escribir(ruta_cola_, grande);
  EXPECT_TRUE(retomado().is_null());
  // The same queue one byte shorter is taken up.
  c[0]["titulo"] = std::string(kMaximoCola - sin_titulo.size(), 'a');
  pruebas::archivo_escribir(ruta_cola_, c.dump());
  EXPECT_EQ(retomado()["cola"].size(), 2u);

  // The small file is bounded too, and read before the window: a big one is nothing.
  json a = json::parse(pruebas::archivo_leer(ruta_));
  a["relleno"] = std::string(kMaximoLugar, ' ');
  pruebas::archivo_escribir(ruta_, a.dump());
  EXPECT_TRUE(retomado().is_null());
}

// sesion.json as the version before this one wrote it: the queue inside, the track not named.
TEST_F(SesionGuardadaTest, UnaSesionDeLaVersionAnteriorDaSusVentanasYNingunaCancion) {
  json viejo = kLugar;
  viejo["cola"] = cola(3);
  const json archivo = {{"reproductor", viejo}, {"pantallaCompleta", true}, {"pantalla", false}};
  pruebas::archivo_escribir(ruta_, archivo.dump());
  SesionGuardada::Ventanas v;
  EXPECT_TRUE(retomado(&v).is_null());
  EXPECT_EQ(v, (SesionGuardada::Ventanas{true, false}));
}

TEST_F(SesionGuardadaTest, LasVentanasSiguenSusEventos) {
  SesionGuardada s;
  s.abrir(ruta_, false);
  struct Caso {
    const char* ventana;
    EventoVentana evento;
    SesionGuardada::Ventanas despues;
  } casos[] = {
      {"main", EventoVentana::PantallaCompletaPuesta, {true, false}},
      {"main", EventoVentana::Redimensionada, {true, false}},
      {"pantalla", EventoVentana::Creada, {true, true}},
      // the external screen's own full screen is not the main window's
      {"pantalla", EventoVentana::PantallaCompletaQuitada, {true, true}},
      {"main", EventoVentana::PantallaCompletaQuitada, {false, true}},
      {"pantalla", EventoVentana::Destruida, {false, false}},
      {"main", EventoVentana::Creada, {false, false}},
  };
  for (const auto& c : casos) {
    sesion_ventana_atender(s, c.ventana, c.evento);
    ASSERT_TRUE(s.asentar(10s));
    SesionGuardada leida;
    leida.abrir(ruta_, true);
    EXPECT_EQ(leida.ventanas_previas(), c.despues) << c.ventana << " " << static_cast<int>(c.evento);
  }
}

}  // namespace
}  // namespace rk::app
