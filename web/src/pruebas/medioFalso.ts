// A media element for the player's tests: it plays whatever it is given, unless told otherwise.
// Its seeks land at once where the source lets them (`buscable`, the end of what is seekable;
// nothing before the source allows any), or wait for `soltarBusqueda()` while `retenerBusquedas`,
// as on a loaded machine. With `pausaEnTarea` pausing reports its position once more and then
// the pause in a task of their own, as the web view does. Its source is still being fetched
// (`networkState` loading) unless a test says it is all in.

export interface OpcionesMedioFalso {
  pausaEnTarea?: boolean;
}

function rangos(hasta: number): TimeRanges {
  const hay = hasta > 0;
  return {
    length: hay ? 1 : 0,
    start: () => 0,
    end: () => hasta,
  };
}

export class MedioFalso extends EventTarget {
  src = '';
  paused = true;
  ended = false;
  readyState = 4;
  networkState = 2; // NETWORK_LOADING
  duration = NaN;
  volume = 1;
  muted = false;
  error: MediaError | null = null;
  seeking = false;
  // the play() rejection to give, if any
  rechazo: unknown = null;
  // every source loaded, in order
  fuentes: string[] = [];
  buscable = Infinity;
  retenerBusquedas = false;
  // the positions seeks were asked for
  busquedas: number[] = [];
  private posicion = 0;
  private readonly pausaEnTarea: boolean;

  constructor(opciones: OpcionesMedioFalso = {}) {
    super();
    this.pausaEnTarea = !!opciones.pausaEnTarea;
  }

  get currentTime(): number {
    return this.posicion;
  }

  set currentTime(t: number) {
    this.busquedas.push(t);
    if (this.retenerBusquedas) {
      this.seeking = true;
      this.posicion = t;
      return;
    }
    // beyond what the source allows, a seek lands at its end; with nothing allowed, nowhere
    if (this.buscable <= 0) return;
    this.posicion = Math.min(t, this.buscable);
  }

  get seekable(): TimeRanges {
    return rangos(this.buscable);
  }

  // A held seek ends: at its place when the source allows it, else where the source lets it.
  soltarBusqueda(): void {
    this.seeking = false;
    this.posicion = Math.min(this.posicion, Math.max(0, this.buscable));
    this.dispatchEvent(new Event('seeked'));
  }

  play = vi.fn(() => {
    if (this.rechazo) return Promise.reject(this.rechazo);
    this.paused = false;
    this.dispatchEvent(new Event('play'));
    return Promise.resolve();
  });

  pause = vi.fn(() => {
    if (this.paused) return;
    this.paused = true;
    if (!this.pausaEnTarea) {
      this.dispatchEvent(new Event('pause'));
      return;
    }
    setTimeout(() => {
      this.dispatchEvent(new Event('timeupdate'));
      this.dispatchEvent(new Event('pause'));
    }, 0);
  });

  load = vi.fn(() => {
    this.error = null;
    this.seeking = false;
    this.posicion = 0;
    if (this.src) this.fuentes.push(this.src);
  });

  removeAttribute = vi.fn((nombre: string) => {
    if (nombre === 'src') this.src = '';
  });

  terminar(): void {
    this.paused = true;
    this.dispatchEvent(new Event('pause'));
    this.dispatchEvent(new Event('ended'));
  }

  // The element's own error: the source cannot be played (gone, unreadable, unknown format).
  fallar(): void {
    this.error = { code: 4, message: 'no' } as MediaError;
    this.dispatchEvent(new Event('error'));
  }

  avanzar(t: number, d = 60): void {
    this.posicion = t;
    this.duration = d;
    this.dispatchEvent(new Event('timeupdate'));
  }
}
