// A stand-in for web/src/shell in page tests. It records every call and lets a test script
// the answer of each command, hold replies to release them later in any order, push channel
// messages and raise back-end events. Use it with
//   vi.mock('../shell', () => import('../pruebas/shellFalso'));
// and drive it through `shellFalso`.

export const NO_DISPONIBLE = 'Esta función todavía no está disponible.';

export interface Llamada {
  cmd: string;
  args: Record<string, unknown>;
  // The arguments as the real bridge would send them (channels become "__CHANNEL__:<id>").
  json: Record<string, unknown>;
}

type Respuesta = (args: Record<string, unknown>, llamada: Llamada) => unknown;

export interface Retenida extends Llamada {
  resolver(valor?: unknown): Promise<void>;
  rechazar(error: unknown): Promise<void>;
}

// ---- channels ----
const canales = new Map<number, Channel<unknown>>();
let siguienteCanal = 1;

export class Channel<T> {
  readonly id: number;
  onmessage: (mensaje: T) => void = () => {};
  private esperado = 0;
  private pendientes = new Map<number, T>();

  constructor(onmessage?: (mensaje: T) => void) {
    this.id = siguienteCanal++;
    if (onmessage) this.onmessage = onmessage;
    canales.set(this.id, this as Channel<unknown>);
  }

  recibir(indice: number, mensaje: T): void {
    if (indice < this.esperado) return;
    this.pendientes.set(indice, mensaje);
    while (this.pendientes.has(this.esperado)) {
      const m = this.pendientes.get(this.esperado) as T;
      this.pendientes.delete(this.esperado);
      this.esperado += 1;
      this.onmessage(m);
    }
  }

  cerrar(): void {
    canales.delete(this.id);
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

// ---- state of the fake ----
const respuestas = new Map<string, Respuesta>();
const retenidos = new Map<string, Retenida[]>();
const oyentes = new Map<string, Set<(e: { event: string; payload: unknown }) => void>>();
let dentro = true;

const esperarMicrotareas = () => new Promise<void>((r) => setTimeout(r, 0));

export const shellFalso = {
  llamadas: [] as Llamada[],

  // Back to a blank fake: every command answers NO_DISPONIBLE until scripted.
  reiniciar(): void {
    this.llamadas.length = 0;
    respuestas.clear();
    retenidos.clear();
    oyentes.clear();
    canales.clear();
    dentro = true;
  },

  // Script a command: a function of its arguments (may return a promise or throw), or a value.
  responder(cmd: string, respuesta: unknown): void {
    respuestas.set(cmd, typeof respuesta === 'function' ? (respuesta as Respuesta) : () => respuesta);
  },

  // The command rejects with this error (the back end's plain text).
  fallar(cmd: string, error: unknown): void {
    respuestas.set(cmd, () => {
      throw error;
    });
  },

  // Calls of cmd stay pending until the test releases them, in whatever order it likes.
  retener(cmd: string): Retenida[] {
    const lista: Retenida[] = [];
    retenidos.set(cmd, lista);
    respuestas.delete(cmd);
    return lista;
  },

  llamadasDe(cmd: string): Llamada[] {
    return this.llamadas.filter((l) => l.cmd === cmd);
  },

  // The progress channel passed to the n-th call of cmd (default: the last one).
  canalDe(cmd: string, n = -1): Channel<unknown> {
    const ls = this.llamadasDe(cmd);
    const l = ls[n < 0 ? ls.length + n : n];
    const c = l?.args.onProgress;
    if (!(c instanceof Channel)) throw new Error(`sin canal en ${cmd}`);
    return c;
  },

  // Deliver a channel message with its index, as the back end does (possibly out of order).
  enviarCanal(canal: Channel<unknown> | number, indice: number, mensaje: unknown): void {
    const c = typeof canal === 'number' ? canales.get(canal) : canal;
    c?.recibir(indice, mensaje);
  },

  // A back-end event to every listener of the page.
  emitirEvento(evento: string, payload: unknown): void {
    for (const fn of [...(oyentes.get(evento) ?? [])]) fn({ event: evento, payload });
  },

  fijarEnShell(valor: boolean): void {
    dentro = valor;
  },

  esperar: esperarMicrotareas,
};

// ---- the module's public face, same as web/src/shell ----
export function enShell(): boolean {
  return dentro;
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const llamada: Llamada = { cmd, args, json: JSON.parse(JSON.stringify(args)) };
  shellFalso.llamadas.push(llamada);
  const lista = retenidos.get(cmd);
  if (lista) {
    return new Promise<T>((resolve, reject) => {
      lista.push({
        ...llamada,
        resolver: async (v?: unknown) => {
          resolve(v as T);
          await esperarMicrotareas();
        },
        rechazar: async (e: unknown) => {
          reject(e);
          await esperarMicrotareas();
        },
      });
    });
  }
  const r = respuestas.get(cmd);
  if (!r) return Promise.reject(NO_DISPONIBLE);
  try {
    return Promise.resolve(r(args, llamada) as T);
  } catch (e) {
    return Promise.reject(e);
  }
}

export interface Evento<T> {
  event: string;
  payload: T;
}

export async function listen<T>(evento: string, fn: (e: Evento<T>) => void): Promise<() => void> {
  const f = fn as (e: { event: string; payload: unknown }) => void;
  if (!oyentes.has(evento)) oyentes.set(evento, new Set());
  oyentes.get(evento)!.add(f);
  return () => {
    oyentes.get(evento)?.delete(f);
  };
}

export async function emit(evento: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit', { event: evento, payload: payload ?? null });
}

export async function emitTo(destino: string, evento: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit_to', { target: destino, event: evento, payload: payload ?? null });
}

export interface Monitor {
  name: string | null;
  position: { x: number; y: number };
  size: { width: number; height: number };
  scaleFactor: number;
}

export class VentanaWeb {
  constructor(readonly etiqueta: string) {}
  static async crear(etiqueta: string, opciones: Record<string, unknown>): Promise<VentanaWeb> {
    await invoke('plugin:webview|create_webview_window', { label: etiqueta, options: opciones });
    return new VentanaWeb(etiqueta);
  }
  private op(nombre: string, extra: Record<string, unknown> = {}): Promise<void> {
    return invoke(`plugin:window|${nombre}`, { label: this.etiqueta, ...extra });
  }
  cerrar() {
    return this.op('close');
  }
  enfocar() {
    return this.op('set_focus');
  }
  pantallaCompleta(valor: boolean) {
    return this.op('set_fullscreen', { value: valor });
  }
  posicion(x: number, y: number) {
    return this.op('set_position', { value: { x, y } });
  }
  tamano(ancho: number, alto: number) {
    return this.op('set_size', { value: { width: ancho, height: alto } });
  }
  mostrar() {
    return this.op('show');
  }
}

export function etiquetaVentanaActual(): string {
  return 'main';
}
export function ventanaActual(): VentanaWeb {
  return new VentanaWeb('main');
}
export function monitoresDisponibles(): Promise<Monitor[]> {
  return invoke('plugin:window|available_monitors', { label: 'main' });
}
export function monitorActual(): Promise<Monitor | null> {
  return invoke('plugin:window|current_monitor', { label: 'main' });
}
export function abrirDialogo(opciones: Record<string, unknown> = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', { options: opciones });
}
export function guardarDialogo(opciones: Record<string, unknown> = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', { options: opciones });
}
export function mensaje(texto: string, titulo?: string): Promise<void> {
  return invoke('plugin:dialog|message', { message: texto, title: titulo ?? null, buttons: 'Ok' });
}
export async function preguntar(texto: string, titulo?: string): Promise<boolean> {
  const r = await invoke<string>('plugin:dialog|message', { message: texto, title: titulo ?? null, buttons: 'OkCancel' });
  return r === 'Ok';
}
export function abrirUrl(url: string): Promise<void> {
  return invoke('plugin:opener|open_url', { url });
}
export const versionApp = () => invoke<string>('plugin:app|version');
export const nombreApp = () => invoke<string>('plugin:app|name');
export const identificadorApp = () => invoke<string>('plugin:app|identifier');
