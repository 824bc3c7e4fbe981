import type { Pista } from '../tipos/catalogo';
import { reproductorGuardar, reproductorLeer } from '../puente/sistema';
import type { MotorReproductor, SesionReproductor } from './motor';

// What a page that comes back takes up to play on: the player's session, which the program
// keeps as the page sends it (reproductor_guardar), in memory for a page that lost its web
// process and on disk for the first page of a run that came back after its window fell. A
// start of the program's own finds none.

// The position is sent at most this often while a track plays.
export const GUARDAR_POSICION_MS = 2000;

function colaValida(v: unknown): v is Pista[] {
  if (!Array.isArray(v)) return false;
  const ids = new Set<string>();
  for (const p of v) {
    if (!p || typeof p !== 'object' || typeof (p as Pista).id !== 'string' || ids.has((p as Pista).id)) return false;
    ids.add((p as Pista).id);
  }
  return true;
}

// The session as the program answered it, or null when it is not one the player can take up.
export function sesionValida(v: unknown): SesionReproductor | null {
  if (!v || typeof v !== 'object') return null;
  const { cola, indice, tiempo, sonando, solicitud, cobrada, retomadas } = v as Partial<SesionReproductor>;
  if (!colaValida(cola)) return null;
  if (!Number.isInteger(indice) || typeof tiempo !== 'number' || !Number.isFinite(tiempo)) return null;
  if (typeof sonando !== 'boolean' || typeof cobrada !== 'boolean') return null;
  if (solicitud !== null && typeof solicitud !== 'string') return null;
  if (!Number.isInteger(retomadas) || (retomadas as number) < 0) return null;
  return {
    cola,
    indice: indice as number,
    tiempo,
    sonando,
    solicitud: solicitud ?? null,
    cobrada,
    retomadas: retomadas as number,
  };
}

// The session the program keeps, or null (none, unreadable, or the program did not answer).
export function sesionLeer(): Promise<SesionReproductor | null> {
  return reproductorLeer().then(sesionValida, () => null);
}

// What this page's first player takes up: set by the page's start when the page comes back.
let porRetomar: SesionReproductor | null = null;

export function sesionPorRetomar(s: SesionReproductor | null): void {
  porRetomar = s;
}

// Taken once: a later player of the same page starts empty.
export function sesionTomar(): SesionReproductor | null {
  const s = porRetomar;
  porRetomar = null;
  return s;
}

// Sends the player's session as it changes: at once with every change of the queue, the track
// or its state, and the position at most every two seconds while it plays. The program writes
// the newest it has; a failed send only costs the recovery.
export function sesionSeguir(motor: Pick<MotorReproductor, 'suscribir' | 'sesion'>): () => void {
  let cola: Pista[] | null = null;
  let clave = '';
  let ultima = 0;
  const guardar = () => {
    const s = motor.sesion();
    const nueva = [s.indice, s.sonando, s.solicitud, s.cobrada, s.retomadas].join('\u0000');
    const ahora = Date.now();
    if (s.cola === cola && nueva === clave && ahora - ultima < GUARDAR_POSICION_MS) return;
    cola = s.cola;
    clave = nueva;
    ultima = ahora;
    reproductorGuardar(s).catch(() => {});
  };
  guardar();
  return motor.suscribir(guardar);
}
