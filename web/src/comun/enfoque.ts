// What can take the focus inside a panel, and moving the focus with the arrow keys to the
// nearest control in a direction, as a cabinet with only arrows and Enter needs to reach
// every key of an on-screen keyboard or every card of a grid.

const SELECTOR_ENFOCABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
  '[contenteditable="true"]',
].join(',');

export function enfocables(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(SELECTOR_ENFOCABLE)).filter(
    (el) => !el.hasAttribute('disabled') && el.getAttribute('aria-hidden') !== 'true',
  );
}

export type Direccion = 'arriba' | 'abajo' | 'izquierda' | 'derecha';

export function direccionDeFlecha(tecla: string): Direccion | null {
  switch (tecla) {
    case 'ArrowUp':
      return 'arriba';
    case 'ArrowDown':
      return 'abajo';
    case 'ArrowLeft':
      return 'izquierda';
    case 'ArrowRight':
      return 'derecha';
    default:
      return null;
  }
}

export interface Caja {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// Distance between two spans of one axis; 0 when they overlap.
const separacion = (a0: number, a1: number, b0: number, b1: number) => Math.max(0, b0 - a1, a0 - b1);

// The position among `cajas` of the nearest box beyond `desde` in that direction, or -1.
// Nearest is the gap along the direction plus five times the gap across it; among equals the box
// whose leading edge lines up best (the left edge going up or down, the top going sideways).
export function cajaVecina(desde: Caja, cajas: readonly Caja[], direccion: Direccion): number {
  const horizontal = direccion === 'izquierda' || direccion === 'derecha';
  let mejor = -1;
  let mejorPuntos = Infinity;
  let mejorDesempate = Infinity;
  const cx = (c: Caja) => (c.left + c.right) / 2;
  const cy = (c: Caja) => (c.top + c.bottom) / 2;
  cajas.forEach((c, i) => {
    let delante: number;
    switch (direccion) {
      case 'derecha':
        if (cx(c) <= cx(desde) + 1 || c.right <= desde.right) return;
        delante = Math.max(0, c.left - desde.right);
        break;
      case 'izquierda':
        if (cx(c) >= cx(desde) - 1 || c.left >= desde.left) return;
        delante = Math.max(0, desde.left - c.right);
        break;
      case 'abajo':
        if (cy(c) <= cy(desde) + 1 || c.bottom <= desde.bottom) return;
        delante = Math.max(0, c.top - desde.bottom);
        break;
      default:
        if (cy(c) >= cy(desde) - 1 || c.top >= desde.top) return;
        delante = Math.max(0, desde.top - c.bottom);
    }
    const lado = horizontal
      ? separacion(desde.top, desde.bottom, c.top, c.bottom)
      : separacion(desde.left, desde.right, c.left, c.right);
    const puntos = delante + 5 * lado;
    const desempate = horizontal ? Math.abs(c.top - desde.top) : Math.abs(c.left - desde.left);
    if (puntos < mejorPuntos - 0.5 || (Math.abs(puntos - mejorPuntos) <= 0.5 && desempate < mejorDesempate)) {
      mejor = i;
      mejorPuntos = puntos;
      mejorDesempate = desempate;
    }
  });
  return mejor;
}

// With `anillo`, the focus ring shows even when the focus comes back by itself after a wait (a
// task's end): WebKit draws it then only when asked (focusVisible, not yet in TypeScript's types).
export function enfocar(el: HTMLElement, anillo = false): void {
  el.focus({ preventScroll: true, ...(anillo ? { focusVisible: true } : {}) } as FocusOptions);
  el.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
}

// Moves the focus from the focused control of the panel to its nearest neighbour in that
// direction; true when it moved. With the focus outside the panel the first control takes it.
export function moverEnfoque(panel: HTMLElement, direccion: Direccion): boolean {
  const lista = enfocables(panel).filter((el) => el.getClientRects().length > 0);
  const activo = document.activeElement;
  if (!(activo instanceof HTMLElement) || !panel.contains(activo) || activo === panel) {
    if (lista.length === 0) return false;
    enfocar(lista[0]);
    return true;
  }
  const otros = lista.filter((el) => el !== activo);
  const i = cajaVecina(activo.getBoundingClientRect(), otros.map((el) => el.getBoundingClientRect()), direccion);
  if (i < 0) return false;
  enfocar(otros[i]);
  return true;
}

// A text field keeps the left and right arrows for its caret.
export function esCampoDeTexto(el: Element | null): boolean {
  if (!el) return false;
  if (el instanceof HTMLTextAreaElement) return true;
  if (el instanceof HTMLInputElement) return !['button', 'checkbox', 'radio', 'range', 'submit', 'reset'].includes(el.type);
  if (!(el instanceof HTMLElement)) return false;
  // A field drawn by the page that takes its own keys says what it is by its role.
  const rol = el.getAttribute('role');
  return el.isContentEditable || rol === 'searchbox' || rol === 'textbox';
}

// A screen that the page's key layer drives from anywhere (the jukebox) carries this attribute
// and takes the focus itself (tabindex -1). Not its list: a focused list scrolls by itself on
// the keys no action takes (Page Down, or a held arrow with repetition off).
export const ATRIBUTO_BASE_ENFOQUE = 'data-enfoque-base';

const enDialogo = (el: Element) => !!el.closest('[role="dialog"], [role="alertdialog"]');
const oculto = (el: Element) => !!el.closest('[hidden]');

// Where the focus goes when a dialog closes. Back to the control that had it when the dialog
// opened, unless that control lies in a screen marked as a base (or nothing had the focus while
// such a screen showed): then to that screen. Left on the button that opened a panel, the next
// accept key would press the button again instead of playing the chosen song. A control inside
// another dialog, or a text field, always gets the focus back itself.
export function devolverEnfoque(previo: Element | null): void {
  const conectado = previo instanceof HTMLElement && previo.isConnected && previo !== document.body;
  if (conectado && (enDialogo(previo) || esCampoDeTexto(previo))) {
    previo.focus();
    return;
  }
  const base = conectado
    ? previo.closest(`[${ATRIBUTO_BASE_ENFOQUE}]`)
    : Array.from(document.querySelectorAll(`[${ATRIBUTO_BASE_ENFOQUE}]`)).find((b) => !oculto(b));
  if (base instanceof HTMLElement && !oculto(base)) base.focus({ preventScroll: true });
  else if (conectado) previo.focus();
}
