import { streamBase } from '../puente/stream';
import { EVENTO_SESION_MULTIMEDIA, eventoEmitir } from '../comun/eventos';
import type { Ajustes } from '../tipos/ajustes';
import type { Pista } from '../tipos/catalogo';

// The local media server's base address (http://127.0.0.1:<port>/<token>), asked once and
// kept; an empty answer or a failure is not kept, so the next caller asks again.
let base = '';
let pendiente: Promise<string> | null = null;

export function baseLocalObtener(): Promise<string> {
  if (base) return Promise.resolve(base);
  if (!pendiente) {
    pendiente = streamBase()
      .then((b) => {
        if (typeof b === 'string' && b) base = b;
        return b;
      })
      .finally(() => {
        pendiente = null;
      });
  }
  return pendiente;
}

// The kept address, or '' while none was obtained.
export function baseLocal(): string {
  return base;
}

// Whether the local media server no longer finds the file at this address of its own (it
// answers 404): a song whose file was deleted or whose drive was pulled, told apart from one the
// web view cannot play. Any other answer, or none, is not that.
export async function medioLocalFalta(url: string): Promise<boolean> {
  try {
    const r = await fetch(url, { method: 'HEAD', cache: 'no-store' });
    return r.status === 404;
  } catch {
    return false;
  }
}

// For tests: forget the kept address.
export function olvidarBaseMedios(): void {
  base = '';
  pendiente = null;
}

const SUPLENTE = '\uFFFD';
const SUELTO = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
// encodeURIComponent leaves these five alone; the media server wants them escaped too.
const RESERVADOS = /[!'()*]/g;
const escapar = (c: string) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`;

function codificarSegmento(segmento: string): string {
  let salida: string;
  try {
    salida = encodeURIComponent(segmento);
  } catch {
    // A lone surrogate: written as U+FFFD, as the UTF-8 encoder would.
    salida = encodeURIComponent(segmento.replace(SUELTO, SUPLENTE));
  }
  return salida.replace(RESERVADOS, escapar);
}

// A file path as the media server reads it: every segment percent-encoded (only A-Z, a-z,
// 0-9, '-', '_', '.', '~' stay as they are), the '/' kept.
export function rutaCodificar(ruta: string): string {
  return ruta.split('/').map(codificarSegmento).join('/');
}

// The query appended to server media addresses; screens rebuild their addresses on change.
let consultaMultimedia = '';

export function sesionMultimedia(): string {
  return consultaMultimedia;
}

export function sesionMultimediaFijar(consulta: string): void {
  if (consulta === consultaMultimedia) return;
  consultaMultimedia = consulta;
  eventoEmitir(EVENTO_SESION_MULTIMEDIA, consulta);
}

export type AjustesServidor = Pick<Ajustes, 'servidor' | 'token'>;

function componenteUri(texto: string): string {
  try {
    return encodeURIComponent(texto);
  } catch {
    return encodeURIComponent(texto.replace(SUELTO, SUPLENTE));
  }
}

// An address on the account server: its media paths carry the token and the media session.
export function urlServidor(ajustes: AjustesServidor, ruta: string): string {
  const servidor = ajustes.servidor.replace(/\/+$/, '');
  let url = `${servidor}${ruta}${ruta.includes('?') ? '&' : '?'}token=${componenteUri(ajustes.token)}`;
  if (consultaMultimedia) url += `&${consultaMultimedia}`;
  return url;
}

function urlLocal(ruta: string): string {
  // Local paths are absolute, so the address holds two slashes after the base.
  return `${base}/${rutaCodificar(ruta)}`;
}

// The address a track plays from.
export function urlPista(pista: Pick<Pista, 'origen' | 'ruta'>, ajustes: AjustesServidor): string {
  return pista.origen === 'servidor' ? urlServidor(ajustes, pista.ruta) : urlLocal(pista.ruta);
}

const PROPIA = /^(data:image\/|blob:)/i;

// The address of a cover or picture: pictures already in the page stay as they are.
export function urlRecurso(ruta: string | null | undefined, origen: string, ajustes: AjustesServidor): string {
  if (!ruta) return '';
  if (PROPIA.test(ruta)) return ruta;
  return origen === 'servidor' ? urlServidor(ajustes, ruta) : urlLocal(ruta);
}
