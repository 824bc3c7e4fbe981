// The real host names of the cover services. The fake answers them all on one https port
// (and one http port), with a certificate for these names from its own CA; a client reaches
// it through CONNECT_TO routes, so its addresses keep the real names. The C++ tests check
// that this list matches the program's build constants.
export const WIKIDATA = 'www.wikidata.org';
export const COMMONS = 'commons.wikimedia.org';
export const COMMONS_ARCHIVOS = 'upload.wikimedia.org';
export const MUSICBRAINZ = 'musicbrainz.org';
export const COVER_ART_ARCHIVE = 'coverartarchive.org';
export const INTERNET_ARCHIVE = 'archive.org';
// One of the Internet Archive's numbered storage servers, where the archive's redirects end.
export const ALMACEN_ARCHIVE = 'ia800100.us.archive.org';
export const CREATIVE_COMMONS = 'creativecommons.org';

export const SERVICIOS = [WIKIDATA, COMMONS, COMMONS_ARCHIVOS, MUSICBRAINZ, COVER_ART_ARCHIVE, INTERNET_ARCHIVE,
  CREATIVE_COMMONS];

// A host that no rule allows images from, for the redirect knob "otro".
export const OTRO = 'imagenes.otro-servicio.example';

export const NOMBRES_CERTIFICADO = [...SERVICIOS, ALMACEN_ARCHIVE, '*.us.archive.org', OTRO].map((n) => `DNS:${n}`);

// CONNECT_TO routes for libcurl: every service host (and the storage server) to the fake,
// then any other host on 443 to the https port and anything else to the http port, so
// nothing a client sends through these routes can leave loopback.
export function rutasConexion(https, http) {
  return [
    ...[...SERVICIOS, ALMACEN_ARCHIVE].map((h) => `${h}:443:127.0.0.1:${https}`),
    ...[...SERVICIOS, ALMACEN_ARCHIVE].map((h) => `${h}:80:127.0.0.1:${http}`),
    `:443:127.0.0.1:${https}`,
    `::127.0.0.1:${http}`,
  ];
}
