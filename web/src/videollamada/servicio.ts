// The page's operations on the video-call service. Inside the program each one is one call of
// the back-end command vc_api (which adds the account token); in a plain browser the page asks
// its own origin, where the service answers for the browser's account.
import { vcApi } from '../puente/cuenta';
import { falloParaInvitado } from '../comun/errores';
import { enAplicacion } from '../comun/plataforma';
import type {
  AccesoLlamada,
  Busqueda,
  Contacto,
  EntradaHistorial,
  Invitacion,
  PerfilVc,
  RespuestaInvitar,
} from './registros';

type Metodo = 'GET' | 'POST';

const PREFIJO_NAVEGADOR = '/api/cantarel/vc';

async function pedirDirecto(metodo: Metodo, ruta: string, cuerpo: unknown): Promise<unknown> {
  const res = await fetch(PREFIJO_NAVEGADOR + ruta, {
    method: metodo,
    headers: { Accept: 'application/json', 'Content-Type': 'application/json', 'X-Cantarel-Token': '' },
    body: metodo === 'POST' ? JSON.stringify(cuerpo ?? {}) : undefined,
  });
  let datos: unknown;
  try {
    datos = JSON.parse(await res.text());
  } catch {
    datos = {};
  }
  const r = (datos !== null && typeof datos === 'object' ? datos : {}) as Record<string, unknown>;
  if (!res.ok || r.ok === false) {
    const texto = [r.error, r.message].find((t) => typeof t === 'string' && t !== '');
    throw new Error((texto as string | undefined) ?? `Error ${res.status}`);
  }
  return datos;
}

function vcPedir<T>(metodo: Metodo, ruta: string, cuerpo: unknown = null): Promise<T> {
  const respuesta = enAplicacion() ? vcApi(metodo, ruta, cuerpo) : pedirDirecto(metodo, ruta, cuerpo);
  return respuesta as Promise<T>;
}

// Values from the service (ids, codes) go into the path encoded, never as path syntax.
const seg = (v: string | number) => encodeURIComponent(String(v));

// Members left empty are not sent at all.
function sinVacios(cuerpo: Record<string, unknown>): Record<string, unknown> {
  const limpio: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(cuerpo)) {
    if (v === undefined || v === '' || (Array.isArray(v) && v.length === 0)) continue;
    limpio[k] = v;
  }
  return limpio;
}

export const vc = {
  perfil: () => vcPedir<PerfilVc>('GET', '/perfil'),
  guardarPerfil: (p: PerfilVc) =>
    vcPedir<PerfilVc>('POST', '/perfil', { handle: p.handle, nombre: p.nombre, solo_contactos: p.solo_contactos }),
  buscar: (handle: string) => vcPedir<Busqueda>('GET', `/buscar?handle=${encodeURIComponent(handle)}`),
  contactos: () => vcPedir<{ contactos: Contacto[] }>('GET', '/contactos'),
  agregarContacto: (handle: string, alias?: string) =>
    vcPedir<{ contactos: Contacto[] }>('POST', '/contactos', sinVacios({ handle, alias })),
  editarContacto: (id: Contacto['id'], alias: string) =>
    vcPedir<{ contactos: Contacto[] }>('POST', `/contactos/${seg(id)}`, { alias }),
  borrarContacto: (id: Contacto['id']) => vcPedir<{ contactos: Contacto[] }>('POST', `/contactos/${seg(id)}/borrar`),
  crear: (titulo?: string, invitar?: string[]) =>
    vcPedir<AccesoLlamada>('POST', '/llamadas', sinVacios({ titulo, invitar })),
  unirse: (codigo: string) => vcPedir<AccesoLlamada>('POST', '/llamadas/unirse', { codigo }),
  invitar: (codigo: string, handle: string) =>
    vcPedir<RespuestaInvitar>('POST', `/llamadas/${seg(codigo)}/invitar`, { handle }),
  salir: (codigo: string, peer: string) => vcPedir<unknown>('POST', `/llamadas/${seg(codigo)}/salir`, { peer }),
  terminar: (codigo: string) => vcPedir<unknown>('POST', `/llamadas/${seg(codigo)}/terminar`),
  expulsar: (codigo: string, peer: string) =>
    vcPedir<unknown>('POST', `/llamadas/${seg(codigo)}/expulsar`, { peer }),
  pendientes: () => vcPedir<{ invitaciones: Invitacion[] }>('GET', '/pendientes'),
  responder: (id: Invitacion['id'], aceptar: boolean, bloquear = false) =>
    vcPedir<AccesoLlamada>('POST', `/invitaciones/${seg(id)}/responder`, { aceptar, bloquear }),
  historial: () => vcPedir<{ historial: EntradaHistorial[] }>('GET', '/historial'),
};

// The text shown for a failed operation, in the words a guest reads (the exact text goes to the
// log); a failure with no text of its own gets a general one.
export function textoErrorVc(error: unknown): string {
  const conTexto =
    typeof error === 'string' ||
    (error !== null && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string');
  return conTexto ? falloParaInvitado(error) : 'No se pudo completar la acción.';
}
