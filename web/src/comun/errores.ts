import { FalloSinVeredicto } from '../shell';

// Back-end refusals arrive as plain strings (or, for a write the server gave no verdict on, as a
// FalloSinVeredicto); page code may also throw Error objects.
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

// The client's texts whose tail is the transport's or the reader's own description.
const SIN_CONEXION = /^No se pudo conectar con el servidor\b/;
const SERVIDOR_FALLO = /^(Respuesta del servidor ilegible|El servidor respondió \d+|El servidor no tiene la API)/;
// Addresses, ports, paths and the libraries' English: what a guest must never read.
const TEXTO_DE_MAQUINA =
  /\d{1,3}(\.\d{1,3}){3}|\[[0-9a-f:]+\]|:\/\/|[a-z0-9]:\d{2,5}\b|\/[\w.-]+\/|\b(failed|error|errno|timeout|timed out|json|curl|ssl|http|socket|null|undefined|at line)\b/i;

// A power-off the back end could not even ask the system for (kTextoApagadoNoSolicitado in
// src/sistema/energia.h): its tail is the system's own reason, in English.
const APAGADO_NO_SOLICITADO = /^No se pudo solicitar el apagado:/;

function leer(error: unknown): { motivo: string; delEquipo: boolean } {
  if (esDesenlaceDesconocido(error)) return { motivo: TEXTO_SIN_CONFIRMAR_INVITADO, delEquipo: true };
  const t = sinPrefijoError(textoDeError(error).trim());
  if (SIN_CONEXION.test(t)) return { motivo: TEXTO_SIN_CONEXION_INVITADO, delEquipo: true };
  if (SERVIDOR_FALLO.test(t)) return { motivo: TEXTO_SERVIDOR_FALLO, delEquipo: true };
  if (APAGADO_NO_SOLICITADO.test(t)) return { motivo: TEXTO_APAGADO_INVITADO, delEquipo: true };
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

export function esSinConexion(texto: string): boolean {
  return SIN_CONEXION.test(sinPrefijoError(texto.trim()));
}

// A write whose outcome nobody here can know: the server gave no verdict on it (the back end
// says so with the failure itself, FalloSinVeredicto), so it may have applied it. Such a failure
// is said as unknown, never as "not done", and the figures it may have changed are read again
// from the server.
export function esDesenlaceDesconocido(error: unknown): boolean {
  return error instanceof FalloSinVeredicto;
}
