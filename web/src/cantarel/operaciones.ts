import type { Pista } from '../tipos/catalogo';
import type { Popular } from '../tipos/panel';

// The operator's actions that open a dialog of the jukebox's operations.
export type DialogoOperacion = 'cerrar' | 'apagar' | 'comprar' | 'reiniciar' | 'historial' | 'ranking';

export const DIALOGOS_OPERACION: readonly DialogoOperacion[] = [
  'cerrar',
  'apagar',
  'comprar',
  'reiniciar',
  'historial',
  'ranking',
];

export const esDialogoOperacion = (accion: string): accion is DialogoOperacion =>
  (DIALOGOS_OPERACION as readonly string[]).includes(accion);

const EXTENSIONES = ['mp3', 'mp4', 'm4a', 'flac', 'wav', 'ogg', 'webm', 'mkv', 'aac', 'opus', 'avi', 'wma'];
const EXTENSION = new RegExp(`\\.(${EXTENSIONES.join('|')})$`, 'i');
// Characters no desktop accepts in a file name, and control characters.
// eslint-disable-next-line no-control-regex
const PROHIBIDOS = /[<>:"/\\|?*\u0000-\u001f]/g;
const LARGO_NOMBRE = 180;

// The file name the track stands for: a server path's `f` parameter, else the path itself.
function archivoDe(ruta: string): string {
  try {
    const f = new URL(ruta, 'http://rukcantarel.invalid/').searchParams.get('f');
    if (f !== null) return f;
  } catch {
    // not an address: the path as it is
  }
  return ruta;
}

// The extension of the copy, with its letters as the file name has them.
export function extensionGuardar(pista: Pista): string {
  const m = EXTENSION.exec(archivoDe(pista.ruta));
  if (m) return m[1];
  return pista.tipo === 'video' ? 'mp4' : 'mp3';
}

// The name the save dialog suggests: the title made safe for a file name, cut to 180
// characters, and the extension.
export function nombreSugerido(pista: Pista): string {
  const limpio = Array.from(pista.titulo.replace(PROHIBIDOS, '_')).slice(0, LARGO_NOMBRE).join('');
  return `${limpio}.${extensionGuardar(pista)}`;
}

export const MAX_RANKING = 30;

// This run's most played: the started tracks by id, named by their title, most starts first and
// equal counts in the order of their first start.
export function rankingDeSesion(sesion: readonly Pista[]): Popular[] {
  const grupos = new Map<string, Popular>();
  for (const p of sesion) {
    const g = grupos.get(p.id);
    if (g) g.veces += 1;
    else grupos.set(p.id, { pista: p.titulo, veces: 1 });
  }
  // Array.prototype.sort is stable: equal counts keep their first-start order.
  return [...grupos.values()].sort((a, b) => b.veces - a.veces);
}
