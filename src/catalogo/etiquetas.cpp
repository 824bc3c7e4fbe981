#include "catalogo/etiquetas.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "catalogo/adts.h"
#include "catalogo/extensiones.h"
#include "catalogo/flujo_archivo.h"
#include "comun/utf8.h"

namespace rk::catalogo {
namespace {

enum class TipoEtiqueta { id3v2, id3v1, vorbis, mp4, ape, info };

std::string bytes(const TagLib::ByteVector& v) { return std::string(v.data(), v.size()); }

// The four keys of the chosen tag: title, artist, album, genre, each the first item's
// text (none when absent or not text), plus the tag's first picture.
struct Campos {
  std::array<std::optional<TagLib::String>, 4> valores;
  std::optional<std::string> imagen;
  void imagen_ofrecer(const TagLib::ByteVector& v) {
    if (!imagen) imagen = bytes(v);
  }
};

// One tag found in the file, read only if it is the chosen one.
struct Candidata {
  TipoEtiqueta tipo;
  std::function<Campos()> leer;
};

// TagLib prints parse complaints on stderr; damaged files are expected here.
class SilencioTagLib : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

void silenciar_taglib() {
  static SilencioTagLib silencio;
  static const bool hecho = (TagLib::setDebugListener(&silencio), true);
  (void)hecho;
}

// Looks the four keys (title, artist, album, genre) up in a tag's map and keeps what
// `texto` makes of each entry found; none leaves that key absent.
template <class Mapa, class Clave, class Texto>
void valores_leer(const Mapa& mapa, const std::array<Clave, 4>& claves, Campos& c, Texto texto) {
  for (std::size_t i = 0; i < claves.size(); ++i) {
    auto it = mapa.find(claves[i]);
    if (it != mapa.end()) c.valores[i] = texto(it->second);
  }
}

Campos de_id3v2(TagLib::ID3v2::Tag* tag) {
  Campos c;
  static constexpr std::array<const char*, 4> kClaves = {"TIT2", "TPE1", "TALB", "TCON"};
  const auto& mapa = tag->frameListMap();
  valores_leer(mapa, kClaves, c, [](const TagLib::ID3v2::FrameList& marcos) -> std::optional<TagLib::String> {
    if (marcos.isEmpty()) return std::nullopt;
    auto* texto = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(marcos.front());
    if (!texto) return std::nullopt;
    const TagLib::StringList campos = texto->fieldList();
    return campos.isEmpty() ? TagLib::String() : campos.front();
  });
  if (auto& genero = c.valores[3]) {
    // A numeric genre is a reference to the standard list.
    bool numero = false;
    const int n = genero->toInt(&numero);
    if (numero && n >= 0 && n <= 255 && !TagLib::ID3v1::genre(n).isEmpty()) genero = TagLib::ID3v1::genre(n);
  }
  auto it = mapa.find("APIC");
  if (it != mapa.end()) {
    for (auto* marco : it->second) {
      if (auto* foto = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(marco)) c.imagen_ofrecer(foto->picture());
    }
  }
  return c;
}

Campos de_id3v1(TagLib::ID3v1::Tag* tag) {
  Campos c;
  c.valores = {tag->title(), tag->artist(), tag->album(), tag->genre()};
  return c;
}

Campos de_info(TagLib::RIFF::Info::Tag* tag) {
  Campos c;
  static constexpr std::array<const char*, 4> kClaves = {"INAM", "IART", "IPRD", "IGNR"};
  valores_leer(tag->fieldListMap(), kClaves, c, [](const TagLib::String& v) { return std::optional(v); });
  return c;
}

void vorbis_valores(TagLib::Ogg::XiphComment* tag, Campos& c) {
  static constexpr std::array<const char*, 4> kClaves = {"TITLE", "ARTIST", "ALBUM", "GENRE"};
  valores_leer(tag->fieldListMap(), kClaves, c, [](const TagLib::StringList& l) -> std::optional<TagLib::String> {
    if (l.isEmpty()) return std::nullopt;
    return l.front();
  });
  for (auto* foto : tag->pictureList()) c.imagen_ofrecer(foto->data());
}

Campos de_mp4(TagLib::MP4::Tag* tag) {
  Campos c;
  static const std::array<TagLib::String, 4> kClaves = {
      TagLib::String("\xC2\xA9nam", TagLib::String::UTF8), TagLib::String("\xC2\xA9" "ART", TagLib::String::UTF8),
      TagLib::String("\xC2\xA9" "alb", TagLib::String::UTF8), TagLib::String("\xC2\xA9gen", TagLib::String::UTF8)};
  const auto& mapa = tag->itemMap();
  valores_leer(mapa, kClaves, c, [](const TagLib::MP4::Item& item) -> std::optional<TagLib::String> {
    const auto textos = item.toStringList();
    if (textos.isEmpty()) return std::nullopt;
    return textos.front();
  });
  auto it = mapa.find("covr");
  if (it != mapa.end()) {
    for (const auto& foto : it->second.toCoverArtList()) c.imagen_ofrecer(foto.data());
  }
  return c;
}

Campos de_ape(TagLib::APE::Tag* tag) {
  Campos c;
  static constexpr std::array<const char*, 4> kClaves = {"TITLE", "ARTIST", "ALBUM", "GENRE"};
  const auto& mapa = tag->itemListMap();
  valores_leer(mapa, kClaves, c, [](const TagLib::APE::Item& item) -> std::optional<TagLib::String> {
    if (item.type() != TagLib::APE::Item::Text) return std::nullopt;
    const auto textos = item.values();
    return textos.isEmpty() ? TagLib::String() : textos.front();
  });
  // Pictures are binary items "Cover Art (...)": a description, a zero byte, the image.
  for (const auto& [clave, item] : mapa) {
    if (item.type() != TagLib::APE::Item::Binary || !clave.upper().startsWith("COVER ART")) continue;
    const TagLib::ByteVector datos = item.binaryData();
    const int cero = datos.find('\0');
    if (cero >= 0) c.imagen_ofrecer(datos.mid(static_cast<unsigned>(cero) + 1));
  }
  return c;
}

// A TagLib file with no format of its own, to read tags at known offsets of a raw stream.
class ArchivoCrudo : public TagLib::File {
 public:
  explicit ArchivoCrudo(TagLib::IOStream* flujo) : TagLib::File(flujo) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }
};

double segundos(const TagLib::AudioProperties* p) {
  return p ? static_cast<double>(p->lengthInMilliseconds()) / 1000.0 : 0.0;
}

// The reader's view of one opened file: its length, its tags in order, its primary type.
struct Lectura {
  bool valido = false;
  double duracion = 0;
  TipoEtiqueta primaria = TipoEtiqueta::id3v2;
  std::vector<Candidata> etiquetas;
};

// What keeps an opened file alive while its chosen tag is read.
struct Abierto {
  std::unique_ptr<TagLib::File> archivo;
  std::unique_ptr<TagLib::ID3v2::Tag> id3_crudo;
  std::unique_ptr<TagLib::ID3v1::Tag> id3v1_crudo;
};

using AbridorMedio = Lectura (*)(TagLib::IOStream& flujo, const std::filesystem::path& ruta, Abierto& a);

// Takes ownership of a freshly made file object and answers it with its own type.
template <class F, class... Args>
F& guardar(Abierto& a, Args&&... args) {
  auto* f = new F(std::forward<Args>(args)...);
  a.archivo.reset(f);
  return *f;
}

Lectura abrir_mpeg(TagLib::IOStream& flujo, const std::filesystem::path&, Abierto& a) {
  auto& f = guardar<TagLib::MPEG::File>(a, &flujo, TagLib::ID3v2::FrameFactory::instance());
  Lectura l{f.isValid(), segundos(f.audioProperties()), TipoEtiqueta::id3v2, {}};
  if (f.hasID3v2Tag()) l.etiquetas.push_back({TipoEtiqueta::id3v2, [&f] { return de_id3v2(f.ID3v2Tag()); }});
  if (f.hasAPETag()) l.etiquetas.push_back({TipoEtiqueta::ape, [&f] { return de_ape(f.APETag()); }});
  if (f.hasID3v1Tag()) l.etiquetas.push_back({TipoEtiqueta::id3v1, [&f] { return de_id3v1(f.ID3v1Tag()); }});
  return l;
}

// TagLib has no AAC reader: the length comes from the frames, the tags from an ID3v2 block
// at the start (and an ID3v1 block at the end).
Lectura abrir_adts(TagLib::IOStream& flujo, const std::filesystem::path& ruta, Abierto& a) {
  const auto duracion = adts_duracion(ruta);
  if (!duracion) return {};
  auto& f = guardar<ArchivoCrudo>(a, &flujo);
  Lectura l{true, *duracion, TipoEtiqueta::id3v2, {}};
  if (f.readBlock(3) == "ID3") {
    a.id3_crudo = std::make_unique<TagLib::ID3v2::Tag>(&f, 0);
    auto* t = a.id3_crudo.get();
    l.etiquetas.push_back({TipoEtiqueta::id3v2, [t] { return de_id3v2(t); }});
  }
  if (f.length() >= 128) {
    f.seek(-128, TagLib::File::End);
    if (f.readBlock(3) == "TAG") {
      a.id3v1_crudo = std::make_unique<TagLib::ID3v1::Tag>(&f, f.length() - 128);
      auto* t = a.id3v1_crudo.get();
      l.etiquetas.push_back({TipoEtiqueta::id3v1, [t] { return de_id3v1(t); }});
    }
  }
  return l;
}

Lectura abrir_wav(TagLib::IOStream& flujo, const std::filesystem::path&, Abierto& a) {
  auto& f = guardar<TagLib::RIFF::WAV::File>(a, &flujo);
  Lectura l{f.isValid(), segundos(f.audioProperties()), TipoEtiqueta::id3v2, {}};
  if (f.hasID3v2Tag()) l.etiquetas.push_back({TipoEtiqueta::id3v2, [&f] { return de_id3v2(f.ID3v2Tag()); }});
  if (f.hasInfoTag()) l.etiquetas.push_back({TipoEtiqueta::info, [&f] { return de_info(f.InfoTag()); }});
  return l;
}

Lectura abrir_aiff(TagLib::IOStream& flujo, const std::filesystem::path&, Abierto& a) {
  auto& f = guardar<TagLib::RIFF::AIFF::File>(a, &flujo);
  Lectura l{f.isValid(), segundos(f.audioProperties()), TipoEtiqueta::id3v2, {}};
  if (f.hasID3v2Tag()) l.etiquetas.push_back({TipoEtiqueta::id3v2, [&f] { return de_id3v2(f.tag()); }});
  return l;
}

Lectura abrir_mp4(TagLib::IOStream& flujo, const std::filesystem::path&, Abierto& a) {
  auto& f = guardar<TagLib::MP4::File>(a, &flujo);
  Lectura l{f.isValid(), segundos(f.audioProperties()), TipoEtiqueta::mp4, {}};
  if (f.hasMP4Tag()) l.etiquetas.push_back({TipoEtiqueta::mp4, [&f] { return de_mp4(f.tag()); }});
  return l;
}

Lectura abrir_flac(TagLib::IOStream& flujo, const std::filesystem::path&, Abierto& a) {
  auto& f = guardar<TagLib::FLAC::File>(a, &flujo, TagLib::ID3v2::FrameFactory::instance());
  Lectura l{f.isValid(), segundos(f.audioProperties()), TipoEtiqueta::vorbis, {}};
  if (f.hasID3v2Tag()) l.etiquetas.push_back({TipoEtiqueta::id3v2, [&f] { return de_id3v2(f.ID3v2Tag()); }});
  // Picture blocks belong with the Vorbis comments: together they are the file's own tag.
  if (f.hasXiphComment() || !f.pictureList().isEmpty()) {
    l.etiquetas.push_back({TipoEtiqueta::vorbis, [&f] {
                             Campos c;
                             for (auto* foto : f.pictureList()) c.imagen_ofrecer(foto->data());
                             if (f.hasXiphComment()) vorbis_valores(f.xiphComment(), c);
                             return c;
                           }});
  }
  if (f.hasID3v1Tag()) l.etiquetas.push_back({TipoEtiqueta::id3v1, [&f] { return de_id3v1(f.ID3v1Tag()); }});
  return l;
}

// Ogg Vorbis and Opus: the Vorbis comments are the only tag.
template <class F>
Lectura abrir_ogg(TagLib::IOStream& flujo, const std::filesystem::path&, Abierto& a) {
  auto& f = guardar<F>(a, &flujo);
  Lectura l{f.isValid(), segundos(f.audioProperties()), TipoEtiqueta::vorbis, {}};
  if (f.isValid() && f.tag()) l.etiquetas.push_back({TipoEtiqueta::vorbis, [&f] {
                                                       Campos c;
                                                       vorbis_valores(f.tag(), c);
                                                       return c;
                                                     }});
  return l;
}

Lectura abrir_ape(TagLib::IOStream& flujo, const std::filesystem::path&, Abierto& a) {
  auto& f = guardar<TagLib::APE::File>(a, &flujo);
  Lectura l{f.isValid(), segundos(f.audioProperties()), TipoEtiqueta::ape, {}};
  if (f.hasAPETag()) l.etiquetas.push_back({TipoEtiqueta::ape, [&f] { return de_ape(f.APETag()); }});
  if (f.hasID3v1Tag()) l.etiquetas.push_back({TipoEtiqueta::id3v1, [&f] { return de_id3v1(f.ID3v1Tag()); }});
  return l;
}

// Each extension maps to one file class; wma, alac and the other video containers have no
// reader and give no tags.
AbridorMedio abridor_de(std::string_view ext) {
  static const std::unordered_map<std::string_view, AbridorMedio> tabla = {
      {"mp3", abrir_mpeg}, {"aac", abrir_adts}, {"wav", abrir_wav},
      {"aif", abrir_aiff}, {"aiff", abrir_aiff}, {"m4a", abrir_mp4},
      {"mp4", abrir_mp4},  {"m4v", abrir_mp4},  {"flac", abrir_flac},
      {"ogg", abrir_ogg<TagLib::Ogg::Vorbis::File>}, {"opus", abrir_ogg<TagLib::Ogg::Opus::File>},
      {"ape", abrir_ape},
  };
  auto it = tabla.find(ext);
  return it == tabla.end() ? nullptr : it->second;
}

Etiquetas leer(FlujoArchivo& flujo, AbridorMedio abrir) {
  Etiquetas e;
  if (!abrir || !flujo.isOpen()) return e;

  // Keeps the file object alive while the chosen tag is read below.
  Abierto abierto;
  const Lectura l = abrir(flujo, flujo.name(), abierto);
  if (!l.valido) return e;
  e.leido = true;
  e.duracion = l.duracion;

  const Candidata* elegida = nullptr;
  for (const auto& c : l.etiquetas) {
    if (c.tipo == l.primaria) {
      elegida = &c;
      break;
    }
  }
  if (!elegida && !l.etiquetas.empty()) elegida = &l.etiquetas.front();
  if (!elegida) return e;

  Campos campos = elegida->leer();
  std::array<std::string, 4> textos;
  for (std::size_t i = 0; i < 4; ++i) {
    if (campos.valores[i]) textos[i] = comun::recortar_unicode(campos.valores[i]->to8Bit(true));
  }
  e.titulo = textos[0];
  e.artista = textos[1];
  e.album = textos[2];
  e.genero = textos[3];
  e.imagen = std::move(campos.imagen);
  return e;
}

}  // namespace

bool etiquetas_legibles(std::string_view extension) { return abridor_de(extension) != nullptr; }

Etiquetas etiquetas_leer(FlujoArchivo& flujo, std::string_view extension) {
  silenciar_taglib();
  try {
    return leer(flujo, abridor_de(extension));
  } catch (const std::exception&) {
    // A reader failure on a damaged file means "no tags", never a failed scan.
    return {};
  }
}

Etiquetas etiquetas_leer(const std::filesystem::path& archivo) {
  const std::string ext = extension_minusculas(archivo);
  if (!abridor_de(ext)) return {};
  FlujoArchivo flujo(archivo);
  return etiquetas_leer(flujo, ext);
}

}  // namespace rk::catalogo
