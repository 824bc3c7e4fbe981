import type { Teclado } from '../tipos/ajustes';
import { direccionDeFlecha, esCampoDeTexto, moverEnfoque, type Direccion } from '../comun/enfoque';
import { accionDeTecla } from '../teclado/teclas';

// Keys inside the jukebox's browsing dialogs. A cabinet has arrows and Enter (or whatever
// keys the operator gave to moving and accepting), no Tab and no pointer: the arrows move the
// focus to the nearest control, and the accept key presses the focused one.

const DIRECCION_DE_ACCION: Partial<Record<string, Direccion>> = {
  subir: 'arriba',
  bajar: 'abajo',
  izquierda: 'izquierda',
  derecha: 'derecha',
};

const conModificador = (e: KeyboardEvent) => e.altKey || e.ctrlKey || e.metaKey;

// The direction a key moves in, or null. In a text field the left and right arrows stay with
// the caret, and keys given to actions type instead.
export function direccionDeTecla(e: KeyboardEvent, teclado: Teclado): Direccion | null {
  const enCampo = esCampoDeTexto(e.target instanceof Element ? e.target : null);
  const flecha = direccionDeFlecha(e.key);
  if (flecha) return enCampo && (flecha === 'izquierda' || flecha === 'derecha') ? null : flecha;
  if (enCampo || conModificador(e)) return null;
  const accion = accionDeTecla(e, teclado);
  return accion ? (DIRECCION_DE_ACCION[accion] ?? null) : null;
}

// True when the key was one of the accept actions on a focused button, other than Enter and
// Space, which press a button by themselves.
function esAceptar(e: KeyboardEvent, teclado: Teclado): boolean {
  if (e.key === 'Enter' || e.key === ' ' || conModificador(e)) return false;
  if (!(e.target instanceof HTMLButtonElement)) return false;
  const accion = accionDeTecla(e, teclado);
  return accion === 'aceptar' || accion === 'reproducir';
}

const detener = (e: KeyboardEvent) => {
  e.preventDefault();
  e.stopPropagation();
};

// Handles an arrow or accept key inside a dialog's panel; true when it did.
export function teclaEnDialogo(e: KeyboardEvent, panel: HTMLElement, teclado: Teclado): boolean {
  const direccion = direccionDeTecla(e, teclado);
  if (direccion) {
    if (!moverEnfoque(panel, direccion)) return false;
    detener(e);
    return true;
  }
  if (esAceptar(e, teclado)) {
    detener(e);
    (e.target as HTMLButtonElement).click();
    return true;
  }
  return false;
}
