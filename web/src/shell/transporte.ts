// The page side of the command bridge. The back end answers every call with an envelope
// {ok, value} or {ok: false, error}, so a refused call rejects with the plain error text.
// Whether the envelope came as the answer or as the message of a refusal is only transport.

type Sobre = { ok: true; value: unknown } | { ok: false; error: string };

interface Manejador {
  postMessage(mensaje: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, Manejador | undefined> };
    __rkCanal?: (id: number, indice: number, mensaje: unknown) => void;
    __rkCanalFin?: (id: number, indice: number) => void;
    __rkEvento?: (evento: string, datos: unknown) => void;
    __rkClave?: string;
  }
}

// A big envelope comes as the message of a refusal (far fewer copies in WebKit than a
// returned value); any other refusal stays what it was.
function sobreDeRechazo(e: unknown): string {
  if (e instanceof Error && e.message.startsWith('{"ok":')) return e.message;
  throw e;
}

export function enShell(): boolean {
  return typeof window !== 'undefined' && !!window.webkit?.messageHandlers?.rk;
}

export async function enviar(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const manejador = window.webkit?.messageHandlers?.rk;
  if (!manejador) throw 'La aplicación de escritorio no está disponible.';
  // Channels and other objects serialise through their toJSON.
  const cuerpo = JSON.parse(JSON.stringify({ cmd, args, clave: window.__rkClave }));
  const crudo = await manejador.postMessage(cuerpo).catch(sobreDeRechazo);
  const sobre = (typeof crudo === 'string' ? JSON.parse(crudo) : crudo) as Sobre;
  if (sobre && sobre.ok) return sobre.value;
  throw sobre && !sobre.ok ? sobre.error : 'Respuesta inválida del programa.';
}
