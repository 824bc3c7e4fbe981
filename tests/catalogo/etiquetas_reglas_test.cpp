// Which tag and which item count, trimming, and the AAC frame count.
#include <gtest/gtest.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "catalogo/adts.h"
#include "catalogo/etiquetas.h"
#include "comun/utf8.h"
#include "support/medios_archivos.h"
#include "support/medios_temporal.h"

namespace rk::catalogo {
namespace {

using pruebas::CarpetaTemporal;
using pruebas::EtiquetasMedio;

// TagLib reads a plain char string as Latin-1, which would spoil multi-byte characters such as the
// NBSP in the blank title below.
TagLib::String u8(const char* s) { return TagLib::String(s, TagLib::String::UTF8); }

// Trimming works on code points, not bytes: U+00A0 takes two bytes and U+3000 three, and each must
// go whole. White space inside the text stays.
TEST(EtiquetasReglas, RecorteDeEspaciosUnicode) {
  const struct {
    std::string entrada, salida;
  } casos[] = {
      {"  Hola  ", "Hola"},
      {"\t\n\xC2\xA0\xE3\x80\x80Hola mundo\xE2\x80\xA9 \xC2\x85", "Hola mundo"},  // NBSP, ideographic, PS, NEL
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},                                  // zero width space is no white space
      {" \xC2\xA0 ", ""},
      {"", ""},
      {"a b", "a b"},
  };
  for (const auto& c : casos) EXPECT_EQ(comun::recortar_unicode(c.entrada), c.salida) << c.entrada;
}

TEST(EtiquetasReglas, TextosDeSoloEspaciosYPrimerItemDeCadaClave) {
  CarpetaTemporal tmp;
  const auto ruta = tmp / "tema.mp3";
  ASSERT_TRUE(pruebas::medio_crear(ruta, 1.0).ok());
  {
    // The inner block closes the file before etiquetas_leer opens it, so the reader sees what was
    // saved.
    TagLib::MPEG::File f(ruta.c_str());
    // The argument true creates the tag when the file has none; the file object owns it.
    auto* tag = f.ID3v2Tag(true);
    // Two title frames: the first, blank, decides; the second is never looked at.
    for (const char* texto : {" \xC2\xA0 ", "Real"}) {
      auto* marco = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
      marco->setText(u8(texto));
      // The tag takes ownership of the frame, so the raw new needs no delete.
      tag->addFrame(marco);
    }
    // One artist frame with two values: the first value, not both joined.
    auto* artista = new TagLib::ID3v2::TextIdentificationFrame("TPE1", TagLib::String::UTF8);
    artista->setText(TagLib::StringList(u8("Uno")).append(u8("Dos")));
    tag->addFrame(artista);
    auto* album = new TagLib::ID3v2::TextIdentificationFrame("TALB", TagLib::String::UTF8);
    album->setText(u8("   "));
    tag->addFrame(album);
    auto* genero = new TagLib::ID3v2::TextIdentificationFrame("TCON", TagLib::String::UTF8);
    genero->setText(u8("17"));  // a numeric reference to the standard list
    tag->addFrame(genero);
    ASSERT_TRUE(f.save());
  }
  const Etiquetas e = etiquetas_leer(ruta);
  EXPECT_EQ(e.titulo, "");
  EXPECT_EQ(e.artista, "Uno");
  EXPECT_EQ(e.album, "");
  // Entry 17 of the ID3v1 genre list is Rock, so the number itself must not come back as the
  // genre.
  EXPECT_EQ(e.genero, "Rock");
}

TEST(EtiquetasReglas, VorbisTomaElPrimerCampoRepetido) {
  CarpetaTemporal tmp;
  const auto ruta = tmp / "tema.ogg";
  ASSERT_TRUE(pruebas::medio_crear(ruta, 1.0).ok());
  {
    TagLib::Ogg::Vorbis::File f(ruta.c_str());
    // The argument false adds the value beside those already there; the default would replace
    // "Primero" with "Segundo" and leave nothing to choose between.
    f.tag()->addField("ARTIST", u8("Primero"), false);
    f.tag()->addField("ARTIST", u8("Segundo"), false);
    f.tag()->addField("TITLE", u8(" Tema "), false);
    ASSERT_TRUE(f.save());
  }
  const Etiquetas e = etiquetas_leer(ruta);
  EXPECT_EQ(e.artista, "Primero");
  EXPECT_EQ(e.titulo, "Tema");
}

TEST(EtiquetasReglas, UnTituloQueNoEsTextoNoCuenta) {
  CarpetaTemporal tmp;
  const auto ruta = tmp / "tema.ape";
  ASSERT_TRUE(pruebas::medio_crear(ruta, 1.0, {"", "Artista", "", "", std::nullopt}).ok());
  {
    TagLib::APE::File f(ruta.c_str());
    // The last argument marks the item as binary, so its bytes do not count as a title although
    // they spell readable text.
    f.APETag(true)->setItem("Title", TagLib::APE::Item("Title", TagLib::ByteVector("Binario"), true));
    ASSERT_TRUE(f.save());
  }
  const Etiquetas e = etiquetas_leer(ruta);
  // An unusable title does not make the read fail: the tag is there and its artist is still taken.
  EXPECT_TRUE(e.leido);
  EXPECT_EQ(e.titulo, "");
  EXPECT_EQ(e.artista, "Artista");
}

TEST(EtiquetasReglas, SinLaEtiquetaPrincipalSeUsaLaPrimeraQueHaya) {
  CarpetaTemporal tmp;
  // mp3 with only ID3v1.
  const auto mp3 = tmp / "v1.mp3";
  ASSERT_TRUE(pruebas::medio_crear(mp3, 1.0).ok());
  {
    TagLib::MPEG::File f(mp3.c_str());
    f.ID3v1Tag(true)->setTitle("Solo v1");
    f.ID3v1Tag(true)->setArtist("Viejo");
    // StripOthers removes the other tags from the file, and DoNotDuplicate keeps TagLib from
    // copying field values between ID3v1 and ID3v2.
    ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate));
  }
  // wav with only a RIFF INFO list.
  const auto wav = tmp / "info.wav";
  ASSERT_TRUE(pruebas::medio_crear(wav, 1.0).ok());
  {
    TagLib::RIFF::WAV::File f(wav.c_str());
    f.InfoTag()->setTitle("Titulo INFO");
    f.InfoTag()->setArtist("Artista INFO");
    ASSERT_TRUE(f.save(TagLib::RIFF::WAV::File::Info, TagLib::File::StripOthers));
  }
  for (const auto& [ruta, titulo, artista] : {std::tuple{mp3, "Solo v1", "Viejo"}, std::tuple{wav, "Titulo INFO", "Artista INFO"}}) {
    const Etiquetas e = etiquetas_leer(ruta);
    EXPECT_EQ(e.titulo, titulo) << ruta;
    EXPECT_EQ(e.artista, artista) << ruta;
  }
}

TEST(EtiquetasReglas, LaEtiquetaPrincipalGanaAunqueNoSeaLaPrimera) {
  CarpetaTemporal tmp;
  const auto ruta = tmp / "tema.flac";
  ASSERT_TRUE(pruebas::medio_crear(ruta, 1.0, {"Vorbis", "Artista Vorbis", "", "", std::nullopt}).ok());
  {
    TagLib::FLAC::File f(ruta.c_str());
    // The two tags hold different values, so the result shows which one was read: for FLAC the
    // Vorbis comment wins over ID3v2.
    f.ID3v2Tag(true)->setTitle("ID3");
    f.ID3v2Tag(true)->setArtist("Artista ID3");
    ASSERT_TRUE(f.save());
  }
  {
    // Opened again so that the check sees what was saved and not the tag object in memory.
    TagLib::FLAC::File f(ruta.c_str());
    ASSERT_TRUE(f.hasID3v2Tag());  // the fixture really has both tags
  }
  const Etiquetas e = etiquetas_leer(ruta);
  EXPECT_EQ(e.titulo, "Vorbis");
  EXPECT_EQ(e.artista, "Artista Vorbis");
}

// Texts and pictures come from one chosen tag. ID3v2 has the title but no picture, and the cover
// in the APE tag does not fill that gap.
TEST(EtiquetasReglas, LasImagenesSonLasDeLaEtiquetaElegida) {
  CarpetaTemporal tmp;
  const auto ruta = tmp / "tema.mp3";
  ASSERT_TRUE(pruebas::medio_crear(ruta, 1.0, {"Con ID3v2", "", "", "", std::nullopt}).ok());
  {
    TagLib::MPEG::File f(ruta.c_str());
    const std::string imagen = pruebas::imagen_bytes("\xFF\xD8\xFF", 600);
    // The value is a file name, a zero byte and the picture: 5 + 1 + 600 = 606. The length is
    // passed because the zero byte would end a C string.
    f.APETag(true)->setData("Cover Art (Front)", TagLib::ByteVector(("x.jpg" + std::string(1, '\0') + imagen).data(), 606));
    ASSERT_TRUE(f.save());
  }
  const Etiquetas e = etiquetas_leer(ruta);
  EXPECT_EQ(e.titulo, "Con ID3v2");
  EXPECT_FALSE(e.imagen);
}

TEST(EtiquetasReglas, DeVariasImagenesLaPrimera) {
  CarpetaTemporal tmp;
  const auto ruta = tmp / "tema.mp3";
  // The two pictures differ in signature and size, so the comparison cannot pass with the wrong
  // one.
  const std::string primera = pruebas::imagen_bytes("\x89PNG", 300), segunda = pruebas::imagen_bytes("GIF8", 400);
  ASSERT_TRUE(pruebas::medio_crear(ruta, 1.0, {"T", "", "", "", primera}).ok());
  ASSERT_TRUE(pruebas::medio_etiquetar(ruta, {"T", "", "", "", segunda}).ok());
  const Etiquetas e = etiquetas_leer(ruta);
  EXPECT_EQ(e.imagen, primera);
}

// ADTS frame of `largo` bytes (no CRC) at 44100 Hz with one raw data block.
std::string trama_adts(std::size_t largo) {
  // largo includes the 7 header bytes and has to fit a 13-bit field, so it must lie between 7 and
  // 8191.
  std::string t(largo, '\0');
  t[0] = static_cast<char>(0xFF);
  t[1] = static_cast<char>(0xF1);
  t[2] = static_cast<char>((1 << 6) | (4 << 2));  // AAC LC, 44100 Hz
  // The length is split over three bytes: 2 bits here, 8 in the next and 3 in the one after. For
  // 100 that gives 0, 12 and 4, and 12 * 8 + 4 = 100.
  t[3] = static_cast<char>(0x80 | ((largo >> 11) & 0x03));
  t[4] = static_cast<char>((largo >> 3) & 0xFF);
  t[5] = static_cast<char>(((largo & 0x07) << 5) | 0x1F);
  // The two low bits hold the number of raw data blocks minus one, so 0 means one block of 1024
  // samples.
  t[6] = static_cast<char>(0xFC);
  return t;
}

TEST(EtiquetasReglas, DuracionAacPorTramas) {
  CarpetaTemporal tmp;
  std::string tramas;
  // Lengths run from 100 to 104 bytes, so the reader has to step by each frame's own length. The
  // duration depends on the frame count alone, here about 10.008 s.
  for (int i = 0; i < 431; ++i) tramas += trama_adts(100 + (i % 5));  // 431 * 1024 / 44100 s
  const double esperado = 431.0 * 1024 / 44100;
  // An empty duracion means that no duration could be measured, which is not the same as zero. The
  // text in basura_delante has an explicit length, 9, because of its zero byte, and its lone 0xFF
  // must not pass for a frame start.
  const struct {
    std::string nombre, contenido;
    std::optional<double> duracion;
  } casos[] = {
      {"limpio", tramas, esperado},
      {"cortado", tramas + trama_adts(200).substr(0, 50), esperado},  // a half last frame is not counted
      {"basura_delante", std::string("\x01\x02\xFF\x00 junk", 9) + tramas, esperado},
      {"vacio", "", std::nullopt},
      {"texto", std::string(5000, 'a'), std::nullopt},
  };
  for (const auto& c : casos) {
    const auto ruta = tmp / (c.nombre + ".aac");
    pruebas::archivo_escribir(ruta, c.contenido);
    const auto d = adts_duracion(ruta);
    // Asserted first so that *c.duracion below is not read when it is empty.
    ASSERT_EQ(d.has_value(), c.duracion.has_value()) << c.nombre;
    if (d) {
      EXPECT_NEAR(*d, *c.duracion, 1e-9) << c.nombre;
    }
  }
}

TEST(EtiquetasReglas, AacConId3v2DelanteMideSoloElAudio) {
  CarpetaTemporal tmp;
  const auto ruta = tmp / "tema.aac";
  ASSERT_TRUE(pruebas::medio_crear(ruta, 3.0, {"Titulo", "", "", "", pruebas::imagen_bytes("\xFF\xD8\xFF", 5000)}).ok());
  const Etiquetas e = etiquetas_leer(ruta);
  EXPECT_EQ(e.titulo, "Titulo");
  // The 5000-byte picture in the tag must not count as playing time. The margin leaves room for
  // audio that is stored in whole frames.
  EXPECT_NEAR(e.duracion, 3.0, 0.1);
}

}  // namespace
}  // namespace rk::catalogo
