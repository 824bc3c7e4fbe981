#include "biblioteca_generar.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace rk::bench {
namespace fs = std::filesystem;
namespace {

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void escribir(const fs::path& p, const std::string& datos) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << datos;
}

struct Etiquetas {
  std::string titulo, artista, album, genero;
  const std::string* imagen = nullptr;  // embedded picture (jpeg)
};

TagLib::String t8(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

void etiquetar(const fs::path& p, const Etiquetas& e) {
  const std::string ext = p.extension().string();
  auto basicas = [&](TagLib::Tag* t) {
    t->setTitle(t8(e.titulo));
    t->setArtist(t8(e.artista));
    t->setAlbum(t8(e.album));
    t->setGenre(t8(e.genero));
  };
  const TagLib::ByteVector foto = e.imagen ? TagLib::ByteVector(e.imagen->data(), static_cast<unsigned>(e.imagen->size()))
                                           : TagLib::ByteVector();
  if (ext == ".mp3") {
    TagLib::MPEG::File f(p.c_str());
    auto* t = f.ID3v2Tag(true);
    basicas(t);
    if (e.imagen) {
      auto* marco = new TagLib::ID3v2::AttachedPictureFrame;
      marco->setMimeType("image/jpeg");
      marco->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
      marco->setPicture(foto);
      t->addFrame(marco);
    }
    f.save(TagLib::MPEG::File::ID3v2);
  } else if (ext == ".flac") {
    TagLib::FLAC::File f(p.c_str());
    basicas(f.xiphComment(true));
    if (e.imagen) {
      auto* img = new TagLib::FLAC::Picture;
      img->setMimeType("image/jpeg");
      img->setType(TagLib::FLAC::Picture::FrontCover);
      img->setData(foto);
      f.addPicture(img);
    }
    f.save();
  } else if (ext == ".ogg") {
    TagLib::Ogg::Vorbis::File f(p.c_str());
    basicas(f.tag());
    if (e.imagen) {
      auto* img = new TagLib::FLAC::Picture;
      img->setMimeType("image/jpeg");
      img->setType(TagLib::FLAC::Picture::FrontCover);
      img->setData(foto);
      f.tag()->addPicture(img);
    }
    f.save();
  } else if (ext == ".m4a" || ext == ".mp4") {
    TagLib::MP4::File f(p.c_str());
    basicas(f.tag());
    if (e.imagen) {
      TagLib::MP4::CoverArtList lista;
      lista.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, foto));
      f.tag()->setItem("covr", lista);
    }
    f.save();
  }
}

const std::array<const char*, 16> kGeneros = {"Rock",   "Pop",     "Cumbia",  "Salsa",    "Banda",   "Norteño",
                                              "Jazz",   "Blues",   "Ranchera", "Bolero",  "Reggae",  "Electrónica",
                                              "Metal",  "Trova",   "Clásica", "Ska"};

}  // namespace

void biblioteca_generar(const fs::path& plantillas, const fs::path& destino) {
  const std::array<const char*, 4> kAudio = {"mp3", "flac", "m4a", "ogg"};
  const std::string tapa = leer(plantillas / "tapa.jpg");
  std::array<std::array<std::string, 6>, 4> audio;
  for (std::size_t k = 0; k < 4; ++k)
    for (std::size_t i = 0; i < 6; ++i) audio[k][i] = leer(plantillas / ("m" + std::to_string(i) + "." + kAudio[k]));
  std::array<std::string, 3> video;
  for (std::size_t i = 0; i < 3; ++i) video[i] = leer(plantillas / ("v" + std::to_string(i) + ".mp4"));
  const std::string zip = leer(plantillas / "k.zip");
  const std::string cdg(24 * 300, '\x09');

  // 16 genres x 10 artists x 5 albums x 10 tracks = 8000 tagged audio files.
  std::size_t n = 0;
  for (std::size_t g = 0; g < kGeneros.size(); ++g) {
    for (std::size_t a = 0; a < 10; ++a) {
      const std::string artista = std::string(kGeneros[g]) + " Artista " + std::to_string(a);
      for (std::size_t b = 0; b < 5; ++b, ++n) {
        const std::size_t k = n % 4;
        const std::string album = "Álbum " + std::to_string(b) + " de " + artista;
        const fs::path carpeta = destino / "Musica" / kGeneros[g] / artista / album;
        if (n % 3 == 0) escribir(carpeta / "cover.jpg", tapa);
        for (std::size_t t = 0; t < 10; ++t) {
          const std::string titulo = "Canción " + std::to_string(t + 1) + " (" + album + ")";
          char num[8];
          std::snprintf(num, sizeof num, "%02zu", t + 1);
          const fs::path p = carpeta / (std::string(num) + " - " + titulo + "." + kAudio[k]);
          escribir(p, audio[k][(n + t) % 6]);
          if (n % 17 == 16) continue;  // a few albums without any tag
          Etiquetas e{titulo, artista, album, kGeneros[g], n % 5 == 0 ? &tapa : nullptr};
          etiquetar(p, e);
        }
      }
    }
  }
  // 1000 mp3+cdg pairs in 20 packs.
  for (std::size_t i = 0; i < 1000; ++i) {
    const fs::path carpeta = destino / "Karaoke" / ("Pack " + std::to_string(i / 50));
    const std::string nombre = std::to_string(i) + " Cantante " + std::to_string(i % 37) + " - Tema " + std::to_string(i);
    escribir(carpeta / (nombre + ".mp3"), audio[0][i % 6]);
    escribir(carpeta / (nombre + ".cdg"), cdg);
    if (i % 4) etiquetar(carpeta / (nombre + ".mp3"), {"Tema " + std::to_string(i), "Cantante " + std::to_string(i % 37), "", "Karaoke"});
  }
  // 500 karaoke zips in 10 folders.
  for (std::size_t i = 0; i < 500; ++i)
    escribir(destino / "KaraokeZip" / ("Disco " + std::to_string(i / 50)) / ("Pista_" + std::to_string(i) + "_(Karaoke).zip"), zip);
  // 500 clips in 10 folders.
  for (std::size_t i = 0; i < 500; ++i) {
    const fs::path p = destino / "Videos" / ("Clips " + std::to_string(i / 50)) / ("Clip " + std::to_string(i) + ".mp4");
    escribir(p, video[i % 3]);
    etiquetar(p, {"Clip " + std::to_string(i), "Grupo " + std::to_string(i % 23), "", "Video"});
  }
}

}  // namespace rk::bench
