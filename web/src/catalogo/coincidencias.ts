import type { Pista } from '../tipos/catalogo';
import { textoBusqueda } from './busqueda';
import { ClavesBusqueda } from './clavesBusqueda';
import { indiceDeNormalizadas } from './indice';

// Positions of the tracks of one list that match a query (pistaCoincide), for a dialog that
// asks again on every keystroke. The answers of the last queries are kept, so a deleted
// character finds its answer at once.

const GUARDADAS = 24;

export type BuscarPosiciones = (consulta: string) => readonly number[];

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

export function crearBusqueda(pistas: readonly Pista[]): BuscarPosiciones {
  let todas: number[] | null = null;
  // Insertion order is use order: the oldest answer goes first when the map is full.
  const guardadas = new Map<string, number[]>();

  return (consulta) => {
    const q = textoBusqueda(consulta);
    if (q === '') {
      todas ??= Array.from({ length: pistas.length }, (_, i) => i);
      return todas;
    }
    const hecha = guardadas.get(q);
    if (hecha) {
      guardadas.delete(q);
      guardadas.set(q, hecha);
      return hecha;
    }
    const marcas = clavesDe(pistas).coincidencias(q);
    const salida: number[] = [];
    for (let i = 0; i < marcas.length; i++) if (marcas[i] === 1) salida.push(i);
    guardadas.set(q, salida);
    if (guardadas.size > GUARDADAS) guardadas.delete(guardadas.keys().next().value as string);
    return salida;
  };
}
