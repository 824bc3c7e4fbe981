/*
 * Fills a folder with an invented music library: tagged albums in several formats, mp3 and cdg
 * pairs, karaoke zips and video clips, all built from a handful of template files.
 * biblioteca_generar reads the templates into memory, plans the entire library as a list of tasks
 * on one thread, and only then lets several threads write it. The tasks point at the template
 * bytes instead of copying them, so the templates must outlive the threads. Names, formats, covers
 * and missing tags come from running indexes and not from chance, so the same n plans the same
 * tree again.
 */
#include "biblioteca_generar.h"

#include <archive.h>
#include <archive_entry.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/aifffile.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace rk::bench {
namespace fs = std::filesystem;
namespace {

// Copies the whole file in binary mode. A file that cannot be opened gives an empty string, not an
// error.
std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void carpeta(const fs::path& p) {
  std::error_code ec;  // another thread may make the same folder at the same time
  fs::create_directories(p, ec);
}

// The temporary stream is closed at the end of its statement, so the bytes are out of its buffer
// before etiquetar opens the same path.
void escribir(const fs::path& p, const std::string& datos) {
  carpeta(p.parent_path());
  std::ofstream(p, std::ios::binary) << datos;
}

// The encoding has to be named: TagLib reads a std::string as Latin-1 by default, which would
// garble the accented names.
TagLib::String t8(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

// The text is owned here, but the picture is borrowed: many albums point at the same cover. A null
// imagen means no embedded picture.
struct Etiquetas {
  std::string titulo, artista, album, genero;
  const std::string* imagen = nullptr;  // embedded front cover (jpeg)
};

// Returns a new object that the caller must hand to an addPicture, which takes ownership of it;
// nothing here deletes it.
TagLib::FLAC::Picture* foto_flac(const TagLib::ByteVector& datos) {
  auto* img = new TagLib::FLAC::Picture;
  img->setMimeType("image/jpeg");
  img->setType(TagLib::FLAC::Picture::FrontCover);
  img->setData(datos);
  return img;
}

// Shared by mp3, wav and aiff, which all carry ID3v2 tags here. The tag owns the picture frame
// once addFrame has it. foto is read only when e.imagen is set.
void id3v2_llenar(TagLib::ID3v2::Tag* t, const Etiquetas& e, const TagLib::ByteVector& foto) {
  t->setTitle(t8(e.titulo));
  t->setArtist(t8(e.artista));
  t->setAlbum(t8(e.album));
  t->setGenre(t8(e.genero));
  if (e.imagen) {
    auto* marco = new TagLib::ID3v2::AttachedPictureFrame;
    marco->setMimeType("image/jpeg");
    marco->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    marco->setPicture(foto);
    t->addFrame(marco);
  }
}

// Edits the tags of a file that is already on disk, choosing the TagLib class by the extension,
// which is compared exactly and in lower case. An extension outside this chain leaves the file as
// it was, so a new format needs a branch here as well as its templates.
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
    // The argument true creates the ID3v2 tag when the template has none. Saving with that flag
    // alone leaves no ID3v1 tag in the file.
    id3v2_llenar(f.ID3v2Tag(true), e, foto);
    f.save(TagLib::MPEG::File::ID3v2);
  } else if (ext == ".wav") {
    TagLib::RIFF::WAV::File f(p.c_str());
    // A wav can also carry RIFF INFO tags; only the ID3v2 one is filled and saved.
    id3v2_llenar(f.ID3v2Tag(), e, foto);
    f.save(TagLib::RIFF::WAV::File::ID3v2);
  } else if (ext == ".aiff") {
    TagLib::RIFF::AIFF::File f(p.c_str());
    id3v2_llenar(f.tag(), e, foto);
    f.save();
  } else if (ext == ".flac") {
    TagLib::FLAC::File f(p.c_str());
    basicas(f.xiphComment(true));
    // FLAC keeps pictures in metadata blocks of their own, so the picture goes to the file; in the
    // two Ogg formats below it goes inside the comment tag.
    if (e.imagen) f.addPicture(foto_flac(foto));
    f.save();
  } else if (ext == ".ogg") {
    TagLib::Ogg::Vorbis::File f(p.c_str());
    basicas(f.tag());
    if (e.imagen) f.tag()->addPicture(foto_flac(foto));
    f.save();
  } else if (ext == ".opus") {
    TagLib::Ogg::Opus::File f(p.c_str());
    basicas(f.tag());
    if (e.imagen) f.tag()->addPicture(foto_flac(foto));
    f.save();
  } else if (ext == ".m4a" || ext == ".mp4") {
    TagLib::MP4::File f(p.c_str());
    basicas(f.tag());
    if (e.imagen) {
      // The cover item of an MP4 tag is a list, even for a single picture.
      TagLib::MP4::CoverArtList lista;
      lista.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, foto));
      f.tag()->setItem("covr", lista);
    }
    f.save();
  }
}

// A karaoke zip as the shops sell them: the audio and its graphics, compressed.
void zip_escribir(const fs::path& p, const std::string& nombre, const std::string& audio, const std::string& cdg) {
  carpeta(p.parent_path());
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_zip_set_compression_deflate(a);
  archive_write_open_filename(a, p.c_str());
  // The pairs hold pointers, so neither body is copied. Both entries get the same base name, which
  // is what ties the graphics to their audio.
  for (const auto& [sufijo, datos] : {std::pair{".mp3", &audio}, std::pair{".cdg", &cdg}}) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, (nombre + sufijo).c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    // The size goes in before the header is written, because the header declares it and the data
    // that follows is held to it.
    archive_entry_set_size(e, static_cast<la_int64_t>(datos->size()));
    archive_write_header(a, e);
    archive_write_data(a, datos->data(), datos->size());
    archive_entry_free(e);
  }
  // Closing writes the zip's central directory, where readers look up the entries.
  archive_write_close(a);
  archive_write_free(a);
}

// A std::array given fewer names than its declared size still compiles and ends in null pointers,
// which must not be turned into a std::string. titulo_de, artista_de and album_de repeat the sizes
// of the tables below as plain numbers, so a table and its moduli have to change together.
const std::array<const char*, 40> kGeneros = {
    "Rock",      "Pop",        "Cumbia",   "Salsa",      "Banda",     "Norteño",   "Jazz",          "Blues",
    "Ranchera",  "Bolero",     "Reggae",   "Electrónica", "Metal",    "Trova",     "Clásica",       "Ska",
    "Bachata",   "Merengue",   "Reguetón", "Tango",      "Vallenato", "Mariachi",  "Huapango",      "Son Jarocho",
    "Flamenco",  "Bossa Nova", "Funk",     "Soul",       "Disco",     "Punk",      "Indie",         "Folk",
    "Country",   "Góspel",     "Hip Hop",  "Trap",       "Sonidera",  "Corridos",  "Grupera",       "Balada"};
const std::array<const char*, 60> kNombres = {
    "Ana",     "José",    "María",    "Jesús",   "Lucía",   "Ramón",    "Sofía",   "Andrés",  "Inés",     "Martín",
    "Raúl",    "Mónica",  "Óscar",    "Begoña",  "Julián",  "Verónica", "Adrián",  "Ángela",  "Rubén",    "Nuria",
    "Joaquín", "Belén",   "Sebastián", "Pilar",  "Tomás",   "Rocío",    "Iván",    "Consuelo", "Germán",  "Remedios",
    "Héctor",  "Dolores", "Víctor",   "Araceli", "Agustín", "Íngrid",   "Nicolás", "Guadalupe", "Simón",   "Xóchitl",
    "Fermín",  "Citlali", "Efraín",   "Noemí",   "Cristóbal", "Zoé",    "Benjamín", "Leticia", "Anselmo",  "Maite",
    "Gonzalo", "Marisol", "Emilio",   "Yolanda", "Ismael",  "Perla",    "Rodrigo", "Azucena", "Darío",    "Estefanía"};
const std::array<const char*, 70> kApellidos = {
    "García",   "Hernández", "López",    "Martínez",  "Pérez",    "González", "Rodríguez", "Sánchez",  "Ramírez",
    "Cruz",     "Flores",    "Gómez",    "Díaz",      "Reyes",    "Morales",  "Jiménez",   "Gutiérrez", "Ruiz",
    "Álvarez",  "Mendoza",   "Castillo", "Ortiz",     "Núñez",    "Vázquez",  "Chávez",    "Domínguez", "Peña",
    "Muñoz",    "Ibáñez",    "Rosales",  "Salazar",   "Cortés",   "Guzmán",   "Benítez",   "Aguilar",   "Márquez",
    "Valdés",   "Fuentes",   "Escobar",  "Quiñones",  "Montaño",  "Zúñiga",   "Beltrán",   "Cisneros",  "Ocaña",
    "Saldaña",  "Villaseñor", "Arámbula", "Toledo",   "Bermúdez", "Galván",   "Orozco",    "Carrión",   "Lozano",
    "Echeverría", "Sepúlveda", "Barragán", "Trejo",   "Solís",    "Herrán",   "Pacheco",   "Olvera",    "Mejía",
    "Velázquez", "Cárdenas", "Nava",     "Ávila",     "León",     "Andrade",  "Ríos"};
const std::array<const char*, 40> kGrupos = {
    "Tigres",   "Ángeles",   "Caminantes", "Bukis",    "Temerarios", "Rayos",    "Halcones",  "Búhos",
    "Cometas",  "Corceles",  "Piratas",    "Luceros",  "Gavilanes",  "Jilgueros", "Náufragos", "Centauros",
    "Dragones", "Coyotes",   "Gitanos",    "Trovadores", "Vagabundos", "Soñadores", "Relámpagos", "Tucanes",
    "Cardenales", "Delfines", "Alacranes",  "Venados",  "Lobos",      "Jaguares", "Bribones",  "Cóndores",
    "Marineros", "Viajeros", "Rebeldes",   "Pingüinos", "Colibríes", "Escorpiones", "Leones",  "Titanes"};
const std::array<const char*, 60> kLugares = {
    "Durango",   "Sinaloa",    "Jalisco",   "Michoacán", "Oaxaca",   "Yucatán",   "Chihuahua", "Sonora",
    "Veracruz",  "Querétaro",  "Mérida",    "Culiacán",  "Tijuana",  "Monterrey", "Zacatecas", "Nayarit",
    "Tabasco",   "Colima",     "Puebla",    "Guanajuato", "Hidalgo", "Tlaxcala",  "Campeche",  "Morelos",
    "Córdoba",   "León",       "Cádiz",     "Málaga",    "Bogotá",   "Medellín",  "Cali",      "Barranquilla",
    "Lima",      "Cusco",      "Quito",     "Guayaquil", "La Habana", "Santiago", "Valparaíso", "Asunción",
    "Montevideo", "Rosario",   "Mendoza",   "Tucumán",   "Managua",  "Tegucigalpa", "San José", "Panamá",
    "Caracas",   "Maracaibo",  "Sucre",     "Potosí",    "Cancún",   "Acapulco",  "Ensenada",  "Mazatlán",
    "Torreón",   "Saltillo",   "Pachuca",   "Toluca"};
const std::array<const char*, 50> kPalabrasA = {
    "Corazón", "Noche",   "Canción",  "Luna",    "Camino",   "Sueño",    "Lágrima", "Mañana",  "Recuerdo", "Pasión",
    "Río",     "Cielo",   "Jardín",   "Ilusión", "Destino",  "Montaña",  "Océano",  "Caricia", "Silencio", "Alegría",
    "Nostalgia", "Tormenta", "Amanecer", "Guitarra", "Estrella", "Ventana", "Corrido", "Bolero",  "Balada",  "Fiesta",
    "Promesa", "Sonrisa", "Mirada",   "Distancia", "Ausencia", "Milagro", "Paloma",  "Rosa",    "Tequila",  "Verano",
    "Invierno", "Otoño",  "Primavera", "Locura",  "Esperanza", "Traición", "Perdón",  "Regreso", "Despedida", "Aventura"};
const std::array<const char*, 40> kPalabrasB = {
    "de Fuego",    "sin Final",  "del Alma",     "en la Playa", "de Cristal", "al Amanecer", "bajo la Lluvia",
    "de Medianoche", "sin Razón", "en Silencio",  "de Papel",   "del Desierto", "de Acero",  "en el Corazón",
    "sin Ti",      "para Siempre", "de Oro",      "del Río",    "en Llamas",   "de Terciopelo", "sin Regreso",
    "de Ayer",     "por Siempre", "de Invierno", "del Norte",  "del Sur",     "en la Ciudad", "de Madrugada",
    "sin Fronteras", "de Colores", "al Viento",   "bajo la Luna", "de Canela",  "en Otoño",  "del Barrio",
    "de Mis Amores", "en Tus Ojos", "sin Medida", "de Plata",  "del Mar"};
const std::array<const char*, 60> kPalabrasC = {
    "",        " (En Vivo)",   " (Remix)",     " (Acústico)", " II",          " (Versión Larga)", " (Demo)",
    " III",    " (Mariachi)",  " (Sinfónico)", " (Unplugged)", " (Radio Edit)", " (Dueto)",   " (Instrumental)",
    " IV",     " (Balada)",    " (Cumbia)",    " (Banda)",    " (Norteña)",   " (Salsa)",        " (Edición 1985)",
    " (Edición 1992)", " (Edición 2001)", " (Edición 2010)", " (Pista)", " (Original)", " (Remasterizado)",
    " V",      " (Parte 1)",   " (Parte 2)",   " (Reprise)",  " (Intro)",     " (Maqueta)",      " (Club)",
    " (Versión Corta)", " (Homenaje)", " (Tributo)", " (Cuarteto)", " (Trío)", " (Mix 2)",   " (Mix 3)",
    " VI",     " (Sesión)",    " (Estudio)",   " (Bis)",      " (Ensayo)",    " (Popurrí)",      " (Final)",
    " VII",    " (Madrugada)", " (Versión B)", " (Versión C)", " (Lado A)",   " (Lado B)",       " VIII",
    " (En Concierto)", " (Desde Lima)", " (Desde Bogotá)", " (Desde Madrid)", " IX"};

// Distinct for every index below 50 x 40 x 60 = 120,000.
std::string titulo_de(std::size_t t) {
  // Reads t as a number with mixed digits: the first word changes fastest, the second every 50
  // titles and the suffix every 2,000. For t = 2051 the digits are 1, 1 and 1, which gives "Noche
  // sin Final (En Vivo)".
  return std::string(kPalabrasA[t % 50]) + " " + kPalabrasB[(t / 50) % 40] + kPalabrasC[(t / 2000) % 60];
}

// Distinct for every index below 2 x 2,400: a person or a group.
std::string artista_de(std::size_t k) {
  // Even k gives a person and odd k a group, both from the same m. k = 123 gives m = 61, group 21
  // and place 1: "Los Soñadores de Sinaloa". Groups run out first, at 40 x 60 = 2,400, which sets
  // the limit above.
  const std::size_t m = k / 2;
  if (k % 2 == 0) return std::string(kNombres[m % 60]) + " " + kApellidos[(m / 60) % 70];
  return std::string("Los ") + kGrupos[m % 40] + " de " + kLugares[(m / 40) % 60];
}

// The volume number keeps one artist's albums apart whatever the words are: artist 0 gets "Corazón
// al Amanecer Vol. 1" and "Ilusión de Oro Vol. 2". Different artists can share an album name,
// which is harmless to the paths because the artist's folder comes above it.
std::string album_de(std::size_t k, std::size_t j) {
  return std::string(kPalabrasA[(k * 7 + j * 13) % 50]) + " " + kPalabrasB[(k * 3 + j * 11 + 5) % 40] + " Vol. " +
         std::to_string(j + 1);
}

// One file to write: its bytes come from a template, then tags (or none).
struct Tarea {
  fs::path ruta;
  // Borrowed from the template arrays or the cdg body in biblioteca_generar, so planning a large
  // library does not multiply the audio in memory.
  const std::string* datos = nullptr;
  // Empty means the file stays byte for byte like its template.
  std::optional<Etiquetas> etiquetas;
  // A zip instead: the inner name and the audio inside.
  std::string zip_nombre;
};

// Replaces the slash, which would otherwise split a name into two folders. It is applied to paths
// only; tags keep the text as it was. Working byte by byte leaves accents whole, since UTF-8 never
// uses the slash byte inside a longer character.
std::string limpio(std::string s) {
  for (char& c : s)
    if (c == '/') c = '-';
  return s;
}

}  // namespace

// n counts songs, not files: 1,000 gives 800 album tracks, 100 mp3 and cdg pairs, 50 zips and 50
// clips, with the cover images on top. Each share is rounded down, so a small n gives fewer: 15
// makes 12 tracks and 1 pair. hilos includes the calling thread.
void biblioteca_generar(const fs::path& plantillas, const fs::path& destino, std::size_t n, std::size_t hilos) {
  // Album formats in this proportion: mp3 7, m4a 4, flac 3, ogg 3, opus 1, wav 1, aiff 1.
  const std::array<const char*, 20> kFormatos = {"mp3", "m4a", "flac", "mp3", "ogg", "mp3", "m4a", "opus", "mp3", "flac",
                                                 "ogg", "m4a", "mp3", "wav", "flac", "mp3", "ogg", "m4a", "aiff", "mp3"};
  // Every format named in kFormatos must be here too; otherwise audio[formato] further down would
  // quietly add six empty templates.
  const std::array<const char*, 7> kTipos = {"mp3", "flac", "m4a", "ogg", "opus", "wav", "aiff"};
  // A map does not move its elements when others are added, so the tasks can keep pointers into
  // it.
  std::map<std::string, std::array<std::string, 6>> audio;
  for (const char* tipo : kTipos)
    for (std::size_t i = 0; i < 6; ++i) audio[tipo][i] = leer(plantillas / ("m" + std::to_string(i) + "." + tipo));
  std::array<std::string, 3> video;
  for (std::size_t i = 0; i < 3; ++i) video[i] = leer(plantillas / ("v" + std::to_string(i) + ".mp4"));
  std::array<std::string, 4> tapas;
  for (std::size_t i = 0; i < 4; ++i) tapas[i] = leer(plantillas / ("tapa" + std::to_string(i) + ".jpg"));
  // One body serves all pairs and zips; the threads only read it.
  const std::string cdg(24 * 300, '\x09');

  std::vector<Tarea> tareas;
  // Room for the songs and the second file of each pair. Covers are not counted, so the vector may
  // still grow.
  tareas.reserve(n + n / 10);
  // 80 %: albums of ten tracks, two albums (twenty tracks) an artist, artists spread over
  // the genres.
  const std::size_t pistas = n * 8 / 10;
  // Runs on through all four sections without a reset, so a title is not used twice until
  // titulo_de wraps around.
  std::size_t t = 0;
  for (std::size_t a = 0; t < pistas; ++a) {
    const std::size_t k = a / 2, j = a % 2;
    // The k / 40 term shifts the genres by one after each full round: artist 40 goes to genre 1,
    // not 0. Without it, even genres would hold only people and odd ones only groups, because
    // artista_de chooses by the parity of k.
    const std::string genero = kGeneros[(k + k / kGeneros.size()) % kGeneros.size()];
    const std::string artista = artista_de(k);
    const std::string album = album_de(k, j);
    const std::string formato = kFormatos[a % kFormatos.size()];
    const fs::path dir = destino / genero / limpio(artista) / limpio(album);
    // Folder images and embedded ones follow separate cycles, so the albums cover each case: 0 has
    // both, 3 only the folder image, 10 only the embedded one and 1 neither. When both tests here
    // hold, as for album 27, cover.jpg wins.
    if (a % 3 == 0) tareas.push_back({dir / "cover.jpg", &tapas[a % 4], std::nullopt, {}});
    else if (a % 11 == 5) tareas.push_back({dir / "Portada del Álbum.jpg", &tapas[(a + 1) % 4], std::nullopt, {}});
    // The second condition can cut the last album short: 85 tracks make eight full albums and one
    // of five.
    for (std::size_t i = 0; i < 10 && t < pistas; ++i, ++t) {
      char num[8];
      std::snprintf(num, sizeof num, "%02zu", i + 1);
      const std::string titulo = titulo_de(t);
      // An album keeps one format, but its tracks rotate through the six templates, starting at a
      // different one in the next album.
      Tarea tarea{dir / (std::string(num) + " - " + limpio(titulo) + "." + formato), &audio[formato][(a + i) % 6],
                  std::nullopt, {}};
      // A few albums without any tag.
      if (a % 17 != 16) tarea.etiquetas = Etiquetas{titulo, artista, album, genero, a % 5 == 0 ? &tapas[a % 4] : nullptr};
      tareas.push_back(std::move(tarea));
    }
  }
  // 10 %: mp3 + cdg pairs, a hundred a pack; three in four tagged.
  for (std::size_t i = 0; i < n / 10; ++i, ++t) {
    const fs::path dir = destino / "Karaoke" / ("Pack " + std::to_string(i / 100));
    // Starts again from artist 0, so these singers overlap with the album artists.
    const std::string cantante = artista_de(i % 1500);
    const std::string tema = titulo_de(t);
    // Cleaned once and used for both files, so the mp3 and its cdg cannot end up with different
    // base names.
    const std::string nombre = limpio(cantante + " - " + tema);
    Tarea tarea{dir / (nombre + ".mp3"), &audio["mp3"][i % 6], std::nullopt, {}};
    // Every fourth pair stays untagged, which leaves singer and song readable only in the file
    // name.
    if (i % 4) tarea.etiquetas = Etiquetas{tema, cantante, "", "Karaoke"};
    tareas.push_back(std::move(tarea));
    tareas.push_back({dir / (nombre + ".cdg"), &cdg, std::nullopt, {}});
  }
  // 5 %: karaoke zips, a hundred a folder.
  for (std::size_t i = 0; i < n / 20; ++i, ++t) {
    // Since 7 shares no factor with 3,000, the steps reach each of those artists before repeating
    // one; the clips do the same with 3 and 4,000.
    const std::string nombre = limpio(artista_de((i * 7) % 3000) + " - " + titulo_de(t) + " (Karaoke)");
    // The same name goes to the zip and to the entries inside. Being non-empty, it is also what
    // makes the worker write a zip.
    Tarea tarea{destino / "KaraokeZip" / ("Disco " + std::to_string(i / 100)) / (nombre + ".zip"), &audio["mp3"][i % 6],
                std::nullopt, nombre};
    tareas.push_back(std::move(tarea));
  }
  // 5 %: tagged clips, a hundred a folder.
  for (std::size_t i = 0; i < n / 20; ++i, ++t) {
    const std::string grupo = artista_de((i * 3 + 1) % 4000);
    const std::string titulo = titulo_de(t);
    // The .mp4 ending sends the clip through the MP4 branch of etiquetar, without a picture.
    tareas.push_back({destino / "Videos" / ("Clips " + std::to_string(i / 100)) / limpio(grupo + " - " + titulo + ".mp4"),
                      &video[i % 3], Etiquetas{titulo, grupo, "", "Video"}, {}});
  }

  // fetch_add hands each index to one thread only, and a thread stops at its first index past the
  // end. The task list is no longer changed from here on, so it is read without a lock.
  std::atomic<std::size_t> siguiente{0};
  auto trabajar = [&] {
    for (std::size_t i; (i = siguiente.fetch_add(1)) < tareas.size();) {
      const Tarea& ta = tareas[i];
      // Tested first because datos holds the audio to pack here, not the content of the file
      // itself.
      if (!ta.zip_nombre.empty()) {
        zip_escribir(ta.ruta, ta.zip_nombre, *ta.datos, cdg);
        continue;
      }
      escribir(ta.ruta, *ta.datos);
      if (ta.etiquetas) etiquetar(ta.ruta, *ta.etiquetas);
    }
  };
  std::vector<std::thread> trabajadores;
  // Counts from 1 because the calling thread works too: 4 starts three more, while 0 or 1 starts
  // none.
  for (std::size_t h = 1; h < hilos; ++h) trabajadores.emplace_back(trabajar);
  trabajar();
  // The threads use local tasks and templates by reference, so they must all end before this
  // function returns.
  for (auto& h : trabajadores) h.join();
}

}  // namespace rk::bench
