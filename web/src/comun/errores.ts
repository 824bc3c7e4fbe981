import { CODIGO_APAGADO_NO_SOLICITADO, CODIGOS_COMUNES, codigoDe } from './codigos';
import { FalloSinVeredicto } from '../shell';

// Back-end refusals arrive as plain strings (or, for a write the server gave no verdict on, as a
// FalloSinVeredicto; for a failure the page acts on, with its code); page code may also throw
// Error objects.
export function textoDeError(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error) {
    const m = (error as { message: unknown }).message;
    if (typeof m === 'string') return m;
  }
  return String(error);
}

// The back end's refusals may start with "Error:"; the screens show the text without it.
export function sinPrefijoError(texto: string): string {
  return texto.replace(/^Error:\s*/, '');
}

const TEXTO_SIN_CONEXION_INVITADO = 'Sin conexión con el servidor';
const TEXTO_SIN_CONFIRMAR_INVITADO = 'El servidor no confirmó la operación';
const TEXTO_SERVIDOR_FALLO = 'El servidor no respondió como se esperaba';
const TEXTO_FALLO_GENERAL = 'No se pudo completar';
const TEXTO_APAGADO_INVITADO = 'No se pudo apagar la computadora: el sistema no respondió a la orden de apagado';

// Addresses, ports, paths and the libraries' English: what a guest must never read. The last
// net under the failures without a code of their own; none with a code depends on it.
const TEXTO_DE_MAQUINA =
  /\d{1,3}(\.\d{1,3}){3}|\[[0-9a-f:]+\]|:\/\/|[a-z0-9]:\d{2,5}\b|\/[\w.-]+\/|\b(failed|error|errno|timeout|timed out|json|curl|ssl|http|socket|null|undefined|at line)\b/i;

// The failures said in the house's words by their code, whatever their text: the client's
// (its tail is the transport's or the reader's own description) and a power-off the back end
// could not even ask the system for (its tail is the system's own reason, in English).
const POR_CODIGO = [
  [CODIGOS_COMUNES.sinConexion, TEXTO_SIN_CONEXION_INVITADO],
  [CODIGOS_COMUNES.respuestaInesperada, TEXTO_SERVIDOR_FALLO],
  [CODIGO_APAGADO_NO_SOLICITADO, TEXTO_APAGADO_INVITADO],
] as const;

function leer(error: unknown): { motivo: string; delEquipo: boolean } {
  if (esDesenlaceDesconocido(error)) return { motivo: TEXTO_SIN_CONFIRMAR_INVITADO, delEquipo: true };
  const propio = POR_CODIGO.find(([codigo]) => codigoDe(error) === codigo);
  if (propio) return { motivo: propio[1], delEquipo: true };
  const t = sinPrefijoError(textoDeError(error).trim());
  if (t === '' || TEXTO_DE_MAQUINA.test(t)) return { motivo: TEXTO_FALLO_GENERAL, delEquipo: true };
  return { motivo: t.replace(/[.\s]+$/, ''), delEquipo: false };
}

// A failure (the rejection itself, or its text) as a guest reads it at the jukebox, without a
// final stop: what happened in plain words, never an address, a port or a library's message. A
// write whose outcome is unknown says so. The server's own refusals ("Saldo insuficiente.")
// pass as they are; the operator's screens keep the whole text.
export function motivoParaInvitado(error: unknown): string {
  return leer(error).motivo;
}

// The same as a whole sentence; when the fault lies with the machine or the server rather than
// a refusal the guest can read for themselves, it says whom to tell.
export function avisoParaInvitado(error: unknown): string {
  const { motivo, delEquipo } = leer(error);
  return delEquipo ? `${motivo}. Avisa al encargado.` : `${motivo}.`;
}

// The exact text of a failure that the screen says in other words stays in the program's log
// for the operator: the window writes the page's console to the program's standard error.
export function falloAnotar(texto: string): void {
  console.warn(`Fallo: ${texto}`);
}

// A failure as a guest's screen shows it, in a dialog or a notice (avisoParaInvitado), its exact
// text kept in the log.
export function falloParaInvitado(error: unknown): string {
  falloAnotar(textoDeError(error));
  return avisoParaInvitado(error);
}

// A request that got no reply at all (or never left): by its code, never by its words.
export function esSinConexion(error: unknown): boolean {
  return codigoDe(error) === CODIGOS_COMUNES.sinConexion;
}

// A write whose outcome nobody here can know: the server gave no verdict on it (the back end
// says so with the failure itself, FalloSinVeredicto), so it may have applied it. Such a failure
// is said as unknown, never as "not done", and the figures it may have changed are read again
// from the server.
export function esDesenlaceDesconocido(error: unknown): boolean {
  return error instanceof FalloSinVeredicto;
}
