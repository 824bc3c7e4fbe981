import type { Teclado } from '../tipos/ajustes';
import { direccionDeFlecha, enfocables, enfocar, esCampoDeTexto, moverEnfoque, type Direccion } from '../comun/enfoque';
import { accionDeTecla } from './teclas';

// Keys inside the dialogs a guest meets. A cabinet has arrows and Enter (or whatever keys the
// operator gave to moving and accepting), no Tab and no pointer: the arrows move the focus and
// the accept key presses the focused button.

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

// True when the key was one of the accept actions on a focused button or link, other than Enter
// and Space, which press those by themselves.
function esAceptar(e: KeyboardEvent, teclado: Teclado): boolean {
  if (e.key === 'Enter' || e.key === ' ' || conModificador(e)) return false;
  if (!(e.target instanceof HTMLButtonElement || e.target instanceof HTMLAnchorElement)) return false;
  const accion = accionDeTecla(e, teclado);
  return accion === 'aceptar' || accion === 'reproducir';
}

const detener = (e: KeyboardEvent) => {
  e.preventDefault();
  e.stopPropagation();
};

// How the arrows move: to the nearest control that way (an on-screen keyboard, a grid of
// cards), or through the controls in order, as Tab and Shift+Tab do (a row of two or three
// buttons, where up and down would find nothing).
export type ModoFlechas = 'cercano' | 'orden';

// The next (paso 1) or previous (-1) control of the panel after the focused one, round the
// ends, over the same controls as the dialog's Tab; the first or the last when the focus is
// elsewhere.
function moverEnOrden(panel: HTMLElement, paso: 1 | -1): boolean {
  const lista = enfocables(panel);
  if (lista.length === 0) return false;
  const i = lista.indexOf(document.activeElement as HTMLElement);
  const destino = i < 0 ? lista[paso > 0 ? 0 : lista.length - 1] : lista[(i + paso + lista.length) % lista.length];
  enfocar(destino);
  return true;
}

// Handles an arrow or accept key inside a dialog's panel; true when it did.
export function teclaEnDialogo(
  e: KeyboardEvent,
  panel: HTMLElement,
  teclado: Teclado,
  modo: ModoFlechas = 'cercano',
): boolean {
  const direccion = direccionDeTecla(e, teclado);
  if (direccion) {
    const movido =
      modo === 'orden'
        ? moverEnOrden(panel, direccion === 'derecha' || direccion === 'abajo' ? 1 : -1)
        : moverEnfoque(panel, direccion);
    if (!movido) return false;
    detener(e);
    return true;
  }
  if (esAceptar(e, teclado)) {
    detener(e);
    (e.target as HTMLElement).click();
    return true;
  }
  return false;
}
