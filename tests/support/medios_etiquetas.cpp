// Tag writing for the generated media, kept apart so only tests that make media link TagLib.
#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "comun/ascii.h"
#include "support/medios_archivos.h"

namespace rk::pruebas {
namespace {

// TagLib reads a std::string as Latin-1 unless told otherwise, which would split each accented
// letter into two characters.
TagLib::String t(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }
// The explicit size keeps zero bytes inside a picture from ending it early.
TagLib::ByteVector bv(const std::string& s) { return TagLib::ByteVector(s.data(), static_cast<unsigned>(s.size())); }

// An empty text is skipped, not written, so a field already in the file keeps its value.
void textos(TagLib::Tag* tag, const EtiquetasMedio& e) {
  if (!e.titulo.empty()) tag->setTitle(t(e.titulo));
  if (!e.artista.empty()) tag->setArtist(t(e.artista));
  if (!e.album.empty()) tag->setAlbum(t(e.album));
  if (!e.genero.empty()) tag->setGenre(t(e.genero));
}

// Shared by the kinds that carry ID3v2: mp3, aac, wav and aiff.
void id3v2(TagLib::ID3v2::Tag* tag, const EtiquetasMedio& e) {
  textos(tag, e);
  if (!e.imagen) return;
  auto* apic = new TagLib::ID3v2::AttachedPictureFrame;
  apic->setMimeType("image/jpeg");
  apic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  apic->setPicture(bv(*e.imagen));
  // The tag takes ownership of the frame and frees it. Frames add up, so tagging a file twice
  // leaves two pictures.
  tag->addFrame(apic);
}

// The caller must hand the raw pointer to an addPicture(), which takes ownership; nothing here
// deletes it.
TagLib::FLAC::Picture* flac_imagen(const std::string& datos) {
  auto* p = new TagLib::FLAC::Picture;
  p->setType(TagLib::FLAC::Picture::FrontCover);
  p->setMimeType("image/jpeg");
  p->setData(bv(datos));
  return p;
}

void xiph(TagLib::Ogg::XiphComment* tag, const EtiquetasMedio& e) {
  textos(tag, e);
  if (e.imagen) tag->addPicture(flac_imagen(*e.imagen));
}

// extension() includes the dot, so ".MP3" becomes "mp3"; a path without an extension gives an
// empty string.
std::string ext_de(const std::filesystem::path& ruta) {
  std::string e = ruta.extension().string();
  if (!e.empty()) e = e.substr(1);
  return comun::ascii_minusculas(e);
}

}  // namespace

// The extension, not the content, picks the TagLib class, and each branch writes the texts and
// picture in that format's own tag. The file must already exist; an extension with no branch fails
// before the file is touched.
comun::Resultado<void> medio_etiquetar(const std::filesystem::path& ruta, const EtiquetasMedio& e) {
  const std::string ext = ext_de(ruta);
  const char* nombre = ruta.c_str();
  bool ok = false;
  if (ext == "mp3") {
    TagLib::MPEG::File f(nombre);
    // true creates the tag when the file has none; otherwise the pointer could be null.
    id3v2(f.ID3v2Tag(true), e);
    ok = f.save();
  } else if (ext == "aac") {
    // Raw AAC has no container: the ID3v2 block goes in front of the frames.
    TagLib::ID3v2::Tag tag;
    id3v2(&tag, e);
    // The old content is read while the argument is built, before archivo_escribir truncates the
    // same file. Each call puts one more block in front.
    archivo_escribir(ruta, std::string(tag.render().data(), tag.render().size()) + archivo_leer(ruta));
    ok = true;
  } else if (ext == "wav") {
    TagLib::RIFF::WAV::File f(nombre);
    id3v2(f.ID3v2Tag(), e);
    ok = f.save();
  } else if (ext == "aif" || ext == "aiff") {
    TagLib::RIFF::AIFF::File f(nombre);
    id3v2(f.tag(), e);
    ok = f.save();
  } else if (ext == "m4a" || ext == "mp4" || ext == "m4v") {
    TagLib::MP4::File f(nombre);
    textos(f.tag(), e);
    if (e.imagen) {
      TagLib::MP4::CoverArtList lista;
      lista.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, bv(*e.imagen)));
      // setItem replaces the whole cover list, so unlike the ID3v2 case a second call leaves one
      // picture.
      f.tag()->setItem("covr", lista);
    }
    ok = f.save();
  } else if (ext == "flac") {
    TagLib::FLAC::File f(nombre);
    textos(f.xiphComment(true), e);
    // FLAC keeps pictures in metadata blocks of the file, not in the Xiph comment, so xiph() is
    // not used here.
    if (e.imagen) f.addPicture(flac_imagen(*e.imagen));
    ok = f.save();
  } else if (ext == "ogg") {
    TagLib::Ogg::Vorbis::File f(nombre);
    xiph(f.tag(), e);
    ok = f.save();
  } else if (ext == "opus") {
    TagLib::Ogg::Opus::File f(nombre);
    xiph(f.tag(), e);
    ok = f.save();
  } else if (ext == "ape") {
    TagLib::APE::File f(nombre);
    auto* tag = f.APETag(true);
    textos(tag, e);
    // An APE cover item is a file name, a zero byte and then the image. The zero is added as a
    // char because inside the literal it would end the string.
    if (e.imagen) tag->setData("Cover Art (Front)", bv(std::string("cover.jpg") + '\0' + *e.imagen));
    ok = f.save();
  } else {
    return comun::Fallo{"sin etiquetas para ." + ext};
  }
  if (!ok) return comun::Fallo{"TagLib no pudo guardar " + ruta.string()};
  return {};
}

}  // namespace rk::pruebas
