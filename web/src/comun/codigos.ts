import { FalloConCodigo, FalloSinVeredicto } from '../shell';

// The codes of the failures the page's shared wording says in its own words (errores.ts), never
// by their text, which the program may reword. The codes of each command are in
// puente/codigos.ts, which takes these in; contrato.test.ts checks them all against the table
// the build writes.

// The codes every command answers: the account-server client gives them to a failure of any
// request (no reply at all, or a request that never left; a reply it cannot use: unreadable, or
// a failure status without the server's own words; the server blocks this device). Every row of
// the command table lists them.
export const CODIGOS_COMUNES = {
  sinConexion: 'sin_conexion',
  respuestaInesperada: 'respuesta_inesperada',
  equipoBloqueado: 'equipo_bloqueado',
} as const;

// sistema_accion: the system was not even asked to power off (its own reason, in its own words,
// ends the text).
export const CODIGO_APAGADO_NO_SOLICITADO = 'apagado_no_solicitado';

// A command's failure's code; null for a failure without one.
export function codigoDe(error: unknown): string | null {
  return error instanceof FalloConCodigo || error instanceof FalloSinVeredicto ? error.codigo : null;
}
