import type { KeyboardEvent, MouseEvent } from 'react';

// A control that starts a task (a save) is never `disabled` while that task runs, nor are its
// neighbours that would start another: a disabled control loses the focus to the page's body,
// where the arrows and the accept key reach nothing until Tab starts again from the top, and
// when the task ends nothing brings the focus back. The same holds for a control that its own
// task leaves with nothing to do (a list saved, a window closed, a field emptied): it stays where
// the focus is. The control keeps the focus and takes no press: a click, Enter or Space on it,
// and the form submission it would start, stop before any handler; assistive technology hears
// it as unavailable (aria-disabled) and the one whose task runs as busy (aria-busy); the style
// sheets draw it dimmed, as a disabled one. Handlers that other ways reach (a form sent from one
// of its text fields, a list's onChange) still check for themselves.
export interface PropsOcupado {
  'aria-disabled'?: true;
  'aria-busy'?: true;
  onClickCapture?: (e: MouseEvent) => void;
}

const frenarPulsacion = (e: MouseEvent) => {
  e.preventDefault();
  e.stopPropagation();
};

export function propsOcupado(ocupado: boolean, propio = false): PropsOcupado {
  if (!ocupado) return {};
  return {
    'aria-disabled': true,
    ...(propio ? { 'aria-busy': true as const } : {}),
    onClickCapture: frenarPulsacion,
  };
}

// Keys that open a drop-down list or change its choice without opening it.
const TECLAS_LISTA = new Set(['Enter', ' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown']);

// A busy drop-down does not open, neither with the pointer nor with its keys; Tab, Escape and
// the page's own keys go on as ever. A letter that picks an option still reaches onChange,
// which ignores it while busy (the list then shows its value again).
export function frenosLista(ocupado: boolean) {
  if (!ocupado) return {};
  return {
    onMouseDown: (e: MouseEvent) => e.preventDefault(),
    onKeyDown: (e: KeyboardEvent) => {
      if (TECLAS_LISTA.has(e.key)) e.preventDefault();
    },
  };
}
