import { FalloConCodigo } from '../shell';

// The failures the page acts on, by the command that answers them: each by the code the
// program gives it, never by its words, which the program may reword. The program's command
// table lists the codes each command answers (<build>/comandos.json); contrato.test.ts checks
// every one here against it.
export const CODIGOS = {
  // The account server no longer has the track: it cannot play, as a file that is gone.
  stream_remoto: { medioRetirado: 'medio_retirado' },
  // The queue is longer than the program keeps.
  reproductor_cola: { colaDemasiadoGrande: 'cola_demasiado_grande' },
} as const;

type Codigos = typeof CODIGOS;
export type CodigoFallo = { [C in keyof Codigos]: Codigos[C][keyof Codigos[C]] }[keyof Codigos];

// Whether a command's failure is the one with this code.
export function esFallo(error: unknown, codigo: CodigoFallo): boolean {
  return error instanceof FalloConCodigo && error.codigo === codigo;
}
