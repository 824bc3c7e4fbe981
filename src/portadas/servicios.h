#pragma once
// The outside cover services, fixed in the build: their public HTTPS base addresses (no
// trailing '/'; the search appends its paths and queries), the hosts images may come from,
// and the user agent of every cover request. Tests pin them; tests and the test variant of
// the program reach fakes under these same names through comun::DesviosRed.
#include <array>
#include <string_view>

namespace rk::portadas {

inline constexpr std::string_view kAgentePortadas = "RukCantarel/1.1 (https://rukcantarel.com; artwork lookup)";

inline constexpr std::string_view kWikidataApi = "https://www.wikidata.org";
inline constexpr std::string_view kCommonsSitio = "https://commons.wikimedia.org";
inline constexpr std::string_view kMusicBrainzServicio = "https://musicbrainz.org";
inline constexpr std::string_view kMusicBrainzSitio = "https://musicbrainz.org";
inline constexpr std::string_view kCoverArtArchive = "https://coverartarchive.org";
inline constexpr std::string_view kCreativeCommons = "https://creativecommons.org";

// Image hosts, compared byte for byte: the Commons file host, the Cover Art Archive and the
// Internet Archive, whose numbered storage servers end in "." and this host.
inline constexpr std::string_view kAnfitrionCommonsArchivos = "upload.wikimedia.org";
inline constexpr std::string_view kAnfitrionCoverArtArchive = "coverartarchive.org";
inline constexpr std::string_view kAnfitrionInternetArchive = "archive.org";

// Every host a cover request may be sent to (the storage servers aside).
inline constexpr std::array<std::string_view, 7> kAnfitrionesServicios = {
    "www.wikidata.org", "commons.wikimedia.org", "upload.wikimedia.org", "musicbrainz.org",
    "coverartarchive.org", "archive.org", "creativecommons.org"};

}  // namespace rk::portadas
