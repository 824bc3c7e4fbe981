import type { Pista } from '../tipos/catalogo';
import { textoDeError } from '../comun/errores';
import { nuevoUuid } from '../comun/uuid';
import { gananciaFundido } from './fundido';
import { fundidoAplicar } from './grafoAudio';

// The page's playback engine: the queue, the position in it, the modes, and the start of a
// track (address, pre-play step, play) on the one media element the host owns.

export type Repetir = 'no' | 'una' | 'todas';

export const ERROR_PISTA = 'Esta pista no se pudo reproducir (formato o conexión).';

export interface OpcionesReproductor {
  urlDe: (pista: Pista) => string | Promise<string>;
  antesDeReproducir?: (pista: Pista, solicitud: string) => Promise<unknown>;
  alIniciar?: (pista: Pista) => void;
  alCambiar?: (pista: Pista | null) => void;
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
  preparando: boolean;
}

type Valor<T> = T | ((previo: T) => T);

export interface OperacionesReproductor {
  tocar: (pista: Pista) => boolean;
  encolar: (pista: Pista) => boolean;
  encolarVip: (pista: Pista) => boolean;
  quitarDeCola: (posicion: number) => void;
  limpiarCola: () => void;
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
>;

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
}

interface Arranque {
  vivo: boolean;
}

const REINTENTOS_AZAR = 8;
const SEGUNDOS_VOLVER_AL_INICIO = 4;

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
      preparando: false,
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
      ['error', () => this.cambiar({ error: ERROR_PISTA })],
    ];
    for (const [nombre, fn] of oyentes) medio.addEventListener(nombre, fn);
    this.aplicarSonido();
    this.revisar();
    return () => {
      for (const [nombre, fn] of oyentes) medio.removeEventListener(nombre, fn);
      if (this.medio !== medio) return;
      this.medio = null;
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

  private alAvanzar(): void {
    if (!this.medio) return;
    const t = this.medio.currentTime;
    this.cambiar({ tiempo: t });
    if (this.fundidoSeg > 0) fundidoAplicar(gananciaFundido(t, this.medio.duration, this.fundidoSeg));
  }

  private alDuracion(): void {
    if (!this.medio) return;
    const d = this.medio.duration;
    this.cambiar({ duracion: Number.isFinite(d) && d > 0 ? d : 0 });
  }

  private alTerminar(): void {
    this.terminado = true;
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
    const arranque: Arranque = { vivo: true };
    this.arranque = arranque;
    medio.pause();
    if (!pista) {
      medio.removeAttribute('src');
      medio.load();
      this.ocupado = false;
      this.cambiar({ tiempo: 0, duracion: 0, error: null, sonando: false, preparando: false });
      return;
    }
    this.ocupado = true;
    this.cambiar({ preparando: true, error: null, tiempo: 0, duracion: 0 });
    if (!this.peticion || this.peticion.id !== pista.id) {
      this.peticion = { id: pista.id, solicitud: nuevoUuid(), permiso: null };
    }
    void this.correr(arranque, medio, pista, this.peticion);
  }

  private async correr(arranque: Arranque, medio: ElementoMedio, pista: Pista, peticion: Peticion): Promise<void> {
    try {
      const url = await this.opciones.urlDe(pista);
      if (!arranque.vivo) return;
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
      this.terminado = false;
      medio.src = url;
      medio.load();
      await medio.play();
      if (!arranque.vivo) return;
      try {
        this.opciones.alIniciar?.(pista);
      } catch (e) {
        // The host's notice failed; the music goes on.
        console.error(e);
      }
    } catch (e) {
      if (!arranque.vivo) return;
      medio.pause();
      // A source the element could not play says so in its own words, not in play()'s.
      this.cambiar({ error: medio.error ? ERROR_PISTA : textoDeError(e) });
    } finally {
      if (arranque.vivo) {
        this.ocupado = false;
        this.cambiar({ preparando: false });
      }
    }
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
    this.cambiar({ cola: [], indice: -1 });
    this.revisar();
  };

  alternar = (): void => {
    const medio = this.medio;
    if (this.ocupado || !this.e.actual || !medio) return;
    if (this.terminado) this.nuevaPeticion(this.e.indice);
    else if (this.e.error) this.recargar();
    else if (medio.paused) {
      medio.play().catch((e: unknown) => this.cambiar({ error: medio.error ? ERROR_PISTA : textoDeError(e) }));
    } else medio.pause();
  };

  siguiente = (): void => this.avanzar(false);

  anterior = (): void => {
    const { cola, indice } = this.e;
    if (this.ocupado || cola.length === 0) return;
    if (this.medio && this.medio.currentTime > SEGUNDOS_VOLVER_AL_INICIO) this.medio.currentTime = 0;
    else this.nuevaPeticion(Math.max(0, indice - 1));
  };

  irA = (posicion: number): void => {
    if (this.ocupado || !Number.isInteger(posicion) || posicion < 0 || posicion >= this.e.cola.length) return;
    this.nuevaPeticion(posicion);
  };

  buscar = (segundos: number): void => {
    const m = this.medio;
    if (!m || !Number.isFinite(m.duration) || !Number.isFinite(segundos)) return;
    m.currentTime = Math.min(m.duration, Math.max(0, segundos));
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
