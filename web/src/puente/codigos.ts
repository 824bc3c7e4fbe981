import { CODIGO_APAGADO_NO_SOLICITADO, CODIGOS_COMUNES, codigoDe } from '../comun/codigos';

// The failures the page acts on, by the command that answers them: each by the code the
// program gives it, never by its words, which the program may reword. The program's command
// table lists the codes each command answers (<build>/comandos.json); contrato.test.ts checks
// every one here, and those every command answers (CODIGOS_COMUNES), against it.
export const CODIGOS = {
  // The account server no longer has the track: it cannot play, as a file that is gone.
  stream_remoto: { medioRetirado: 'medio_retirado' },
  // The queue is longer than the program keeps.
  reproductor_cola: { colaDemasiadoGrande: 'cola_demasiado_grande' },
  // The system was not even asked to power off (its reason, in its own words, is in the text).
  sistema_accion: { apagadoNoSolicitado: CODIGO_APAGADO_NO_SOLICITADO },
  // Every other download of the run would fail the same way: the role may not download, the
  // downloads fill their limit, the track does not fit in it.
  descargar_pista: { sinPermiso: 'descarga_sin_permiso', limiteLleno: 'descargas_llenas', noCabe: 'descarga_no_cabe' },
  // What became of a kept coin: kept, to be sent again later in turn (with no verdict when the
  // send may have counted); kept for another account than the one linked, not sent; refused by
  // the server, settled.
  ondal_moneda_teclado: { guardada: 'moneda_guardada', deOtraCuenta: 'moneda_de_otra_cuenta', rechazada: 'moneda_rechazada' },
} as const;

type Codigos = typeof CODIGOS;
export type CodigoFallo =
  | { [C in keyof Codigos]: Codigos[C][keyof Codigos[C]] }[keyof Codigos]
  | (typeof CODIGOS_COMUNES)[keyof typeof CODIGOS_COMUNES];

// Whether a command's failure is the one with this code.
export function esFallo(error: unknown, codigo: CodigoFallo): boolean {
  return codigoDe(error) === codigo;
}
