import { streamBase } from '../puente/comandos';

// The local media server's base address (http://127.0.0.1:<port>/<token>), asked once and
// kept; an empty answer or a failure is not kept, so the next caller asks again.
let base = '';
let pendiente: Promise<string> | null = null;

export function baseMedios(): Promise<string> {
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

export const baseLocalObtener = baseMedios;

// For tests: forget the kept address.
export function olvidarBaseMedios(): void {
  base = '';
  pendiente = null;
}

const SIN_CODIFICAR = /[A-Za-z0-9\-_.~]/;

function codificarSegmento(segmento: string): string {
  let salida = '';
  for (const c of segmento) {
    if (SIN_CODIFICAR.test(c)) {
      salida += c;
      continue;
    }
    for (const b of new TextEncoder().encode(c)) salida += `%${b.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return salida;
}

// A file path as the media server reads it: every segment percent-encoded, the "/" kept.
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
  window.dispatchEvent(new CustomEvent('ruk:sesion-multimedia', { detail: consulta }));
}
