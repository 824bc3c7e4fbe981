// The program's side of the bridge, faked at the lowest point: the WebKit message handler the
// page posts every call to. Everything above it is the real code (web/src/shell: envelopes,
// ordered channels, events, windows, dialogs), so page tests run what the program runs.
// Importing this module installs the handler; drive it through `shellFalso`:
// record every call, script the answer of each command, hold replies to release them later
// in any order, push channel messages and raise back-end events.

// What a command that the test did not script answers: a failure, as a real one would give.
export const SIN_GUION = 'comando sin respuesta en esta prueba';

export interface Llamada {
  cmd: string;
  // The arguments as the program receives them (a channel is "__CHANNEL__:<id>").
  args: Record<string, unknown>;
  // The same arguments; kept under this name for tests that stress the wire form.
  json: Record<string, unknown>;
}

type Respuesta = (args: Record<string, unknown>, llamada: Llamada) => unknown;

export interface Retenida extends Llamada {
  resolver(valor?: unknown): Promise<void>;
  rechazar(error: unknown): Promise<void>;
}

// What the program answers by itself without a script: subscribing to events, and the page
// telling whether its keys are text.
const PROPIAS = new Set(['plugin:event|listen', 'plugin:event|unlisten', 'teclas_texto']);

const respuestas = new Map<string, Respuesta>();
const retenidos = new Map<string, Retenida[]>();

const esperarMicrotareas = () => new Promise<void>((r) => setTimeout(r, 0));

// A write the server gave no verdict on, as the program answers it: reject or throw this in
// place of the plain text, and the page gets a FalloSinVeredicto (with the code, if given).
export class SinVeredicto {
  constructor(
    readonly texto: string,
    readonly codigo?: string,
  ) {}
}

// A failure the page acts on, as the program answers it: its text and its code
// (puente/codigos.ts); reject or throw this, and the page gets a FalloConCodigo.
export class ConCodigo {
  constructor(
    readonly texto: string,
    readonly codigo: string,
  ) {}
}

// The envelope crosses as text, as the program sends it.
const bien = (valor: unknown) => JSON.stringify({ ok: true, value: valor ?? null });
function mal(error: unknown): string {
  if (error instanceof SinVeredicto) return JSON.stringify({ ok: false, error: error.texto, codigo: error.codigo, sinVeredicto: true });
  if (error instanceof ConCodigo) return JSON.stringify({ ok: false, error: error.texto, codigo: error.codigo });
  return JSON.stringify({ ok: false, error });
}

async function atender(cuerpo: unknown): Promise<string> {
  const { cmd, args = {} } = cuerpo as { cmd: string; args?: Record<string, unknown> };
  const llamada: Llamada = { cmd, args, json: args };
  shellFalso.llamadas.push(llamada);
  const lista = retenidos.get(cmd);
  if (lista) {
    return new Promise<string>((resolve) => {
      lista.push({
        ...llamada,
        resolver: async (v?: unknown) => {
          resolve(bien(v));
          await esperarMicrotareas();
        },
        rechazar: async (e: unknown) => {
          resolve(mal(e));
          await esperarMicrotareas();
        },
      });
    });
  }
  const r = respuestas.get(cmd);
  if (!r) return PROPIAS.has(cmd) ? bien(null) : mal(SIN_GUION);
  try {
    return bien(await r(args, llamada));
  } catch (e) {
    return mal(e);
  }
}

const manejador = { postMessage: atender };

function instalar(dentro: boolean): void {
  if (dentro) window.webkit = { messageHandlers: { rk: manejador } };
  else delete window.webkit;
}

function canalDeTexto(valor: unknown): number | null {
  const m = typeof valor === 'string' ? /^__CHANNEL__:(\d+)$/.exec(valor) : null;
  return m ? Number(m[1]) : null;
}

export const shellFalso = {
  llamadas: [] as Llamada[],

  // Back to a blank program: every command fails with SIN_GUION until scripted.
  reiniciar(): void {
    this.llamadas.length = 0;
    respuestas.clear();
    retenidos.clear();
    instalar(true);
  },

  // Script a command: a function of its arguments (may return a promise or throw), or a value.
  responder(cmd: string, respuesta: unknown): void {
    respuestas.set(cmd, typeof respuesta === 'function' ? (respuesta as Respuesta) : () => respuesta);
  },

  // The command rejects with this error (the back end's plain text, or a SinVeredicto or
  // ConCodigo for the envelope that carries it).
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

  // The id of the progress channel passed to the n-th call of cmd (default: the last one).
  canalDe(cmd: string, n = -1): number {
    const ls = this.llamadasDe(cmd);
    const id = canalDeTexto(ls[n < 0 ? ls.length + n : n]?.args.onProgress);
    if (id === null) throw new Error(`sin canal en ${cmd}`);
    return id;
  },

  // Deliver a channel message with its index, as the back end does (possibly out of order).
  enviarCanal(canal: number, indice: number, mensaje: unknown): void {
    window.__rkCanal?.(canal, indice, mensaje);
  },

  // A back-end event to every listener of the page.
  emitirEvento(evento: string, payload: unknown): void {
    window.__rkEvento?.(evento, payload);
  },

  // Inside the desktop program (the default) or in a plain browser.
  fijarEnShell(valor: boolean): void {
    instalar(valor);
  },

  esperar: esperarMicrotareas,
};

instalar(true);
