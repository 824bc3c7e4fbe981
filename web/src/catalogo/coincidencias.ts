import type { Pista } from '../tipos/catalogo';
import { claveBusqueda, claveCoincide, textoBusqueda } from './busqueda';
import { indiceDeNormalizadas } from './indice';

// Positions of the tracks of one list that match a query (pistaCoincide), for a dialog that
// asks again on every keystroke. Typing mostly lengthens the query, and every track that
// matches "lun" also matches "luna", so a query is answered from the kept answer of the
// longest earlier query it contains; a deleted character finds its answer kept.

const GUARDADAS = 24;

export type BuscarPosiciones = (consulta: string) => readonly number[];

const clavesPropias = new WeakMap<readonly Pista[], readonly string[]>();

function clavesDe(pistas: readonly Pista[]): readonly string[] {
  const indice = indiceDeNormalizadas(pistas);
  if (indice) return indice.busquedas();
  let claves = clavesPropias.get(pistas);
  if (!claves) {
    claves = pistas.map((p) => claveBusqueda(p));
    clavesPropias.set(pistas, claves);
  }
  return claves;
}

export function crearBusqueda(pistas: readonly Pista[]): BuscarPosiciones {
  let claves: readonly string[] | null = null;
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
    claves ??= clavesDe(pistas);
    let desde: number[] | null = null;
    let largo = 0;
    for (const [previa, posiciones] of guardadas) {
      if (previa.length > largo && q.includes(previa)) {
        desde = posiciones;
        largo = previa.length;
      }
    }
    const salida: number[] = [];
    if (desde) {
      for (const i of desde) if (claveCoincide(claves[i], q)) salida.push(i);
    } else {
      for (let i = 0; i < claves.length; i++) if (claveCoincide(claves[i], q)) salida.push(i);
    }
    guardadas.set(q, salida);
    if (guardadas.size > GUARDADAS) guardadas.delete(guardadas.keys().next().value as string);
    return salida;
  };
}
