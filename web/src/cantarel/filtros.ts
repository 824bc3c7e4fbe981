import type { Pista } from '../tipos/catalogo';
import type { IndiceCatalogo } from '../catalogo/indice';
import { textoBusqueda } from '../catalogo/busqueda';
import { conteosAgrupar, letraInicial, SIN_ARTISTA, SIN_GENERO, textoClave, type Conteo } from '../catalogo/normalizar';
import type { IdSkin } from './skins';
import type { EntradaArtista, Pestana } from './navegacion';

// The lists of the jukebox view: which tracks the filters keep, how the second and third
// skins group them, and the rows a list shows. Positions refer to the index's normalised
// tracks, so no filter works a key out again.

export const LIMITE_LISTA = 400;

const COLADOR_ARTISTAS = new Intl.Collator('es', { sensitivity: 'base' });

export type TipoQuelmar = 'audio' | 'video' | 'karaoke';
export type TipoBrindex = 'musica' | 'karaokes' | 'videos';
export type VistaQuelmar = 'general' | 'artistas' | 'generos';

export interface Filtros {
  skin: IdSkin;
  pestana: Pestana;
  fuente: 'local' | 'servidor';
  favoritos: ReadonlySet<string>;
  descargas: ReadonlySet<string>;
  tipo: TipoQuelmar | null;
  tipoBrindex: TipoBrindex;
  genero: string | null;
  artista: string | null;
  letra: string | null;
  busqueda: string;
}

const esKaraoke = (p: Pista) => p.karaoke === true;
const esVideo = (p: Pista) => p.tipo === 'video' && !esKaraoke(p);

function pasaTipoBrindex(p: Pista, t: TipoBrindex): boolean {
  if (t === 'karaokes') return esKaraoke(p);
  if (t === 'videos') return esVideo(p);
  return !esKaraoke(p) && p.tipo !== 'video';
}

function pasaTipo(p: Pista, t: TipoQuelmar): boolean {
  if (t === 'karaoke') return esKaraoke(p);
  if (t === 'video') return esVideo(p);
  return !esKaraoke(p) && !esVideo(p);
}

// Positions of the tracks the filters keep, in catalogue order.
export function filtrar(indice: IndiceCatalogo, f: Filtros): number[] {
  const { normalizadas } = indice;
  const cola = f.pestana === 'cola';
  const favoritos = f.pestana === 'favoritos' && f.fuente === 'servidor' ? f.favoritos : null;
  const descargas = f.pestana === 'descargas' ? f.descargas : null;
  const tipoBrindex = f.skin === 'brindex' && !cola ? f.tipoBrindex : null;
  const tipo = f.skin === 'quelmar' ? f.tipo : null;
  const genero = !cola && f.genero !== null ? textoClave(f.genero) : null;
  const artista = !cola && f.artista !== null ? textoClave(f.artista) : null;
  const letra = !cola ? f.letra : null;
  const q = !cola ? textoBusqueda(f.busqueda) : '';
  const coinciden = q !== '' ? indice.busquedas().coincidencias(q) : null;

  const candidatas = artista !== null ? indice.posicionesCategoria(artista) : null;
  const total = candidatas ? candidatas.length : normalizadas.length;
  const salida: number[] = [];
  for (let j = 0; j < total; j++) {
    const i = candidatas ? candidatas[j] : j;
    const p = normalizadas[i];
    // An empty set answers without building the whole text of a path kept in parts.
    if (favoritos && (favoritos.size === 0 || !favoritos.has(p.ruta))) continue;
    if (descargas && (descargas.size === 0 || !descargas.has(p.ruta))) continue;
    if (tipoBrindex && !pasaTipoBrindex(p, tipoBrindex)) continue;
    if (tipo && !pasaTipo(p, tipo)) continue;
    if (genero !== null && indice.clavesGenero[i] !== genero) continue;
    if (letra !== null && indice.letras[i] !== letra) continue;
    if (coinciden && coinciden[i] === 0) continue;
    salida.push(i);
  }
  return salida;
}

export interface Grupo {
  clave: string;
  nombre: string;
  total: number;
  portada: string | null;
  origen: string;
  icono: 'mic-fill' | 'film' | 'music-note-beamed';
  ruta: string;
  pistas: Pista[];
}

function iconoDe(p: Pista): Grupo['icono'] {
  if (esKaraoke(p)) return 'mic-fill';
  return p.tipo === 'video' ? 'film' : 'music-note-beamed';
}

// The groups of the second and third skins: one per comparison key of the group's name, in
// order of first appearance (by name for the artists view of the third skin).
export function agrupar(indice: IndiceCatalogo, posiciones: readonly number[] | null, vista: VistaQuelmar): Grupo[] {
  const { normalizadas } = indice;
  const porGenero = vista === 'generos';
  const mapa = new Map<string, Grupo>();
  const n = posiciones ? posiciones.length : normalizadas.length;
  for (let j = 0; j < n; j++) {
    const i = posiciones ? posiciones[j] : j;
    const p = normalizadas[i];
    let nombre: string;
    let clave: string;
    if (porGenero) {
      nombre = p.genero || SIN_GENERO;
      clave = indice.clavesGenero[i];
    } else if (p.categoria) {
      nombre = p.categoria;
      clave = indice.clavesCategoria[i];
    } else {
      nombre = p.artista || SIN_ARTISTA;
      clave = textoClave(nombre);
    }
    let g = mapa.get(clave);
    if (!g) {
      g = { clave, nombre, total: 0, portada: null, origen: p.origen, icono: iconoDe(p), ruta: p.ruta, pistas: [] };
      mapa.set(clave, g);
    }
    g.total += 1;
    g.pistas.push(p);
    if (g.portada === null && p.portada) {
      g.portada = p.portada;
      g.origen = p.origen;
    }
  }
  const grupos = [...mapa.values()];
  if (vista === 'artistas') grupos.sort((a, b) => COLADOR_ARTISTAS.compare(a.nombre, b.nombre));
  return grupos;
}

// The artists the arrows move through: all of them, or those of the chosen genre.
export type Artista = EntradaArtista & Conteo;

// Kept per catalogue and genre key: a guest goes back and forth between the same genres, and
// each list of a large library is thousands of entries made again otherwise.
const artistasPorGenero = new WeakMap<IndiceCatalogo, Map<string | null, Artista[]>>();

export function artistasDe(indice: IndiceCatalogo, genero: string | null): Artista[] {
  const k = genero === null ? null : textoClave(genero);
  let hechas = artistasPorGenero.get(indice);
  if (!hechas) {
    hechas = new Map();
    artistasPorGenero.set(indice, hechas);
  }
  let artistas = hechas.get(k);
  if (!artistas) {
    let conteos = indice.artistas;
    if (k !== null) conteos = conteosAgrupar(indice.normalizadas.filter((_, i) => indice.clavesGenero[i] === k), 'artista');
    artistas = conteos.map((c) => ({ ...c, clave: textoClave(c.nombre), letra: letraInicial(c.nombre) }));
    hechas.set(k, artistas);
  }
  return artistas;
}

// The chosen group's position: the one with that key, else the first.
export function grupoIndice(grupos: readonly Grupo[], clave: string | null): number {
  if (clave === null) return 0;
  const i = grupos.findIndex((g) => g.clave === clave);
  return i < 0 ? 0 : i;
}
