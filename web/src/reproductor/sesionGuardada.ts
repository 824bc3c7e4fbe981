import { esPista, type Pista } from '../tipos/catalogo';
import { uuidValido } from '../comun/uuid';
import { CODIGOS, esFallo } from '../puente/codigos';
import { reproductorCola, reproductorGuardar, reproductorLeer } from '../puente/sistema';
import type { MotorReproductor, SesionReproductor } from './motor';

// What a page that comes back takes up to play on: the player's session, which the program
// keeps as the page sends it, in memory for a page that lost its web process and on disk for the
// first page of a run that came back after its window fell. A start of the program's own finds
// none. The program keeps the queue apart from the rest (src/app/sesion_guardada.h): the page
// sends what changed in its queue, when it changed, and the rest, the position every 2 s among
// it, after the queue's answer.

// The position is sent at most this often while a track plays.
export const GUARDAR_POSICION_MS = 2000;

type Campos = Record<string, unknown>;

const esTexto = (v: unknown): v is string => typeof v === 'string';
const esNumero = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const esEnteroDesde = (v: unknown, minimo: number): v is number => Number.isSafeInteger(v) && (v as number) >= minimo;

function colaValida(v: unknown): v is Pista[] {
  if (!Array.isArray(v)) return false;
  const ids = new Set<string>();
  for (const p of v) {
    if (!esPista(p) || ids.has(p.id)) return false;
    ids.add(p.id);
  }
  return true;
}

// The session as the program answered it, or null when it is not one the player makes: each
// field of its type and range, and a request id of the one form the page makes, since a resumed
// start that was not charged sends it to the server as its charge's.
export function sesionValida(v: unknown): SesionReproductor | null {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
  const { cola, indice, tiempo, sonando, solicitud, cobrada, retomadas } = v as Campos;
  if (!colaValida(cola)) return null;
  if (!esEnteroDesde(indice, -1) || indice >= cola.length) return null;
  if (!esNumero(tiempo) || tiempo < 0) return null;
  if (typeof sonando !== 'boolean' || typeof cobrada !== 'boolean') return null;
  if (solicitud !== null && !(esTexto(solicitud) && uuidValido(solicitud))) return null;
  // a charge belongs to a start, and a start to a current track
  if ((cobrada && solicitud === null) || (solicitud !== null && indice < 0)) return null;
  if (!esEnteroDesde(retomadas, 0)) return null;
  return { cola, indice, tiempo, sonando, solicitud, cobrada, retomadas };
}

// The session the program keeps, or null (none, not one the player makes, or the program did
// not answer).
export function sesionLeer(): Promise<SesionReproductor | null> {
  return reproductorLeer().then(sesionValida, () => null);
}

// What this page's first player takes up: set by the page's start when the page comes back.
let porRetomar: SesionReproductor | null = null;
// The queue the program holds already: the one that player took up, which it need not send.
let colaDelPrograma: Pista[] | null = null;

export function sesionPorRetomar(s: SesionReproductor | null): void {
  porRetomar = s;
}

// Taken once: a later player of the same page starts empty.
export function sesionTomar(): SesionReproductor | null {
  const s = porRetomar;
  porRetomar = null;
  colaDelPrograma = s?.cola ?? null;
  return s;
}

// The most tracks one change carries: a longer stretch crosses in parts, so no message holds the
// window's thread for long (a few hundred tracks are some 200 KB).
export const TRAMO_MAXIMO = 500;

export interface CambioCola {
  desde: number;
  quitar: number;
  antes: number;
  pistas: Pista[];
  sigue: boolean;
}

// What goes to the program when the queue goes from `antes` (the program's copy, or null when it
// is not known) to `despues`: the stretch between what both keep at their start and at their end
// (each change of the player touches one stretch: a song added, removed or played next), or the
// whole queue; its first TRAMO_MAXIMO tracks, with `sigue` when more remain. Tracks are compared
// as objects: the player never changes one, it makes new lists.
export function cambioDeCola(antes: readonly Pista[] | null, despues: readonly Pista[]): CambioCola {
  let desde = 0;
  let fin = 0;
  if (antes) {
    const comun = Math.min(antes.length, despues.length);
    while (desde < comun && antes[desde] === despues[desde]) desde++;
    while (fin < comun - desde && antes[antes.length - 1 - fin] === despues[despues.length - 1 - fin]) fin++;
  }
  const pistas = despues.slice(desde, despues.length - fin);
  return {
    desde,
    quitar: antes ? antes.length - desde - fin : 0,
    antes: antes ? antes.length : -1,
    pistas: pistas.slice(0, TRAMO_MAXIMO),
    sigue: pistas.length > TRAMO_MAXIMO,
  };
}

// The program's queue once it applied the change.
function colaTras(antes: readonly Pista[] | null, c: CambioCola): Pista[] {
  const base = antes ?? [];
  return [...base.slice(0, c.desde), ...c.pistas, ...base.slice(c.desde + c.quitar)];
}

// Sends the player's session as it changes: what changed in the queue (one send at a time; what
// changes meanwhile goes after it), and the rest at once with every change of the track or its
// state, the position at most every two seconds while it plays, only while the program holds
// this very queue (after the answer of the change that made it so). The program writes the
// newest whole session it has. A refused send leaves the program the last whole session it had
// (src/app/sesion_guardada.h): the rest waits for the next change, which goes whole, and a queue
// the program found too long (told by its code, never by its words) is not sent again until it
// is shorter.
export function sesionSeguir(motor: Pick<MotorReproductor, 'suscribir' | 'sesion'>): () => void {
  // The program's copy of the queue as far as the page knows (null: not known).
  let delPrograma = colaDelPrograma;
  colaDelPrograma = null;
  // A queue the program refused, and the length from which one is too long for it.
  let rechazada: Pista[] | null = null;
  let demasiadoLarga = Infinity;
  let colaEnCamino = false;
  let vivo = true;
  let clave = '';
  let ultima = 0;
  const guardar = (trasCola = false) => {
    if (!vivo || colaEnCamino) return;
    const s = motor.sesion();
    const cola = s.cola;
    if (cola !== delPrograma && cola !== rechazada && cola.length < demasiadoLarga) {
      const c = cambioDeCola(delPrograma, cola);
      const tras = colaTras(delPrograma, c);
      colaEnCamino = true;
      reproductorCola(c.desde, c.quitar, c.antes, JSON.stringify(c.pistas), c.sigue)
        .then(
          () => (delPrograma = c.sigue ? tras : cola),
          (e: unknown) => {
            delPrograma = null;
            rechazada = cola;
            if (esFallo(e, CODIGOS.reproductor_cola.colaDemasiadoGrande))
              demasiadoLarga = Math.min(demasiadoLarga, cola.length);
          },
        )
        .finally(() => {
          colaEnCamino = false;
          guardar(true);
        });
      return;
    }
    // Without this queue the program has no place to put the rest in.
    if (cola !== delPrograma) return;
    const { indice, tiempo, sonando, solicitud, cobrada, retomadas } = s;
    const nueva = [indice, sonando, solicitud, cobrada, retomadas].join('\u0000');
    const ahora = Date.now();
    if (!trasCola && nueva === clave && ahora - ultima < GUARDAR_POSICION_MS) return;
    clave = nueva;
    ultima = ahora;
    reproductorGuardar({ indice, tiempo, sonando, solicitud, cobrada, retomadas }).catch(() => {});
  };
  guardar();
  const dejar = motor.suscribir(() => guardar());
  return () => {
    vivo = false;
    dejar();
  };
}
