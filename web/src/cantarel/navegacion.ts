import type { IdAccion } from '../teclado/acciones';

// Moves of the jukebox view that depend only on its state: the key actions, the artist
// blocks and the time shown in the footer.

export type Pestana = 'todo' | 'favoritos' | 'descargas' | 'cola';
export type AccionConfirmar = 'tocar' | 'cola' | 'vip';
export type ModoExplorador = 'generos' | 'artistas' | 'letras';

// "m:ss" of a number of seconds; "0:00" for anything that is not a time.
export function tiempoTexto(segundos: number): string {
  if (!Number.isFinite(segundos) || segundos < 0) return '0:00';
  const total = Math.floor(segundos);
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, '0')}`;
}

// The selection held within a list of `filas` rows (0 for an empty list).
export function seleccionLimitar(seleccion: number, filas: number): number {
  return Math.max(0, Math.min(seleccion, filas - 1));
}

export interface EntradaArtista {
  nombre: string;
  clave: string;
  letra: string;
}

// The artist before or after the current one, round the list of artists (only those under
// the chosen letter when there is one); null when there is none to move to.
export function bloqueMover(
  artistas: readonly EntradaArtista[],
  claveActual: string | null,
  letra: string | null,
  paso: -1 | 1,
): string | null {
  const candidatos = letra ? artistas.filter((a) => a.letra === letra) : artistas;
  const n = candidatos.length;
  if (n === 0) return null;
  const actual = claveActual === null ? -1 : candidatos.findIndex((a) => a.clave === claveActual);
  return candidatos[(((actual + paso) % n) + n) % n].nombre;
}

// What a key action asks of the view, given the list shown.
export type Movimiento =
  | { tipo: 'seleccion'; seleccion: number }
  | { tipo: 'bloque'; paso: -1 | 1 }
  | { tipo: 'confirmar'; accion: AccionConfirmar }
  | { tipo: 'explorador'; modo: ModoExplorador }
  | { tipo: 'buscar' }
  | { tipo: 'cola' };

export interface ContextoNavegar {
  seleccion: number;
  filas: number;
  hayElegida: boolean;
  preparando: boolean;
}

export function navegar(accion: IdAccion | string, c: ContextoNavegar): Movimiento | null {
  switch (accion) {
    case 'subir':
      return { tipo: 'seleccion', seleccion: Math.max(0, c.seleccion - 1) };
    case 'bajar':
      return { tipo: 'seleccion', seleccion: seleccionLimitar(c.seleccion + 1, c.filas) };
    case 'izquierda':
      return { tipo: 'bloque', paso: -1 };
    case 'derecha':
      return { tipo: 'bloque', paso: 1 };
    case 'aceptar':
    case 'reproducir':
      return c.hayElegida && !c.preparando ? { tipo: 'confirmar', accion: 'tocar' } : null;
    case 'vip':
      return c.hayElegida && !c.preparando ? { tipo: 'confirmar', accion: 'vip' } : null;
    case 'encolar':
      return c.hayElegida && !c.preparando ? { tipo: 'confirmar', accion: 'cola' } : null;
    case 'genero':
      return { tipo: 'explorador', modo: 'generos' };
    case 'abecedario':
      return { tipo: 'explorador', modo: 'letras' };
    case 'buscar':
      return { tipo: 'buscar' };
    case 'cola':
      return { tipo: 'cola' };
    default:
      return null;
  }
}
