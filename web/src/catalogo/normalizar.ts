import type { Pista } from '../tipos/catalogo';

// Display normalisation of tracks and the comparison keys of every filter, group and list
// of the browsing screens. Artist and genre fields come with very uneven quality: genre
// folders numbered inside one collection folder, artists that are really genre names,
// placeholder artists. The normalised tracks live only in the page.

// Unicode White_Space (JavaScript's \s misses U+0085 and counts U+FEFF).
const ESPACIO = '[\\t-\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000]';
const RE_ESPACIOS = new RegExp(`${ESPACIO}+`, 'g');
const RE_BORDES = new RegExp(`^${ESPACIO}+|${ESPACIO}+$`, 'g');
const RE_MARCAS = /[\u0300-\u036f]/g;
const RE_GUION_BAJO = /_/g;
// One or two digits, a "-", "." or ")" and at least one more character: "01 - Banda", "7.Rock".
const RE_NUMERADA = new RegExp(`^[0-9]{1,2}${ESPACIO}*[-.)]${ESPACIO}*([\\s\\S]+)$`);

// Folder names that are genres, by comparison key, with the name shown.
export const GENEROS_CARPETA: ReadonlyMap<string, string> = new Map([
  ['banda norteno', 'Banda y norteño'],
  ['corridos tumbados', 'Corridos tumbados'],
  ['rap mexicano', 'Rap mexicano'],
  ['rapmexicano', 'Rap mexicano'],
  ['reggaeton mexicano', 'Reggaetón mexicano'],
  ['rock en espanol', 'Rock en Español'],
  ['cumbias sonideras', 'Cumbias sonideras'],
]);

// Folders that are sub-genres and never an artist.
export const SUBGENEROS: ReadonlySet<string> = new Set([
  'tumbado romantico', 'corridos motivadores', 'corridos belicos', 'sad sierreno', 'corridos tumbados',
  'ska mexicano', 'rock urbano mexicano', 'rock alternativo', 'rock romantico', 'rock clasico', 'urbano espanol',
  'reggaeton clasico', 'rap melodico', 'trap latino', 'perreo', 'reggaeton moderno', 'salsa clasica',
  'bachata romantica', 'merengue de fiesta', 'salsa romantica', 'bachata moderna', 'merengue clasico',
  'merengue fiesta',
]);

// Placeholder artists, shown as no artist.
export const ARTISTAS_VACIOS: ReadonlySet<string> = new Set(['musica', 'sin artista', 'desconocido', 'unknown artist']);

const CARPETA_COLECCION = 'master musica';
export const SIN_ARTISTA = 'Sin artista';
export const SIN_GENERO = 'Sin género';

// Leading and trailing white space off.
export function recortar(texto: string): string {
  return texto.replace(RE_BORDES, '');
}

// "_" as a space, runs of white space as one space, trimmed; case and accents kept.
export function textoLimpio(texto: string): string {
  return recortar(texto.replace(RE_GUION_BAJO, ' ').replace(RE_ESPACIOS, ' '));
}

// Spanish has no casing rules of its own (only Lithuanian, Turkish and Azeri do), so the
// plain case mappings are the Spanish ones, and several times faster in the web view than
// asking for the locale on every call.
const minusculas = (t: string) => t.toLowerCase();
const mayusculas = (t: string) => t.toUpperCase();

// The comparison key: no accents, "_" as space, white space collapsed and trimmed,
// lower case by Spanish rules. "  Música_Norteña " gives "musica nortena".
export function textoClave(texto: string): string {
  return minusculas(textoLimpio(texto.normalize('NFD').replace(RE_MARCAS, '')));
}

// The genre a folder name stands for, or empty text. A numbered folder ("03 - Cumbia") is a
// genre only when numeradas; a folder in the genre table is one either way.
export function generoDeCarpeta(texto: string, numeradas = true): string {
  const m = RE_NUMERADA.exec(texto);
  const r = textoLimpio(m ? m[1] : texto);
  const tabla = GENEROS_CARPETA.get(textoClave(r));
  if (tabla !== undefined) return tabla;
  return m && numeradas ? r : '';
}

// The letter a name is filed under by the alphabet filters: "#", "A" to "Z" or "Ñ".
export function letraInicial(texto: string): string {
  const c = mayusculas(recortar(texto)).charAt(0);
  if (c === 'Ñ') return 'Ñ';
  const k = mayusculas(textoClave(c));
  return k.length === 1 && k >= 'A' && k <= 'Z' ? k : '#';
}

// The folder path a track's genre and artist may be read from: the "f" parameter of a
// server track's address, the file's own path for any other.
function caminoDe(p: Pista): string {
  const ruta = typeof p.ruta === 'string' ? p.ruta : '';
  if (p.origen !== 'servidor') return ruta;
  try {
    return new URL(ruta, 'http://pista.invalid/').searchParams.get('f') ?? '';
  } catch {
    return '';
  }
}

interface Carpetas {
  candidatas: string[];
  numeradas: boolean;
  // Position of the first candidate folder that is a genre, -1 when none, and its genre.
  c: number;
  generoC: string;
}

const SIN_CARPETAS: Carpetas = { candidatas: [], numeradas: false, c: -1, generoC: '' };

// The normalisation of a whole catalogue repeats the same folders, artists and genres
// thousands of times; one Normalizador works each of them out once.
export class Normalizador {
  private readonly claves = new Map<string, string>();
  private readonly limpios = new Map<string, string>();
  private readonly generos = [new Map<string, string>(), new Map<string, string>()];
  private readonly carpetas = new Map<string, Carpetas>();
  private previa: { carpeta: string; datos: Carpetas } | null = null;

  clave(texto: string): string {
    let k = this.claves.get(texto);
    if (k === undefined) {
      k = textoClave(texto);
      this.claves.set(texto, k);
    }
    return k;
  }

  private limpio(texto: string): string {
    let l = this.limpios.get(texto);
    if (l === undefined) {
      l = textoLimpio(texto);
      this.limpios.set(texto, l);
    }
    return l;
  }

  private genero(texto: string, numeradas: boolean): string {
    const memo = this.generos[numeradas ? 1 : 0];
    let g = memo.get(texto);
    if (g === undefined) {
      g = generoDeCarpeta(texto, numeradas);
      memo.set(texto, g);
    }
    return g;
  }

  // The folders of a path, outermost first, without the file name; worked out once per folder.
  private carpetasDe(camino: string): Carpetas {
    let c = camino.indexOf('\\') >= 0 ? camino.replace(/\\/g, '/') : camino;
    let fin = c.length;
    while (fin > 0 && c.charCodeAt(fin - 1) === 47) fin--;
    const corte = Math.max(0, c.lastIndexOf('/', fin - 1));
    // Tracks of one folder come together: most paths share the previous one's folder.
    const previa = this.previa;
    if (previa && corte === previa.carpeta.length && c.startsWith(previa.carpeta)) return previa.datos;
    c = c.slice(0, corte);
    let datos = this.carpetas.get(c);
    if (!datos) {
      const partes = c.split('/').filter((x) => x !== '');
      const m = partes.findIndex((x) => this.clave(x) === CARPETA_COLECCION);
      const numeradas = m >= 0;
      const candidatas = numeradas ? partes.slice(m + 1) : partes;
      const i = candidatas.findIndex((x) => this.genero(x, numeradas) !== '');
      datos = { candidatas, numeradas, c: i, generoC: i >= 0 ? this.genero(candidatas[i], numeradas) : '' };
      this.carpetas.set(c, datos);
    }
    this.previa = { carpeta: c, datos };
    return datos;
  }

  // The track with artista, genero and categoria as shown; the same record when nothing changes.
  pista(p: Pista): Pista {
    let artista = this.limpio(p.artista ?? '');
    let genero = this.limpio(p.genero ?? '');
    // The folders matter only for a track without genre or whose artist reads as a genre
    // folder (with numbered folders counting, the wider of the two readings).
    const { candidatas, numeradas, c, generoC } =
      genero === '' || this.genero(artista, true) !== '' ? this.carpetasDe(caminoDe(p)) : SIN_CARPETAS;
    const s = this.genero(artista, numeradas);
    if (genero === '' && c >= 0) genero = generoC;
    if (s !== '') {
      // The artist field holds a genre: the artist is the deepest folder below the genre
      // folder that is neither a genre nor a sub-genre.
      if (genero === '') genero = s;
      let elegida = '';
      for (let i = candidatas.length - 1; c >= 0 && i > c; i--) {
        const f = candidatas[i];
        if (this.genero(f, true) === '' && !SUBGENEROS.has(this.clave(f))) {
          elegida = f;
          break;
        }
      }
      artista = this.limpio(elegida);
    }
    if (ARTISTAS_VACIOS.has(this.clave(artista))) artista = '';
    const categoria = artista || SIN_ARTISTA;
    if (artista === p.artista && genero === p.genero && categoria === p.categoria) return p;
    return { ...p, artista, genero, categoria };
  }
}

export function pistaNormalizar(pista: Pista): Pista {
  return new Normalizador().pista(pista);
}

// Every track of a catalogue normalised; tracks that need no change are the same records.
export function pistasNormalizar(pistas: readonly Pista[]): Pista[] {
  const n = new Normalizador();
  return pistas.map((p) => n.pista(p));
}

export interface Conteo {
  nombre: string;
  total: number;
}

const COLADOR_NOMBRES = new Intl.Collator('es', { sensitivity: 'base', numeric: true });

// Compares names the Spanish way, ignoring case and accents, digit runs as numbers.
export function nombresComparar(a: string, b: string): number {
  return COLADOR_NOMBRES.compare(a, b);
}

// The artists or genres of a list with their number of tracks, counted by comparison key;
// the first spelling met names the entry.
export function conteosAgrupar(pistas: readonly Pista[], campo: 'artista' | 'genero', normalizador = new Normalizador()): Conteo[] {
  const vacio = campo === 'artista' ? SIN_ARTISTA : SIN_GENERO;
  const mapa = new Map<string, Conteo>();
  for (const p of pistas) {
    const nombre = p[campo] || vacio;
    const k = normalizador.clave(nombre);
    const e = mapa.get(k);
    if (e) e.total += 1;
    else mapa.set(k, { nombre, total: 1 });
  }
  return [...mapa.values()].sort((a, b) => nombresComparar(a.nombre, b.nombre));
}
