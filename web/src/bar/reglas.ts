import type { InformeEquipo } from '../tipos/equipo';
import type { Popular, RespuestaEquipos, SesionEquipo } from '../tipos/panel';

// The operator panel's rules that need no screen: which device the remote commands address,
// when a session counts as online, the ranking bars and the administration address.

export const TEXTO_SIN_SESIONES = 'Respuesta del servidor ilegible: falta la lista de sesiones';

// The device list must hold a list under `sesiones`; anything else fails the load like a
// failed command instead of breaking the screen. Entries that are not objects are dropped.
export function sesionesDe(respuesta: RespuestaEquipos | null | undefined): SesionEquipo[] {
  const lista = respuesta && typeof respuesta === 'object' ? respuesta.sesiones : undefined;
  if (!Array.isArray(lista)) throw new Error(TEXTO_SIN_SESIONES);
  return lista.filter((s): s is SesionEquipo => !!s && typeof s === 'object' && !Array.isArray(s));
}

// A device chosen once stays chosen; otherwise this jukebox's own session, else the first
// session of the account, else none.
export function equipoPredeterminado(
  elegido: string,
  estado: InformeEquipo | null | undefined,
  sesiones: readonly SesionEquipo[],
): string {
  if (elegido) return elegido;
  const propia = estado && typeof estado.sesion === 'string' ? estado.sesion : '';
  if (propia) return propia;
  const primera = sesiones[0]?.id;
  return typeof primera === 'string' ? primera : '';
}

const LIMITE_EN_LINEA_MS = 90_000;

// The server writes the last heartbeat as "AAAA-MM-DD HH:MM:SS" in UTC. Under 90 s ago counts
// as online, and so does a time ahead of this clock; a text that is no time does not.
export function enLinea(ultimoLatido: unknown, ahora: number): boolean {
  if (typeof ultimoLatido !== 'string' || ultimoLatido === '') return false;
  const t = Date.parse(`${ultimoLatido.replace(' ', 'T')}Z`);
  if (Number.isNaN(t)) return false;
  return ahora - t < LIMITE_EN_LINEA_MS;
}

export interface BarraRanking {
  pista: string;
  veces: number;
  // Percent of the bar's full width.
  ancho: number;
}

// The first six most played tracks, each bar measured against the largest of them.
export function barrasRanking(populares: readonly Popular[]): BarraRanking[] {
  const seis = populares.slice(0, 6);
  const mayor = Math.max(1, ...seis.map((p) => (Number.isFinite(p.veces) ? p.veces : 0)));
  return seis.map((p) => {
    const veces = Number.isFinite(p.veces) ? p.veces : 0;
    return { pista: p.pista, veces, ancho: Math.max(0, (veces / mayor) * 100) };
  });
}

// The account server's device administration, from the address as stored.
export function direccionAdministracion(servidor: string | undefined): string {
  return `${(servidor ?? '').replace(/\/+$/, '')}/admin/equipos`;
}

// The trimmed text of a number field as the threshold it stands for: an empty field is 0; a
// fraction or a value outside 0 to 1000 is none (the form does not send it).
export function umbralDeTexto(texto: string): number | null {
  const limpio = texto.trim();
  if (limpio === '') return 0;
  const n = Number(limpio);
  return Number.isInteger(n) && n >= 0 && n <= 1000 ? n : null;
}
