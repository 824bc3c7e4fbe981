import type { Pista } from '../tipos/catalogo';
import type { Conteo } from '../catalogo/normalizar';
import { letraInicial, SIN_ARTISTA, textoClave } from '../catalogo/normalizar';
import { indiceDeNormalizadas } from '../catalogo/indice';
import { cantidadEsMx } from '../comun/formato';

// What the explorer of artists, genres and letters shows, apart from how it draws it.

// Long lists are shown this many entries at a time.
export const PASO_EXPLORADOR = 90;

export const LETRAS_EXPLORADOR: readonly string[] = ['#', ...'ABCDEFGHIJKLMN', 'Ñ', ...'OPQRSTUVWXYZ'];

// The lists the explorer reads (the index's tracks, its genres and artists) live as long as
// their catalogue, and the explorer opens again and again while a guest browses: what it
// works out from a list is kept per list, not made again (and thrown away) on every opening.
function porLista<L extends object, R>(calcular: (lista: L) => R): (lista: L) => R {
  const hechos = new WeakMap<L, R>();
  return (lista) => {
    let r = hechos.get(lista);
    if (r === undefined) {
      r = calcular(lista);
      hechos.set(lista, r);
    }
    return r;
  };
}

// The track whose cover stands for each artist (by comparison key): the artist's first
// track, or the first one with a cover when the first has none.
export const representantes = porLista(representantesCalcular);

function representantesCalcular(pistas: readonly Pista[]): Map<string, Pista> {
  const indice = indiceDeNormalizadas(pistas);
  const claves = new Map<string, string>();
  // Normalised tracks carry the artist shown, or "Sin artista", as categoria; the index
  // already holds its key.
  const clave = indice
    ? (i: number) => indice.clavesCategoria[i]
    : (i: number) => {
        const nombre = pistas[i].artista || SIN_ARTISTA;
        let k = claves.get(nombre);
        if (k === undefined) {
          k = textoClave(nombre);
          claves.set(nombre, k);
        }
        return k;
      };
  const salida = new Map<string, Pista>();
  for (let i = 0; i < pistas.length; i++) {
    const p = pistas[i];
    const k = clave(i);
    const guardada = salida.get(k);
    if (!guardada || (!guardada.portada && p.portada)) salida.set(k, p);
  }
  return salida;
}

// The entries whose name holds the filter, compared by key (case, accents and "_" ignored).
export function entradasVisibles(lista: readonly Conteo[], claves: readonly string[], filtro: string): Conteo[] {
  const f = textoClave(filtro);
  if (f === '') return lista as Conteo[];
  const salida: Conteo[] = [];
  for (let i = 0; i < lista.length; i++) if (claves[i].includes(f)) salida.push(lista[i]);
  return salida;
}

export const letrasConArtistas = porLista(
  (artistas: readonly Conteo[]): ReadonlySet<string> => new Set(artistas.map((a) => letraInicial(a.nombre))),
);

// The comparison key of each entry's name, at the same positions.
export const clavesDeEntradas = porLista((lista: readonly Conteo[]): readonly string[] =>
  lista.map((e) => textoClave(e.nombre)),
);

// The alphabet key a typed character stands for, or null: "ñ" is "Ñ", "é" is not "E".
export function letraTecleada(tecla: string): string | null {
  if ([...tecla].length !== 1) return null;
  const l = tecla.toLocaleUpperCase('es');
  return LETRAS_EXPLORADOR.includes(l) ? l : null;
}

export function textoCanciones(total: number): string {
  return cantidadEsMx(total, 'canción', 'canciones');
}

// How many of the visible entries a list shows when it may show `mostrar`, and how many it
// still hides behind "Mostrar más".
export function paginaExplorador(visibles: number, mostrar: number): { mostradas: number; restantes: number } {
  const mostradas = Math.min(visibles, Math.max(0, mostrar));
  return { mostradas, restantes: visibles - mostradas };
}
