// The page side of the command bridge. The back end answers every call with an envelope
// {ok, value} or {ok: false, error}, so a refused call rejects with the plain error text; a
// write the server gave no verdict on ({ok: false, error, sinVeredicto: true}) rejects with a
// FalloSinVeredicto holding that text, and a failure the page acts on ({ok: false, error,
// codigo}) with a FalloConCodigo; one that is both is a FalloSinVeredicto with its code. Whether
// the envelope came as the answer or as the message of a refusal is only transport.

type Sobre = { ok: true; value: unknown } | { ok: false; error: string; sinVeredicto?: boolean; codigo?: unknown };

// A write the account server gave no verdict on (no reply, a reply that says to try later, a
// redirect not followed, a body that does not read): it may have been applied or not. The one
// form in which the page learns that an outcome is unknown (comun/errores.ts,
// esDesenlaceDesconocido); its message is the command's text, and it may have a code as a
// FalloConCodigo does (null for none).
export class FalloSinVeredicto extends Error {
  constructor(
    texto: string,
    readonly codigo: string | null = null,
  ) {
    super(texto);
    this.name = 'FalloSinVeredicto';
  }
}

// A failure the page acts on by what it is (its code, puente/codigos.ts), never by its words; its
// message is the command's text, shown as any other.
export class FalloConCodigo extends Error {
  constructor(
    texto: string,
    readonly codigo: string,
  ) {
    super(texto);
    this.name = 'FalloConCodigo';
  }
}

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

// An envelope comes as the message of a refusal (far fewer copies in WebKit than a returned
// value, and the back end needs no script context of the call to give it); a big one in
// parts: the first names its id and their count, and the page asks for the others at once,
// so WebKit carries them one behind the other. When the first names a path too, it is the
// envelope with the array there empty and each other part is a run of that array's
// elements, parsed as soon as it arrives. Any other refusal stays what it was.
const PARTES = 'rk:partes:';
const PARTE = 'rk:parte:';
const COMANDO_PARTE = '__rk_parte';

function sobreDeRechazo(e: unknown): string {
  if (e instanceof Error && (e.message.startsWith('{"ok":') || e.message.startsWith(PARTES))) return e.message;
  throw e;
}

function parteDeRechazo(e: unknown): string {
  if (e instanceof Error && e.message.startsWith(PARTE)) return e.message.slice(PARTE.length);
  throw e;
}

// An envelope's value, or its error thrown.
function valorDelSobre(crudo: unknown): unknown {
  const sobre = (typeof crudo === 'string' ? JSON.parse(crudo) : crudo) as Sobre;
  if (sobre && sobre.ok) return sobre.value;
  const codigo = sobre && !sobre.ok && typeof sobre.codigo === 'string' ? sobre.codigo : null;
  if (sobre && !sobre.ok && sobre.sinVeredicto === true) throw new FalloSinVeredicto(sobre.error, codigo);
  if (sobre && !sobre.ok && codigo !== null) throw new FalloConCodigo(sobre.error, codigo);
  throw sobre && !sobre.ok ? sobre.error : 'Respuesta inválida del programa.';
}

// A part that is not there answers an error envelope instead.
function parteAusente(crudo: unknown): never {
  valorDelSobre(crudo);
  throw 'Respuesta inválida del programa.';
}

type Ruta = (string | number)[];

// The envelope with the runs of elements put in place of the empty array at `ruta`.
function rellenar(sobre: unknown, ruta: Ruta, tandas: unknown[][]): unknown {
  let padre = sobre as Record<string | number, unknown>;
  for (const clave of ruta.slice(0, -1)) padre = padre[clave] as Record<string | number, unknown>;
  padre[ruta[ruta.length - 1]] = ([] as unknown[]).concat(...tandas);
  return sobre;
}

// The whole envelope: as text when the parts are pieces of it, else already parsed.
async function juntarPartes(manejador: Manejador, primera: string): Promise<unknown> {
  const fin = primera.indexOf('\n');
  const [id, partes, ...resto] = primera.slice(PARTES.length, fin).split(':');
  const pedir = (indice: number) =>
    manejador
      .postMessage({ cmd: COMANDO_PARTE, args: { id: Number(id), indice }, clave: window.__rkClave })
      .then(parteAusente, parteDeRechazo);
  const otras = Array.from({ length: Number(partes) - 1 }, (_, i) => i + 1);
  if (resto.length === 0) {
    const trozos = await Promise.all(otras.map(pedir));
    return primera.slice(fin + 1) + trozos.join('');
  }
  const ruta = JSON.parse(resto.join(':')) as Ruta;
  const [sobre, tandas] = await Promise.all([
    Promise.resolve().then((): unknown => JSON.parse(primera.slice(fin + 1))),
    Promise.all(otras.map((i) => pedir(i).then((t) => JSON.parse(t) as unknown[]))),
  ]);
  return rellenar(sobre, ruta, tandas);
}

export function enShell(): boolean {
  return typeof window !== 'undefined' && !!window.webkit?.messageHandlers?.rk;
}

export async function enviar(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const manejador = window.webkit?.messageHandlers?.rk;
  if (!manejador) throw 'La aplicación de escritorio no está disponible.';
  // Channels and other objects serialise through their toJSON.
  const cuerpo = JSON.parse(JSON.stringify({ cmd, args, clave: window.__rkClave }));
  let crudo = await manejador.postMessage(cuerpo).catch(sobreDeRechazo);
  if (typeof crudo === 'string' && crudo.startsWith(PARTES)) crudo = await juntarPartes(manejador, crudo);
  return valorDelSobre(crudo);
}
