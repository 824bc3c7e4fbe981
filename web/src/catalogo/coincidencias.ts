import type { Pista } from '../tipos/catalogo';
import { textoBusqueda } from './busqueda';
import { ClavesBusqueda } from './clavesBusqueda';
import { indiceDeNormalizadas } from './indice';

// The tracks of one list that match a query (pistaCoincide), for a dialog that asks again on
// every keystroke. The answers of the last queries are kept, so a deleted character finds its
// answer at once.

const GUARDADAS = 24;

// The matches of one query, in list order. A dialog shows their count and the first few: the
// answer keeps one mark per track, not the position of each match (a broad query on a big
// library would build and keep an array of nearly every position on each keystroke).
export interface Coincidencias {
  readonly total: number;
  // Positions of the first n matches.
  primeras(n: number): number[];
  // Where the track at position i stands among the matches, or -1 when it does not match.
  lugar(i: number): number;
}

export type BuscarCoincidencias = (consulta: string) => Coincidencias;

const clavesPropias = new WeakMap<readonly Pista[], ClavesBusqueda>();

function clavesDe(pistas: readonly Pista[]): ClavesBusqueda {
  const indice = indiceDeNormalizadas(pistas);
  if (indice) return indice.busquedas();
  let claves = clavesPropias.get(pistas);
  if (!claves) {
    claves = new ClavesBusqueda(pistas).completar();
    clavesPropias.set(pistas, claves);
  }
  return claves;
}

function todas(n: number): Coincidencias {
  return {
    total: n,
    primeras: (k) => Array.from({ length: Math.max(0, Math.min(k, n)) }, (_, i) => i),
    lugar: (i) => (i >= 0 && i < n ? i : -1),
  };
}

function marcadas(marcas: Uint8Array): Coincidencias {
  let total = 0;
  for (let i = 0; i < marcas.length; i++) total += marcas[i];
  return {
    total,
    primeras: (k) => {
      const salida: number[] = [];
      for (let i = 0; i < marcas.length && salida.length < k; i++) if (marcas[i] === 1) salida.push(i);
      return salida;
    },
    lugar: (i) => {
      if (marcas[i] !== 1) return -1;
      let antes = 0;
      for (let j = 0; j < i; j++) antes += marcas[j];
      return antes;
    },
  };
}

export function crearBusqueda(pistas: readonly Pista[]): BuscarCoincidencias {
  let vacia: Coincidencias | null = null;
  // Insertion order is use order: the oldest answer goes first when the map is full.
  const guardadas = new Map<string, Coincidencias>();

  return (consulta) => {
    const q = textoBusqueda(consulta);
    if (q === '') {
      vacia ??= todas(pistas.length);
      return vacia;
    }
    const hecha = guardadas.get(q);
    if (hecha) {
      guardadas.delete(q);
      guardadas.set(q, hecha);
      return hecha;
    }
    const salida = marcadas(clavesDe(pistas).coincidencias(q));
    guardadas.set(q, salida);
    if (guardadas.size > GUARDADAS) guardadas.delete(guardadas.keys().next().value as string);
    return salida;
  };
}
