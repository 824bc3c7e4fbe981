import type { Pista } from '../tipos/catalogo';

// Which artist and album to ask the cover services about for a track. Catalogues are full
// of placeholder artists ("Varios", "Música", numbered folders); for those the artist is
// read from a title of the form "Song - Artist", or left empty so nothing is asked.

export interface DatosPortada {
  artista: string;
  album: string;
}

const NUMERO_PISTA = /^\s*\d+[ ._-]+/;
const EXTENSION = /\.(?:mp3|mp4|m4a|flac|wav|ogg|webm|mkv|aac|opus)$/i;

export function limpiarNombre(texto: string): string {
  return texto.replace(NUMERO_PISTA, '').replace(EXTENSION, '').trim();
}

const GENERICOS: ReadonlySet<string> = new Set([
  'música', 'musica', 'music', 'unknown', 'sin artista', 'artista desconocido', 'varios', 'varios artistas',
  'various artists', 'karaoke', 'audio', 'video',
]);
const NUMERADO = /^\d+\s*[-._]/;
const COLECCION = /^(?:corridos|estrenos|banda y norte(?:ño|no)|top \d)(?![A-Za-z0-9_])/iu;

// A text that names no real artist or album.
export function esGenerico(texto: string): boolean {
  return texto === '' || GENERICOS.has(texto.toLowerCase()) || NUMERADO.test(texto) || COLECCION.test(texto);
}

const GUION = /(?<=\s)-(?=\s)/;
const ENTRE_PARENTESIS = /\([^)]*\)|\[[^\]]*\]/g;
const INVITADO = /\s(?:feat|ft)\.?\s/i;

function artistaDeTitulo(titulo: string): string {
  const partes = titulo.split(GUION);
  if (partes.length !== 2) return '';
  let t = partes[1].replace(ENTRE_PARENTESIS, '');
  const coma = t.indexOf(',');
  if (coma >= 0) t = t.slice(0, coma);
  const invitado = INVITADO.exec(t);
  if (invitado) t = t.slice(0, invitado.index);
  const artista = limpiarNombre(t);
  return esGenerico(artista) ? '' : artista;
}

export function datosDePortada(pista: Pick<Pista, 'artista' | 'album' | 'titulo'> | null | undefined): DatosPortada {
  if (!pista) return { artista: '', album: '' };
  const crudo = pista.artista ?? '';
  let artista = limpiarNombre(crudo);
  if (esGenerico(crudo) || esGenerico(artista)) artista = artistaDeTitulo(pista.titulo ?? '');
  const album = limpiarNombre(pista.album ?? '');
  return { artista, album: esGenerico(album) ? '' : album };
}
