// The fixed rules of the call engine: how a closed signalling socket ends a call, how long to
// wait before reconnecting, the video bitrate for a mesh of n peers, the quality of a link and
// the texts of media failures.

export type EstadoLlamada =
  | 'preparando'
  | 'conectando'
  | 'en-llamada'
  | 'reconectando'
  | 'terminada'
  | 'expulsado'
  | 'error';

export type Calidad = 'sin-datos' | 'buena' | 'media' | 'mala';

export const TEXTO_TERMINADA = 'El anfitrión terminó la llamada.';
export const TEXTO_EXPULSADO = 'Te quitaron de la llamada.';
export const TEXTO_LLENA = 'La llamada está llena.';
export const TEXTO_VENCIDA = 'La invitación a la llamada venció. Vuelve a entrar con el código.';
export const TEXTO_SIN_CONEXION = 'Se perdió la conexión con el servidor de llamadas.';
export const TEXTO_SIN_MEDIOS = 'Este equipo no permite usar cámara y micrófono desde la app.';
// The web view of this desktop has no peer connections at all: calls cannot carry media here.
export const TEXTO_SIN_LLAMADAS = 'Este equipo no permite hacer videollamadas desde la app.';

export const FINALES: ReadonlySet<EstadoLlamada> = new Set(['terminada', 'expulsado', 'error']);

// Close codes that end the call; any other close is a lost connection.
const CIERRES: Record<number, { estado: EstadoLlamada; texto: string }> = {
  4003: { estado: 'terminada', texto: TEXTO_TERMINADA },
  4004: { estado: 'expulsado', texto: TEXTO_EXPULSADO },
  4005: { estado: 'error', texto: TEXTO_LLENA },
  4002: { estado: 'error', texto: TEXTO_VENCIDA },
};

export function finPorCierre(codigo: number): { estado: EstadoLlamada; texto: string } | null {
  return CIERRES[codigo] ?? null;
}

export const MAX_PERDIDAS = 8;

// Wait before the next attempt after the n-th lost connection in a row (n >= 1).
export function esperaReconexion(n: number): number {
  return Math.min(8000, 700 * 2 ** (n - 1));
}

// Each participant sends one copy of its video to every other, so the cap falls as the mesh grows.
export function topeVideo(pares: number): number {
  if (pares <= 1) return 1_300_000;
  if (pares === 2) return 800_000;
  return 480_000;
}

// rtt in seconds; lost and received packets of the incoming video.
export function calidadDe(rtt: number, perdidos: number, recibidos: number): Calidad {
  const total = perdidos + recibidos;
  const perdida = total > 0 ? perdidos / total : 0;
  if (rtt > 0.5 || perdida > 0.08) return 'mala';
  if (rtt > 0.22 || perdida > 0.03) return 'media';
  return 'buena';
}

export function calidadConjunta(calidades: Iterable<Calidad>): Calidad {
  const medidas = [...calidades].filter((c) => c !== 'sin-datos');
  if (medidas.length === 0) return 'sin-datos';
  if (medidas.includes('mala')) return 'mala';
  if (medidas.includes('media')) return 'media';
  return 'buena';
}

// The user's text for a failure to open the camera or the microphone.
export function textoErrorMedios(error: unknown): string {
  const nombre = error !== null && typeof error === 'object' ? (error as { name?: unknown }).name : undefined;
  switch (nombre) {
    case 'NotAllowedError':
    case 'PermissionDeniedError':
    case 'SecurityError':
      return 'No diste permiso para la cámara o el micrófono. Actívalo en los ajustes del equipo e inténtalo otra vez.';
    case 'NotFoundError':
    case 'DevicesNotFoundError':
    case 'OverconstrainedError':
    case 'ConstraintNotSatisfiedError':
      return 'Este equipo no tiene cámara o micrófono disponible.';
    case 'NotReadableError':
    case 'TrackStartError':
      return 'La cámara o el micrófono está siendo usado por otra aplicación.';
    default:
      return 'No se pudo abrir la cámara o el micrófono.';
  }
}
