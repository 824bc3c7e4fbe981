import type { Pista } from '../tipos/catalogo';
import { esDesenlaceDesconocido, textoDeError } from '../comun/errores';
import { nuevoUuid } from '../comun/uuid';
import { FalloConCodigo, FalloSinVeredicto } from '../shell';
import { codigoDe } from '../comun/codigos';
import { CODIGOS, esFallo } from '../puente/codigos';
import { gananciaFundido } from './fundido';
import {
  fuenteEnchufar,
  fuenteSoltar,
  fuenteVaciar,
  fundidoAplicar,
  grafoAntesDeCargar,
  posicionOida,
} from './grafoAudio';

// The page's playback engine: the queue, the position in it, the modes, and the start of a
// track (address, pre-play step, play) on the one media element the host owns.

export type Repetir = 'no' | 'una' | 'todas';

export const ERROR_PISTA = 'Esta pista no se pudo reproducir (formato o conexión).';
// The same when the host found that the track's file is no longer there (deleted, its drive
// pulled): the guest and the operator read what to look at.
export const ERROR_ARCHIVO_FALTA = 'El archivo de esta canción ya no está.';

// A start whose position has not moved for this long while it should play is stuck: the
// element may wait for ever on a source that stalled without an error. Before the element
// knows anything of the source (or while it seeks) it gets longer, and the page's first try
// of its first start longer still: on a busy machine that one loads the decoders for many
// seconds. Its retry finds them loaded and gets the usual time, so both tries of a stuck
// track and the skip stay around half a minute of silence at the very worst.
export const ATASCO_MS = 6000;
export const ATASCO_SIN_DATOS_MS = 10000;
export const ATASCO_PRIMER_ARRANQUE_MS = 20000;
const VIGILANCIA_MS = 1000;
const TIENE_METADATOS = 1; // HTMLMediaElement.HAVE_METADATA
// How long the error of a track that cannot play stays before the queue goes on without it, so
// the guest reads which song it was.
export const SALTO_TRAS_FALLO_MS = 5000;
// How long the player waits for the host to say whether a failed track's file is gone before it
// says the general reason.
export const CONSULTA_ARCHIVO_MS = 3000;
// A track taken up where it was must land this near its place. Its source may let it get there
// only seconds after its metadata (a relay still fetching a server track, a loaded machine): the
// start waits that long for it, silent, and tries again whenever the element moves on.
const POSICION_CERCA_S = 2;
export const POSICION_PLAZO_MS = 30000;
const POSICION_REINTENTO_MS = 500;
// The web view settles a load's length as unknown when it is asked for it before its decoder
// has worked it out (seen with MP3s without a length header, on a loaded machine, asked by
// nothing of ours): for the rest of that load the length follows the position, 0 while the start
// holds it paused, and no seek goes anywhere. Once the whole source is in, a load that still
// tells no length this long is loaded again, a few times at most; a new load works it out anew.
export const POSICION_RECARGA_MS = 2000;
const POSICION_RECARGAS = 3;
const RED_QUIETA = 1; // HTMLMediaElement.NETWORK_IDLE
// A track that lost the page this many times in a row, each time before it got this far past
// where it was resumed, is not resumed again: it may be what kills the page.
const RETOMADAS_MAXIMAS = 2;
const RETOMADA_LEJOS_S = 20;

export interface OpcionesReproductor {
  urlDe: (pista: Pista) => string | Promise<string>;
  antesDeReproducir?: (pista: Pista, solicitud: string) => Promise<unknown>;
  alIniciar?: (pista: Pista) => void;
  alCambiar?: (pista: Pista | null) => void;
  // Whether the file behind the address of a track the element could not play is gone; the
  // element's own error cannot tell that from a format it cannot play.
  archivoFalta?: (pista: Pista, url: string) => Promise<boolean>;
  volumen?: number;
  silenciado?: boolean;
  aleatorio?: boolean;
  repetir?: Repetir | string;
  fundidoSeg?: number;
}

export interface EstadoReproductor {
  cola: Pista[];
  indice: number;
  actual: Pista | null;
  sonando: boolean;
  tiempo: number;
  duracion: number;
  volumen: number;
  silenciado: boolean;
  aleatorio: boolean;
  repetir: Repetir;
  error: string | null;
  // The error is a charge the server gave no verdict on: it may have been taken, and the guest
  // reads that nobody knows, not that it failed.
  errorSinVeredicto: boolean;
  // The code the program gave the error (comun/codigos.ts, puente/codigos.ts), so the screens
  // say it by what it is; null for none.
  errorCodigo: string | null;
  preparando: boolean;
  // The current track could not play and no song is left that the queue could go on to (none
  // came after it, or each one could not play either): the player is idle, as at the end of the
  // queue.
  dejada: boolean;
}

// The state's error as the failure it was, for the screens to say in the guest's words.
export function falloDelEstado(e: Pick<EstadoReproductor, 'error' | 'errorSinVeredicto' | 'errorCodigo'>): unknown {
  const texto = e.error ?? '';
  if (e.errorSinVeredicto) return new FalloSinVeredicto(texto, e.errorCodigo);
  return e.errorCodigo !== null ? new FalloConCodigo(texto, e.errorCodigo) : texto;
}

type Valor<T> = T | ((previo: T) => T);

export interface OperacionesReproductor {
  tocar: (pista: Pista) => boolean;
  encolar: (pista: Pista) => boolean;
  encolarVip: (pista: Pista) => boolean;
  quitarDeCola: (posicion: number) => void;
  limpiarCola: () => void;
  detenerYVaciar: () => void;
  alternar: () => void;
  siguiente: () => void;
  anterior: () => void;
  irA: (posicion: number) => void;
  buscar: (segundos: number) => void;
  setVolumen: (v: Valor<number>) => void;
  setSilenciado: (v: Valor<boolean>) => void;
  setAleatorio: (v: Valor<boolean>) => void;
  setRepetir: (v: Valor<Repetir | string>) => void;
}

// What the engine touches of the media element.
export type ElementoMedio = Pick<
  HTMLMediaElement,
  | 'play'
  | 'pause'
  | 'load'
  | 'removeAttribute'
  | 'addEventListener'
  | 'removeEventListener'
  | 'currentTime'
  | 'duration'
  | 'paused'
  | 'volume'
  | 'muted'
  | 'error'
  | 'src'
  | 'seeking'
  | 'seekable'
  | 'ended'
  | 'readyState'
  | 'networkState'
>;

// What a page that comes back after losing its web process needs to play on: the queue, the
// current track and position, and whether its start had been charged.
export interface SesionReproductor {
  cola: Pista[];
  indice: number;
  tiempo: number;
  sonando: boolean;
  solicitud: string | null;
  cobrada: boolean;
  retomadas: number;
}

// What a page that came back did with the track that played when it was lost: went on with it
// where it was, is still getting it there, had to start it over (its source never let it reach
// its place), took it up where it stood without playing (it was paused, or had ended), left it
// behind for good (it lost the page again and again), or there was none.
export type Retomada =
  | { tipo: 'siguio' }
  | { tipo: 'retomando' }
  | { tipo: 'reinicio' }
  | { tipo: 'quieta' }
  | { tipo: 'salto'; titulo: string }
  | { tipo: 'nada' };

// Counted for the soak benchmark and diagnostics: starts, stuck starts, their retries and
// skips, and resumes after a lost page; `ultimoInicio` is when the last start began to play
// (epoch ms, 0 for none), which times a page's recovery.
export interface ContadoresReproductor {
  inicios: number;
  atascos: number;
  reintentos: number;
  saltos: number;
  retomadas: number;
  ultimoInicio: number;
}

export function repetirLeer(v: unknown): Repetir {
  return v === 'una' || v === 'todas' ? v : 'no';
}

function volumenLimitar(v: number, previo: number): number {
  return Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : previo;
}

function resolver<T>(v: Valor<T>, previo: T): T {
  return typeof v === 'function' ? (v as (p: T) => T)(previo) : v;
}

// One start of a track: its id, the request id the pre-play step gets, and that step's
// promise (kept while it has not failed, so a retry never runs it twice).
interface Peticion {
  id: string;
  solicitud: string;
  permiso: Promise<unknown> | null;
  cobrada: boolean; // the pre-play step succeeded
  iniciada: boolean; // alIniciar was called for it
  reintentada: boolean; // a stuck start was loaded again once
  retomadas: number; // pages lost in a row while it played
  retomadaDesde: number; // the position it was last resumed from
}

interface Arranque {
  vivo: boolean;
  fuente: boolean; // its source is on the element
  url: string | null; // the address its track plays from, once known
}

// The next start goes on from a position instead of the beginning: a stuck start loaded
// again, or the track that played when the page was lost (`deSesion`, until it got there).
interface Reanudar {
  tiempo: number;
  sonar: boolean;
  avisar: boolean;
  deSesion: boolean;
}

// The web view's own play() texts are English and mean nothing to a guest.
function esAborto(e: unknown): boolean {
  return (e as { name?: unknown } | null)?.name === 'AbortError';
}

function esperarMetadatos(medio: ElementoMedio): Promise<void> {
  return new Promise((resolver, rechazar) => {
    const listo = () => {
      quitar();
      resolver();
    };
    const fallo = () => {
      quitar();
      rechazar(new Error(ERROR_PISTA));
    };
    const quitar = () => {
      medio.removeEventListener('loadedmetadata', listo);
      medio.removeEventListener('error', fallo);
    };
    medio.addEventListener('loadedmetadata', listo);
    medio.addEventListener('error', fallo);
  });
}

// Resolves on the next event that may change where the element can go, or after `ms`.
const EVENTOS_POSICION = ['seeked', 'durationchange', 'progress', 'canplay', 'loadeddata', 'timeupdate', 'error'];
function cambioDelMedio(medio: ElementoMedio, ms: number): Promise<void> {
  return new Promise((resolver) => {
    const listo = () => {
      clearTimeout(plazo);
      for (const nombre of EVENTOS_POSICION) medio.removeEventListener(nombre, listo);
      resolver();
    };
    const plazo = setTimeout(listo, ms);
    for (const nombre of EVENTOS_POSICION) medio.addEventListener(nombre, listo);
  });
}

function alcanzable(medio: ElementoMedio, t: number): boolean {
  const r = medio.seekable;
  for (let i = 0; i < r.length; i++) if (r.start(i) <= t && t <= r.end(i)) return true;
  return false;
}

// The whole source is in and the element, held paused at its start, still tells no length: it
// will let no seek anywhere on this load (see POSICION_RECARGA_MS).
function sinLongitud(medio: ElementoMedio): boolean {
  return (
    medio.readyState >= TIENE_METADATOS &&
    medio.networkState === RED_QUIETA &&
    !medio.seeking &&
    !(medio.duration > 0)
  );
}

// Takes the element (its metadata in) to `objetivo` and answers whether it got there: a seek
// the source did not allow yet, or that landed elsewhere, is asked again as the source lets it,
// until the limit; a load that settled its length as unknown is loaded again. Setting the
// position once and trusting it brought server songs back from their first second after a fall
// on a busy machine.
async function posicionFijar(medio: ElementoMedio, objetivo: number, vivo: () => boolean): Promise<boolean> {
  const fin = Date.now() + POSICION_PLAZO_MS;
  const llego = () => !medio.seeking && Math.abs(medio.currentTime - objetivo) <= POSICION_CERCA_S;
  let pedida = false;
  let recargas = 0;
  let sinLongitudDesde: number | null = null;
  while (vivo()) {
    if (medio.error) throw new Error(ERROR_PISTA);
    if (!medio.seeking && (!pedida || !llego()) && alcanzable(medio, objetivo)) {
      medio.currentTime = objetivo;
      pedida = true;
    }
    // a place this near the start is near enough from the start itself
    if (llego() && (pedida || objetivo <= POSICION_CERCA_S)) return true;
    const resta = fin - Date.now();
    if (resta <= 0) return false;
    if (!sinLongitud(medio)) {
      sinLongitudDesde = null;
    } else if (sinLongitudDesde === null) {
      sinLongitudDesde = Date.now();
    } else if (Date.now() - sinLongitudDesde >= POSICION_RECARGA_MS && recargas < POSICION_RECARGAS) {
      // same source and request: only the element starts over
      recargas += 1;
      sinLongitudDesde = null;
      pedida = false;
      medio.load();
    }
    await cambioDelMedio(medio, Math.min(resta, POSICION_REINTENTO_MS));
  }
  return false;
}

// The web view may announce 0 as a track's length with its metadata, learn the real one later
// without another durationchange, and end on it: read only on that event, the length stayed 0,
// an ended song did not look idle, and a guest's request that came after it waited in the queue
// for good. Each time update and the end read it again. A track may also end with its length
// never learned (NaN, or Infinity for a stream that did not say): once it has ended, its length
// is where it ended, so it reads as over whatever the element said.
// The position is the one heard, which follows the element's by up to a second (see
// posicionOida), within 0 and the length.
function medidasDe(m: ElementoMedio, terminada = false): Pick<EstadoReproductor, 'tiempo' | 'duracion'> {
  const d = m.duration;
  const fin = m.currentTime;
  let duracion = 0;
  if (Number.isFinite(d) && d > 0) duracion = d;
  else if (terminada && Number.isFinite(fin) && fin > 0) duracion = fin;
  const oido = posicionOida(m);
  return { tiempo: duracion > 0 ? Math.min(duracion, oido) : oido, duracion };
}

function nuevaPeticionDe(id: string, solicitud = nuevoUuid()): Peticion {
  return {
    id,
    solicitud,
    permiso: null,
    cobrada: false,
    iniciada: false,
    reintentada: false,
    retomadas: 0,
    retomadaDesde: 0,
  };
}

// The element answers its volume as the sound server keeps it, in the server's own steps
// (PulseAudio's are about 1e-5 apart) and announces it with a volumechange: a difference this
// small is that rounding, not a change. Taken for one, every set would bring the next report,
// thousands a second for as long as the page lives.
const VOLUMEN_REDONDEO = 1e-3;

const REINTENTOS_AZAR = 8;
const SEGUNDOS_VOLVER_AL_INICIO = 4;
// While the end of a track comes out of the audio graph no time update comes: the clock and the
// fade go on this often.
const RELOJ_FINAL_MS = 250;

// The end of a track on its way out of the audio graph (see alTerminar): live until the next
// start or a pause of the player takes the element; `pausado` once a pause held what was left.
interface Final {
  vivo: boolean;
  pausado: boolean;
  reloj: ReturnType<typeof setInterval> | null;
}

export class MotorReproductor implements OperacionesReproductor {
  opciones: OpcionesReproductor;
  private e: EstadoReproductor;
  private oyentes = new Set<() => void>();
  private medio: ElementoMedio | null = null;
  private ocupado = false;
  private peticion: Peticion | null = null;
  private recargas = 0;
  private terminado = false;
  private arranque: Arranque | null = null;
  private claveIniciada: string | null = null;
  private idAvisado: string | null = null;
  private fundidoSeg = 0;
  private reanudar: Reanudar | null = null;
  // Where the start under way goes on from, kept for a reload of it by the watchdog.
  private reanudarActual: Reanudar | null = null;
  // The player asked the element to play and nobody paused it since: the watchdog's time.
  private debeSonar = false;
  // The element's position is the current track's: false from the start of a track until its
  // source is in place (and sought to where it resumes), while the element still reports the
  // track before's.
  private posicionPropia = false;
  // The position last seen, since when, and how many checks saw it still: a page busy for a
  // while checks less often, and only checks that saw no progress count.
  private vigia: { tiempo: number; desde: number; vueltas: number } | null = null;
  private salto: ReturnType<typeof setTimeout> | null = null;
  // The start whose element failed while the host is asked whether its file is gone: its reason
  // is said, and the skip timed, once the answer is in.
  private averiguando: Arranque | null = null;
  // The tracks that could not play since one last sounded: the queue goes on past them and
  // never back to one, so a queue of songs that cannot play is gone through once and ends idle.
  private fallidas = new Set<string>();
  private final: Final | null = null;
  private retomada: Retomada | null = null;
  private cuentas: ContadoresReproductor = {
    inicios: 0,
    atascos: 0,
    reintentos: 0,
    saltos: 0,
    retomadas: 0,
    ultimoInicio: 0,
  };

  constructor(opciones: OpcionesReproductor) {
    this.opciones = opciones;
    this.e = {
      cola: [],
      indice: -1,
      actual: null,
      sonando: false,
      tiempo: 0,
      duracion: 0,
      volumen: volumenLimitar(opciones.volumen ?? 0.9, 0.9),
      silenciado: !!opciones.silenciado,
      aleatorio: !!opciones.aleatorio,
      repetir: repetirLeer(opciones.repetir),
      error: null,
      errorSinVeredicto: false,
      errorCodigo: null,
      preparando: false,
      dejada: false,
    };
    this.fundidoSeg = opciones.fundidoSeg ?? 0;
  }

  // ---- store for React ----
  suscribir = (fn: () => void): (() => void) => {
    this.oyentes.add(fn);
    return () => this.oyentes.delete(fn);
  };

  instantanea = (): EstadoReproductor => this.e;

  get estaOcupado(): boolean {
    return this.ocupado;
  }

  private cambiar(parcial: Partial<EstadoReproductor>): void {
    const e = { ...this.e, ...parcial };
    if ('error' in parcial && !('errorSinVeredicto' in parcial)) e.errorSinVeredicto = false;
    if ('error' in parcial && !('errorCodigo' in parcial)) e.errorCodigo = null;
    if ('cola' in parcial || 'indice' in parcial) {
      e.actual = e.indice >= 0 && e.indice < e.cola.length ? e.cola[e.indice] : null;
    }
    this.e = e;
    for (const fn of [...this.oyentes]) fn();
  }

  // ---- the element ----
  conectar(medio: ElementoMedio | null): () => void {
    if (!medio) return () => {};
    this.medio = medio;
    const oyentes: [string, () => void][] = [
      ['play', () => this.cambiar({ sonando: true })],
      ['pause', () => this.cambiar({ sonando: false })],
      ['timeupdate', () => this.alAvanzar()],
      ['durationchange', () => this.alDuracion()],
      ['loadedmetadata', () => this.alDuracion()],
      ['ended', () => this.alTerminar()],
      ['error', () => this.alFallar()],
      ['volumechange', () => this.alCambiarSonido()],
    ];
    for (const [nombre, fn] of oyentes) medio.addEventListener(nombre, fn);
    const vigilancia = setInterval(() => this.vigilar(), VIGILANCIA_MS);
    this.aplicarSonido();
    this.revisar();
    return () => {
      for (const [nombre, fn] of oyentes) medio.removeEventListener(nombre, fn);
      clearInterval(vigilancia);
      if (this.medio !== medio) return;
      this.finalCancelar();
      this.medio = null;
      this.vigia = null;
      // A start cut short here runs again when an element comes back.
      if (this.arranque?.vivo && this.ocupado) {
        this.arranque.vivo = false;
        this.claveIniciada = null;
        this.ocupado = false;
        this.cambiar({ preparando: false });
      }
    };
  }

  private aplicarSonido(): void {
    if (!this.medio) return;
    this.medio.volume = this.e.volumen;
    this.medio.muted = this.e.silenciado;
  }

  // The element's sound is the player's alone, yet the web view has been seen to mute it by
  // itself (see grafoAntesDeCargar), a mute that would stay on this track and every later one
  // while the player says it sounds: a change the player did not make is undone at once.
  private alCambiarSonido(): void {
    const m = this.medio;
    if (!m) return;
    if (m.muted !== this.e.silenciado || Math.abs(m.volume - this.e.volumen) > VOLUMEN_REDONDEO) this.aplicarSonido();
  }

  private alAvanzar(): void {
    const m = this.medio;
    if (!m) return;
    const medidas = medidasDe(m);
    // During a start the update may still be the track before's, whose length is not this one's,
    // nor its position until the new source is in place.
    if (this.posicionPropia) this.cambiar(this.ocupado ? { tiempo: medidas.tiempo } : medidas);
    if (this.fundidoSeg > 0) fundidoAplicar(gananciaFundido(medidas.tiempo, this.duracionFundido(m), this.fundidoSeg));
  }

  // The length the fade-out ends at. The web view has been seen to lose the length of a load
  // (an mp3 without a length header, asked too early): its duration then follows the position,
  // and a fade-out by it would hold the song silent to its end. The track's own length, when the
  // catalogue knows it, keeps the fade where the song ends.
  private duracionFundido(m: ElementoMedio): number {
    const delMedio = Number.isFinite(m.duration) ? m.duration : 0;
    const largo = Math.max(delMedio, this.e.actual?.duracion ?? 0);
    return largo > 0 ? largo : m.duration;
  }

  private alDuracion(): void {
    if (this.medio) this.cambiar({ duracion: medidasDe(this.medio, this.terminado).duracion });
  }

  // The element's own error: its source cannot play. One that arrives while a start still works
  // on its address or its charge is the track before's, and no concern of this one; one whose
  // failure is already being said adds nothing.
  private alFallar(): void {
    const m = this.medio;
    if (!m || !m.error || !this.e.actual || (this.ocupado && !this.arranque?.fuente)) return;
    if (this.salto !== null || this.falloEnCurso()) return;
    this.debeSonar = false;
    if (this.ocupado && this.arranque) {
      // its play() or its seek may never answer: the start ends here
      this.arranque.vivo = false;
      this.ocupado = false;
      m.pause();
    }
    // its reason is said once the host has told whether the file is gone
    this.cambiar({ error: null, sonando: false, preparando: false });
    this.pistaFallida();
  }

  // The element ends once it has handed the audio graph its last sound, up to a second before
  // that sound has come out of it, and the next track's load would drop what is left: the song
  // would lose its last chord. So the track still sounds, and its clock goes on, until the graph
  // has let it all out (fuenteVaciar, which has a limit), and only then does the queue go on.
  // A start meanwhile (a guest's next, a track chosen) cuts it at once, as it would mid-song.
  private alTerminar(): void {
    this.debeSonar = false;
    this.terminado = true;
    const m = this.medio;
    if (!m || this.ocupado) {
      this.trasTerminar();
      return;
    }
    this.cambiar({ ...medidasDe(m, true), sonando: true });
    this.finalSeguir(m);
  }

  private finalSeguir(m: ElementoMedio): void {
    this.finalCancelar();
    const final: Final = { vivo: true, pausado: false, reloj: setInterval(() => this.alAvanzar(), RELOJ_FINAL_MS) };
    this.final = final;
    void fuenteVaciar(m).then(() => {
      if (!final.vivo || final.pausado) return;
      this.finalCancelar();
      const { duracion } = medidasDe(m, true);
      this.cambiar({ tiempo: duracion || posicionOida(m), duracion, sonando: false });
      if (this.fundidoSeg > 0) fundidoAplicar(gananciaFundido(duracion, this.duracionFundido(m), this.fundidoSeg));
      this.trasTerminar();
    });
  }

  private finalCancelar(): void {
    const f = this.final;
    if (!f) return;
    f.vivo = false;
    if (f.reloj !== null) clearInterval(f.reloj);
    this.final = null;
  }

  // A pause while the end comes out holds what is left in the web view (the source unplugged),
  // and play lets it out; the track counts as ended only once it is all heard.
  private finalAlternar(m: ElementoMedio, f: Final): void {
    if (!f.pausado) {
      f.pausado = true;
      if (f.reloj !== null) clearInterval(f.reloj);
      f.reloj = null;
      void fuenteSoltar(m);
      this.cambiar({ tiempo: medidasDe(m, true).tiempo, sonando: false });
      return;
    }
    f.pausado = false;
    this.cambiar({ sonando: true });
    void fuenteEnchufar(m).then(() => {
      if (this.final === f && f.vivo && !f.pausado) this.finalSeguir(m);
    });
  }

  // A seek while the end comes out (back to the start, or elsewhere) takes the track up again
  // where it lands, with the same request, as it would a moment earlier.
  private finalRetomar(m: ElementoMedio): void {
    if (!this.final) return;
    this.finalCancelar();
    this.terminado = false;
    this.reproducir(m);
  }

  private reproducir(medio: ElementoMedio): void {
    this.debeSonar = true;
    medio.play().catch((e: unknown) => {
      this.debeSonar = false;
      if (!esAborto(e) || medio.error) this.cambiar({ error: ERROR_PISTA });
    });
  }

  private trasTerminar(): void {
    if (this.e.repetir === 'una' && this.e.actual) this.nuevaPeticion(this.e.indice);
    else this.avanzar(true);
  }

  fijarFundido(segundos: number | undefined): void {
    const n = typeof segundos === 'number' && segundos > 0 ? segundos : 0;
    const antes = this.fundidoSeg;
    this.fundidoSeg = n;
    if (n === 0 && antes !== 0) fundidoAplicar(1);
  }

  // ---- starting the current track ----

  // Runs a start whenever the current track's id or the reload counter changed.
  private revisar(): void {
    const actual = this.e.actual;
    const id = actual ? actual.id : null;
    if (id !== this.idAvisado) {
      this.idAvisado = id;
      this.opciones.alCambiar?.(actual);
    }
    if (!this.medio) return;
    const clave = actual ? `${this.recargas}\u0000${actual.id}` : null;
    if (clave === this.claveIniciada) return;
    this.claveIniciada = clave;
    this.iniciar(this.medio, actual);
  }

  private iniciar(medio: ElementoMedio, pista: Pista | null): void {
    if (this.arranque) this.arranque.vivo = false;
    this.finalCancelar();
    const arranque: Arranque = { vivo: true, fuente: false, url: null };
    this.arranque = arranque;
    this.saltoCancelar();
    this.debeSonar = false;
    this.posicionPropia = false;
    this.vigia = null;
    const reanudar = this.reanudar;
    this.reanudar = null;
    this.reanudarActual = reanudar;
    medio.pause();
    if (!pista) {
      void fuenteSoltar(medio);
      medio.removeAttribute('src');
      medio.load();
      this.ocupado = false;
      this.cambiar({ tiempo: 0, duracion: 0, error: null, sonando: false, preparando: false, dejada: false });
      return;
    }
    this.ocupado = true;
    // The end that was reached belongs to the start before: a retry of this start, should it
    // fail, is this start again, with its request id.
    this.terminado = false;
    // The start record comes first: the change below saves the session, and a page lost
    // during the charge must retry it with this same request id.
    if (!this.peticion || this.peticion.id !== pista.id) this.peticion = nuevaPeticionDe(pista.id);
    this.cambiar({ preparando: true, error: null, tiempo: reanudar?.tiempo ?? 0, duracion: 0, dejada: false });
    void this.correr(arranque, medio, pista, this.peticion, reanudar);
  }

  private async correr(
    arranque: Arranque,
    medio: ElementoMedio,
    pista: Pista,
    peticion: Peticion,
    reanudar: Reanudar | null,
  ): Promise<void> {
    let paso: 'direccion' | 'permiso' | 'medio' = 'direccion';
    try {
      const url = await this.opciones.urlDe(pista);
      if (!arranque.vivo) return;
      arranque.url = url;
      paso = 'permiso';
      if (!peticion.permiso) {
        const antes = this.opciones.antesDeReproducir;
        const permiso = Promise.resolve().then(() => (antes ? antes(pista, peticion.solicitud) : undefined));
        peticion.permiso = permiso;
        permiso.catch(() => {
          if (peticion.permiso === permiso) peticion.permiso = null;
        });
      }
      await peticion.permiso;
      if (!arranque.vivo) return;
      peticion.cobrada = true;
      paso = 'medio';
      await grafoAntesDeCargar(medio);
      if (!arranque.vivo) return;
      await fuenteSoltar(medio);
      if (!arranque.vivo) return;
      medio.src = url;
      arranque.fuente = true;
      medio.load();
      const sonar = !reanudar || reanudar.sonar;
      this.debeSonar = sonar;
      if (reanudar && reanudar.tiempo > 0) {
        await esperarMetadatos(medio);
        if (!arranque.vivo) return;
        // The wait for the position has its own limit: the watchdog would take it for a stall.
        this.debeSonar = false;
        const llego = await posicionFijar(medio, reanudar.tiempo, () => arranque.vivo);
        if (!arranque.vivo) return;
        this.debeSonar = sonar;
        if (reanudar.deSesion) this.retomadaFijar(llego ? (sonar ? 'siguio' : 'quieta') : 'reinicio');
      }
      this.posicionPropia = true;
      if (!sonar) return;
      await medio.play();
      if (!arranque.vivo) return;
      this.fallidas.clear();
      this.cuentas.inicios += 1;
      this.cuentas.ultimoInicio = Date.now();
      if (reanudar && !reanudar.avisar) return;
      peticion.iniciada = true;
      try {
        this.opciones.alIniciar?.(pista);
      } catch (e) {
        // The host's notice failed; the music goes on.
        console.error(e);
      }
    } catch (e) {
      if (!arranque.vivo) return;
      this.debeSonar = false;
      // A play() cut short by a pause is no failure: the element just stays paused.
      if (paso === 'medio' && esAborto(e) && !medio.error) return;
      medio.pause();
      // What the element could not play says so in the player's words, never in the web
      // view's own (play() rejects with English texts); when its source failed, once the host
      // has told whether the file is gone (pistaFallida).
      // Said here, not left to the pause event: a failed load may send none.
      const delMedio = paso === 'medio' && !!medio.error;
      this.cambiar({
        error: delMedio ? null : paso === 'medio' ? ERROR_PISTA : textoDeError(e),
        errorSinVeredicto: paso !== 'medio' && esDesenlaceDesconocido(e),
        errorCodigo: paso === 'medio' ? null : codigoDe(e),
        sonando: false,
      });
      // The track itself cannot play: its source failed, or the server no longer has it. A
      // refused charge, no network or a play() the web view refused would stop any track.
      const retirada = paso === 'direccion' && esFallo(e, CODIGOS.stream_remoto.medioRetirado);
      if ((paso === 'medio' && medio.error) || retirada) this.pistaFallida();
    } finally {
      if (arranque.vivo) {
        this.ocupado = false;
        this.cambiar({ preparando: false });
      }
    }
  }

  private retomadaFijar(tipo: 'siguio' | 'quieta' | 'reinicio'): void {
    this.retomada = { tipo };
    // a change of state, so that what is said of it is drawn again
    this.cambiar({});
  }

  // The current track cannot play (its file is gone or unreadable, the engine cannot play its
  // format, the server no longer has it): its error stays while the guest reads it, then the
  // queue goes on without it, as at the end of a track, however many in a row cannot play. What
  // would stop every song (a refused charge, no network, a play() the web view refused) never
  // comes here: it keeps the song and its queue where they are. A failure of the element comes
  // unsaid: whether its file is gone is asked first, so the guest reads one reason, for the
  // whole time.
  private pistaFallida(): void {
    const actual = this.e.actual;
    if (this.salto !== null || this.falloEnCurso() || !actual) return;
    this.fallidas.add(actual.id);
    if (this.e.error !== null) {
      this.saltoFijar();
      return;
    }
    const arranque = this.arranque;
    const url = arranque?.url ?? null;
    const preguntar = this.opciones.archivoFalta;
    if (!preguntar || url === null) {
      this.cambiar({ error: ERROR_PISTA, sonando: false });
      this.saltoFijar();
      return;
    }
    this.averiguando = arranque;
    void this.archivoFaltaConLimite(preguntar, actual, url).then((falta) => {
      if (this.averiguando !== arranque || this.arranque !== arranque) return;
      this.averiguando = null;
      this.cambiar({ error: falta ? ERROR_ARCHIVO_FALTA : ERROR_PISTA, sonando: false });
      this.saltoFijar();
    });
  }

  private falloEnCurso(): boolean {
    return this.averiguando !== null && this.averiguando === this.arranque;
  }

  private saltoFijar(): void {
    this.salto = setTimeout(() => {
      this.salto = null;
      this.dejarAtras();
    }, SALTO_TRAS_FALLO_MS);
  }

  // The host's answer on whether the file is gone, false when it cannot tell in time.
  private async archivoFaltaConLimite(
    preguntar: NonNullable<OpcionesReproductor['archivoFalta']>,
    pista: Pista,
    url: string,
  ): Promise<boolean> {
    let plazo: ReturnType<typeof setTimeout> | undefined;
    const limite = new Promise<boolean>((listo) => {
      plazo = setTimeout(() => listo(false), CONSULTA_ARCHIVO_MS);
    });
    const pregunta = Promise.resolve()
      .then(() => preguntar(pista, url))
      .catch(() => false);
    const falta = await Promise.race([pregunta, limite]);
    clearTimeout(plazo);
    return falta === true;
  }

  private dejarAtras(): void {
    if (this.arranque) this.arranque.vivo = false;
    this.debeSonar = false;
    this.ocupado = false;
    this.medio?.pause();
    const siguiente = this.siguienteTrasSalto();
    if (siguiente === null) this.cambiar({ preparando: false, dejada: true });
    else this.nuevaPeticion(siguiente);
  }

  // Drops the current request and makes the position current: the start runs again with a
  // new request id.
  private nuevaPeticion(posicion: number): void {
    this.peticion = null;
    this.recargas += 1;
    this.cambiar({ indice: posicion });
    this.revisar();
  }

  private recargar(): void {
    this.recargas += 1;
    this.revisar();
  }

  // ---- the stuck-start watchdog ----

  private vigilar(): void {
    const m = this.medio;
    // Paused counts only once the start is over: during one, the player itself holds the
    // element paused until the position is set.
    if (!m || !this.debeSonar || !this.e.actual || (m.paused && !this.ocupado) || m.ended) {
      this.vigia = null;
      return;
    }
    const t = m.currentTime;
    const ahora = Date.now();
    if (!this.vigia || this.vigia.tiempo !== t) {
      this.vigia = { tiempo: t, desde: ahora, vueltas: 0 };
      return;
    }
    this.vigia.vueltas += 1;
    // A seek gets the longer time too: it may be slow, but one that never ends (seen when a
    // lost page resumes its track on a loaded machine) is as stuck as a start.
    const conDatos = m.readyState >= TIENE_METADATOS && !m.seeking;
    let limite = ATASCO_MS;
    if (!conDatos) {
      // The decoders load once, on the very first try; a stall after that is the source's.
      const primero = this.cuentas.inicios === 0 && this.cuentas.atascos === 0;
      limite = primero ? ATASCO_PRIMER_ARRANQUE_MS : ATASCO_SIN_DATOS_MS;
    }
    if (ahora - this.vigia.desde < limite || this.vigia.vueltas * VIGILANCIA_MS < limite) return;
    this.vigia = null;
    this.alAtascarse(t);
  }

  // A start that does not move is loaded once more at the same position (same request: no
  // second charge); stuck again, it ends like a track that failed and the queue goes on. A start
  // still on its way to where it resumes is loaded again for that place, not for where the
  // element stood.
  private alAtascarse(tiempo: number): void {
    const pista = this.e.actual;
    const p = this.peticion;
    const m = this.medio;
    if (!pista || !m) return;
    this.cuentas.atascos += 1;
    if (p && p.id === pista.id && !p.reintentada) {
      p.reintentada = true;
      this.cuentas.reintentos += 1;
      const previo = this.posicionPropia ? null : this.reanudarActual;
      this.reanudar = {
        tiempo: previo ? previo.tiempo : tiempo,
        sonar: true,
        avisar: !p.iniciada,
        deSesion: !!previo?.deSesion,
      };
      this.recargar();
      return;
    }
    if (this.arranque) this.arranque.vivo = false;
    this.debeSonar = false;
    this.ocupado = false;
    m.pause();
    this.cuentas.saltos += 1;
    this.cambiar({ error: ERROR_PISTA, preparando: false });
    this.saltoCancelar();
    this.pistaFallida();
  }

  private saltoCancelar(): void {
    if (this.salto !== null) clearTimeout(this.salto);
    this.salto = null;
    this.averiguando = null;
  }

  // ---- a page that comes back after losing its web process ----

  contadores = (): ContadoresReproductor => ({ ...this.cuentas });

  sesion = (): SesionReproductor => {
    const { cola, indice, tiempo, sonando, actual } = this.e;
    const p = this.peticion && actual && this.peticion.id === actual.id ? this.peticion : null;
    return {
      cola,
      indice,
      // Without its start record the track is just made current: its start sets the position
      // (0, or where it resumes), and the one in the state is still the track before's.
      tiempo: p ? tiempo : 0,
      sonando: sonando || this.ocupado,
      solicitud: p?.solicitud ?? null,
      cobrada: !!p?.cobrada,
      // a resumed track that played on well is no suspect any more
      retomadas: p && tiempo - p.retomadaDesde < RETOMADA_LEJOS_S ? p.retomadas : 0,
    };
  };

  // What the last `retomar` did, or null when this player took up no session.
  retomadaHecha = (): Retomada | null => this.retomada;

  // Takes up a saved session: the same queue and track, from the same position, without
  // charging a start that had been charged (a start under way keeps its request id). A track
  // that lost the page again and again is left behind for good: the queue goes on with the
  // next one, or stops when there is none; it never starts again by itself, since that would
  // be a new start with a new charge.
  retomar(s: SesionReproductor): void {
    const actual = s.indice >= 0 && s.indice < s.cola.length ? s.cola[s.indice] : null;
    this.cuentas.retomadas += 1;
    if (!actual) {
      this.cambiar({ cola: s.cola, indice: -1 });
      this.retomada = { tipo: 'nada' };
      return;
    }
    if (s.sonando && s.retomadas + 1 >= RETOMADAS_MAXIMAS) {
      this.cambiar({ cola: s.cola, indice: s.indice });
      this.retomada = { tipo: 'salto', titulo: actual.titulo };
      // should the songs after it not play either, the queue does not come back to it
      this.fallidas.add(actual.id);
      const siguiente = this.siguienteTrasSalto();
      if (siguiente === null) {
        this.cambiar({ indice: -1 });
        this.revisar();
      } else {
        this.nuevaPeticion(siguiente);
      }
      return;
    }
    // Whether it went on where it was is said once it got there (or could not).
    this.retomada = !s.sonando ? { tipo: 'quieta' } : s.tiempo > 0 ? { tipo: 'retomando' } : { tipo: 'siguio' };
    const p = nuevaPeticionDe(actual.id, s.solicitud ?? undefined);
    p.retomadas = s.retomadas + 1;
    p.retomadaDesde = Math.max(0, s.tiempo);
    if (s.cobrada) {
      p.permiso = Promise.resolve();
      p.cobrada = true;
      p.iniciada = true;
    }
    // The start record comes before the queue: the change sends the session, which must keep
    // its request id, its charge and its position from the first send on.
    this.peticion = p;
    this.reanudar = { tiempo: Math.max(0, s.tiempo), sonar: s.sonando, avisar: !p.iniciada, deSesion: true };
    this.cambiar({ cola: s.cola, indice: s.indice, tiempo: Math.max(0, s.tiempo) });
    this.revisar();
  }

  // Where the queue goes on after a track left behind: as at the end of a track, past the
  // tracks that could not play since one last sounded and never back to one of them; null when
  // nothing is left.
  private siguienteTrasSalto(): number | null {
    const { cola, indice, aleatorio, repetir } = this.e;
    const libre = (i: number) => i !== indice && !this.fallidas.has(cola[i].id);
    if (aleatorio) {
      const libres = cola.flatMap((_, i) => (libre(i) ? [i] : []));
      return libres.length > 0 ? libres[Math.floor(Math.random() * libres.length)] : null;
    }
    for (let i = indice + 1; i < cola.length; i++) if (libre(i)) return i;
    if (repetir === 'todas') for (let i = 0; i < indice; i++) if (libre(i)) return i;
    return null;
  }

  private avanzar(auto: boolean): void {
    const { cola, indice, aleatorio, repetir } = this.e;
    if (this.ocupado || cola.length === 0) return;
    if (aleatorio && cola.length > 1) {
      let p = indice;
      for (let i = 0; i < REINTENTOS_AZAR && p === indice; i++) p = Math.floor(Math.random() * cola.length);
      this.nuevaPeticion(p);
    } else if (indice >= cola.length - 1) {
      if (!auto || repetir === 'todas') this.nuevaPeticion(0);
    } else {
      this.nuevaPeticion(indice + 1);
    }
  }

  // ---- operations ----
  tocar = (pista: Pista): boolean => {
    if (this.ocupado) return false;
    const { cola, indice, error } = this.e;
    const p = cola.findIndex((x) => x.id === pista.id);
    if (p >= 0 && p === indice) {
      if (this.terminado || !error) this.nuevaPeticion(p);
      else this.recargar();
    } else if (p >= 0) {
      this.peticion = null;
      this.cambiar({ indice: p });
      this.revisar();
    } else {
      this.peticion = null;
      this.cambiar({ cola: [...cola, pista], indice: cola.length });
      this.revisar();
    }
    return true;
  };

  encolar = (pista: Pista): boolean => {
    if (this.e.cola.some((x) => x.id === pista.id)) return false;
    this.cambiar({ cola: [...this.e.cola, pista] });
    return true;
  };

  encolarVip = (pista: Pista): boolean => {
    const { cola, actual } = this.e;
    if (this.ocupado || (actual && actual.id === pista.id)) return false;
    const resto = cola.filter((x) => x.id !== pista.id);
    const p = actual ? resto.findIndex((x) => x.id === actual.id) : -1;
    resto.splice(p + 1, 0, pista);
    this.cambiar({ cola: resto, indice: p });
    this.revisar();
    return true;
  };

  quitarDeCola = (posicion: number): void => {
    const { cola, indice } = this.e;
    if (this.ocupado || !Number.isInteger(posicion) || posicion < 0 || posicion >= cola.length) return;
    const nueva = cola.filter((_, i) => i !== posicion);
    let i = indice;
    if (posicion < indice) i = Math.max(0, indice - 1);
    else if (posicion === indice && i >= nueva.length) i = nueva.length - 1;
    this.cambiar({ cola: nueva, indice: i });
    this.revisar();
  };

  limpiarCola = (): void => {
    if (this.ocupado) return;
    this.peticion = null;
    this.fallidas.clear();
    this.cambiar({ cola: [], indice: -1 });
    this.revisar();
  };

  // The operator's reset: unlike the guest's operations it does not wait for a start under way.
  // That start is given up before its source is set (its charge may still answer; the player
  // no longer listens), and the queue is emptied.
  detenerYVaciar = (): void => {
    if (this.arranque) this.arranque.vivo = false;
    this.ocupado = false;
    this.peticion = null;
    this.fallidas.clear();
    this.cambiar({ cola: [], indice: -1, preparando: false });
    this.revisar();
  };

  alternar = (): void => {
    const medio = this.medio;
    if (this.ocupado || !this.e.actual || !medio || this.falloEnCurso()) return;
    if (this.final) this.finalAlternar(medio, this.final);
    else if (this.terminado) this.nuevaPeticion(this.e.indice);
    else if (this.e.error) this.recargar();
    else if (medio.paused) this.reproducir(medio);
    else {
      this.debeSonar = false;
      medio.pause();
    }
  };

  siguiente = (): void => this.avanzar(false);

  anterior = (): void => {
    const { cola, indice } = this.e;
    if (this.ocupado || cola.length === 0) return;
    const m = this.medio;
    if (m && m.currentTime > SEGUNDOS_VOLVER_AL_INICIO) {
      m.currentTime = 0;
      this.finalRetomar(m);
    } else {
      this.nuevaPeticion(Math.max(0, indice - 1));
    }
  };

  irA = (posicion: number): void => {
    if (this.ocupado || !Number.isInteger(posicion) || posicion < 0 || posicion >= this.e.cola.length) return;
    this.nuevaPeticion(posicion);
  };

  buscar = (segundos: number): void => {
    const m = this.medio;
    if (!m || !Number.isFinite(m.duration) || !Number.isFinite(segundos)) return;
    m.currentTime = Math.min(m.duration, Math.max(0, segundos));
    this.finalRetomar(m);
  };

  setVolumen = (v: Valor<number>): void => {
    const volumen = volumenLimitar(resolver(v, this.e.volumen), this.e.volumen);
    if (volumen === this.e.volumen) return;
    this.cambiar({ volumen });
    this.aplicarSonido();
  };

  setSilenciado = (v: Valor<boolean>): void => {
    const silenciado = !!resolver(v, this.e.silenciado);
    if (silenciado === this.e.silenciado) return;
    this.cambiar({ silenciado });
    this.aplicarSonido();
  };

  setAleatorio = (v: Valor<boolean>): void => {
    const aleatorio = !!resolver(v, this.e.aleatorio);
    if (aleatorio !== this.e.aleatorio) this.cambiar({ aleatorio });
  };

  setRepetir = (v: Valor<Repetir | string>): void => {
    const repetir = repetirLeer(resolver<Repetir | string>(v, this.e.repetir));
    if (repetir !== this.e.repetir) this.cambiar({ repetir });
  };
}
