import { EVENTO_ATAJO, eventoEmitir } from '../comun/eventos';
import type { IdAccion } from './acciones';

// Key actions reach the jukebox's operations as a window event, the action id as detail.
export function anunciarAtajo(accion: IdAccion): void {
  eventoEmitir(EVENTO_ATAJO, accion);
}

// Marks a guest's text field (the jukebox's searches). A coin acceptor's key is a coin there,
// never a letter; in the operator's fields (settings, panel, login, Wi-Fi) it stays a letter,
// since a pulse and a typed key are the same key code.
export const ATRIBUTO_CAMPO_INVITADO = 'data-campo-invitado';

// Notices over the jukebox that the accept key dismisses, the newest last: while one shows, the
// accept key closes it instead of opening the play confirmation.
const avisos: (() => void)[] = [];

// Registers a notice's close; answers the function that takes it off again.
export function avisoConAceptar(cerrar: () => void): () => void {
  avisos.push(cerrar);
  return () => {
    const i = avisos.lastIndexOf(cerrar);
    if (i >= 0) avisos.splice(i, 1);
  };
}

// Closes the newest notice that takes the accept key; false when none shows.
export function aceptarEnAviso(): boolean {
  const cerrar = avisos[avisos.length - 1];
  if (!cerrar) return false;
  cerrar();
  return true;
}
