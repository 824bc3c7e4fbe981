#pragma once
#include <cstddef>
#include <filesystem>

namespace rk::bench {

// Fills `destino` with a benchmark library of about `n` candidates, every file its own (no
// links) with its own name and tags, made from the template media of `plantillas`
// (m0..m5.{mp3,flac,m4a,ogg,opus,wav,aiff}, v0..v2.mp4, tapa0..tapa3.jpg):
//   80 %  tagged audio in Genre/Artist/Album folders: 40 genres, an artist for every 20
//         tracks, albums of 10; some with tag pictures, some with a folder image, a few
//         without tags; mp3, flac, m4a, ogg, opus, wav and aiff;
//   10 %  mp3 + cdg karaoke pairs in "Karaoke/Pack N";
//    5 %  karaoke zips (the audio and its graphics) in "KaraokeZip/Disco N";
//    5 %  tagged mp4 clips in "Videos/Clips N".
// Work is spread over `hilos` threads; the result does not depend on their number.
void biblioteca_generar(const std::filesystem::path& plantillas, const std::filesystem::path& destino, std::size_t n,
                        std::size_t hilos);

}  // namespace rk::bench
