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

const esTeclaAceptar = (e: KeyboardEvent, teclado: Teclado) => {
  const accion = accionDeTecla(e, teclado);
  return accion === 'aceptar' || accion === 'reproducir';
};

// True when the key was one of the accept actions on a focused button or link, other than Enter
// and Space, which press those by themselves.
function esAceptar(e: KeyboardEvent, teclado: Teclado): boolean {
  if (e.key === 'Enter' || e.key === ' ' || conModificador(e)) return false;
  if (!(e.target instanceof HTMLButtonElement || e.target instanceof HTMLAnchorElement)) return false;
  return esTeclaAceptar(e, teclado);
}

// True when the key was Enter or an accept action on a focused check box or switch: those
// toggle it as Space does. By itself Enter does nothing there, or sends the form it is in.
function esAceptarEnCasilla(e: KeyboardEvent, teclado: Teclado): boolean {
  const t = e.target;
  if (!(t instanceof HTMLInputElement) || t.type !== 'checkbox' || t.disabled) return false;
  if (e.key === ' ' || conModificador(e)) return false;
  return e.key === 'Enter' || esTeclaAceptar(e, teclado);
}

// A list the dialog shows to be read (places, entries: nothing in it takes the focus) that
// can still scroll that way; the first one found. A list that takes the focus itself scrolls
// only while it has it: the arrows first take the focus into it, as to any control.
function listaDesplazable(panel: HTMLElement, direccion: 'arriba' | 'abajo'): HTMLElement | null {
  const listas = panel.querySelectorAll<HTMLElement>('ol, ul, [role="list"], [role="listbox"]');
  for (const l of listas) {
    const puede = direccion === 'abajo' ? l.scrollTop + l.clientHeight < l.scrollHeight - 1 : l.scrollTop > 0;
    if (!puede || enfocables(l).length > 0) continue;
    if (l.tabIndex >= 0 && l !== document.activeElement) continue;
    const { overflowY } = getComputedStyle(l);
    if (overflowY === 'auto' || overflowY === 'scroll') return l;
  }
  return null;
}

// Three quarters of what shows: the last rows seen stay in sight after the step.
const PASO_LISTA = 0.75;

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

// Handles an arrow or accept key inside a dialog's panel; true when it did. Up and down scroll a
// list of the panel that does not fit while it can scroll that way, and move the focus after.
export function teclaEnDialogo(
  e: KeyboardEvent,
  panel: HTMLElement,
  teclado: Teclado,
  modo: ModoFlechas = 'cercano',
): boolean {
  const direccion = direccionDeTecla(e, teclado);
  if (direccion === 'arriba' || direccion === 'abajo') {
    // Up and down read a list that is longer than its box before they leave it.
    const lista = listaDesplazable(panel, direccion);
    if (lista) {
      const paso = Math.max(1, Math.round(lista.clientHeight * PASO_LISTA));
      lista.scrollTop += direccion === 'abajo' ? paso : -paso;
      detener(e);
      return true;
    }
  }
  if (direccion) {
    const movido =
      modo === 'orden'
        ? moverEnOrden(panel, direccion === 'derecha' || direccion === 'abajo' ? 1 : -1)
        : moverEnfoque(panel, direccion);
    if (!movido) return false;
    detener(e);
    return true;
  }
  if (esAceptar(e, teclado) || esAceptarEnCasilla(e, teclado)) {
    detener(e);
    (e.target as HTMLElement).click();
    return true;
  }
  return false;
}
