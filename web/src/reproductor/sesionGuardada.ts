import type { Pista } from '../tipos/catalogo';
import type { MotorReproductor, SesionReproductor } from './motor';

// What a page that comes back after losing its web process reads to play on. It lives in the
// window's session storage: the shell loads the page again in the same view, so it is there,
// and a new run of the program starts without it, as a new page must.
const CLAVE_COLA = 'ruk-reproductor-cola';
const CLAVE_POSICION = 'ruk-reproductor-posicion';
// The position is written at most this often while a track plays.
export const GUARDAR_POSICION_MS = 2000;

function almacen(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

function escribir(clave: string, valor: unknown): void {
  try {
    almacen()?.setItem(clave, JSON.stringify(valor));
  } catch {
    // a full or refused storage only costs the recovery
  }
}

function leer(clave: string): unknown {
  try {
    const texto = almacen()?.getItem(clave);
    return texto ? (JSON.parse(texto) as unknown) : null;
  } catch {
    return null;
  }
}

function colaValida(v: unknown): v is Pista[] {
  if (!Array.isArray(v)) return false;
  const ids = new Set<string>();
  for (const p of v) {
    if (!p || typeof p !== 'object' || typeof (p as Pista).id !== 'string' || ids.has((p as Pista).id)) return false;
    ids.add((p as Pista).id);
  }
  return true;
}

export function sesionLeer(): SesionReproductor | null {
  const cola = leer(CLAVE_COLA);
  const pos = leer(CLAVE_POSICION) as Partial<SesionReproductor> | null;
  if (!colaValida(cola) || !pos || typeof pos !== 'object') return null;
  const { indice, tiempo, sonando, solicitud, cobrada, retomadas } = pos;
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

// Keeps the player's session written as it changes: the queue when it changes, the position
// with every change of track or state and at most every two seconds while it plays.
export function sesionSeguir(motor: Pick<MotorReproductor, 'suscribir' | 'sesion'>): () => void {
  let cola: Pista[] | null = null;
  let clave = '';
  let ultima = 0;
  const guardar = () => {
    const s = motor.sesion();
    if (s.cola !== cola) {
      cola = s.cola;
      escribir(CLAVE_COLA, s.cola);
    }
    const nueva = [s.indice, s.sonando, s.solicitud, s.cobrada, s.retomadas].join('\u0000');
    const ahora = Date.now();
    if (nueva === clave && ahora - ultima < GUARDAR_POSICION_MS) return;
    clave = nueva;
    ultima = ahora;
    const { cola: _, ...posicion } = s;
    escribir(CLAVE_POSICION, posicion);
  };
  guardar();
  return motor.suscribir(guardar);
}
