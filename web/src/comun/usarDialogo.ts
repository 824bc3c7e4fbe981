import { useLayoutEffect, useRef, type MouseEvent, type RefObject } from 'react';
import { devolverEnfoque, enfocables } from './enfoque';

// One behaviour for every dialog of the page: focus stays inside the panel, Escape closes it
// before anything else sees the key (capture phase), a click on the backdrop closes it, and
// focus goes back where it was when the dialog opened, or over the jukebox to its list
// (devolverEnfoque). Only the topmost open dialog reacts.

const pila: symbol[] = [];

export interface OpcionesDialogo {
  // Escape closes the dialog (default true); when it does not, alTeclear sees it.
  cerrarConEscape?: boolean;
  // A click on the backdrop closes the dialog (default true).
  cerrarConFondo?: boolean;
  // Any other key, seen while capturing and only while this dialog is the topmost one.
  alTeclear?: (e: KeyboardEvent, panel: HTMLElement) => void;
}

export interface Dialogo<T extends HTMLElement> {
  refPanel: RefObject<T | null>;
  propsFondo: {
    onMouseDown: (e: MouseEvent<HTMLElement>) => void;
    onClick: (e: MouseEvent<HTMLElement>) => void;
  };
}

export function usarDialogo<T extends HTMLElement = HTMLDivElement>(
  abierto: boolean,
  onCerrar: () => void,
  opciones: OpcionesDialogo = {},
): Dialogo<T> {
  const refPanel = useRef<T | null>(null);
  const refCerrar = useRef(onCerrar);
  refCerrar.current = onCerrar;
  const refOpciones = useRef(opciones);
  refOpciones.current = opciones;
  const pulsadoEnFondo = useRef(false);

  // A layout effect: the listener and the focus are in place in the same task that shows the
  // panel, so a key pressed the moment the dialog appears is not lost. A dialog that picks its
  // own first focus does it in a layout effect too, or that key lands on the first button.
  useLayoutEffect(() => {
    if (!abierto) return;
    const yo = Symbol('dialogo');
    pila.push(yo);
    const previo = document.activeElement as HTMLElement | null;

    const panel = refPanel.current;
    if (panel && !panel.contains(document.activeElement)) {
      const primero = enfocables(panel)[0];
      if (primero) primero.focus();
      else {
        if (!panel.hasAttribute('tabindex')) panel.setAttribute('tabindex', '-1');
        panel.focus();
      }
    }

    const alTeclear = (e: KeyboardEvent) => {
      if (pila[pila.length - 1] !== yo) return;
      const p = refPanel.current;
      if (e.key === 'Escape') {
        if (refOpciones.current.cerrarConEscape === false) {
          if (p) refOpciones.current.alTeclear?.(e, p);
          return;
        }
        e.preventDefault();
        e.stopPropagation();
        refCerrar.current();
        return;
      }
      if (e.key === 'Tab' && p) {
        const lista = enfocables(p);
        if (lista.length === 0) {
          e.preventDefault();
          p.focus();
          return;
        }
        const primero = lista[0];
        const ultimo = lista[lista.length - 1];
        const activo = document.activeElement;
        if (e.shiftKey && (activo === primero || !p.contains(activo))) {
          e.preventDefault();
          ultimo.focus();
        } else if (!e.shiftKey && (activo === ultimo || !p.contains(activo))) {
          e.preventDefault();
          primero.focus();
        }
        return;
      }
      if (p) refOpciones.current.alTeclear?.(e, p);
    };
    window.addEventListener('keydown', alTeclear, true);

    return () => {
      window.removeEventListener('keydown', alTeclear, true);
      const i = pila.indexOf(yo);
      if (i >= 0) pila.splice(i, 1);
      devolverEnfoque(previo);
    };
  }, [abierto]);

  const propsFondo = {
    onMouseDown: (e: MouseEvent<HTMLElement>) => {
      pulsadoEnFondo.current = e.target === e.currentTarget;
    },
    onClick: (e: MouseEvent<HTMLElement>) => {
      const enFondo = pulsadoEnFondo.current && e.target === e.currentTarget;
      pulsadoEnFondo.current = false;
      if (enFondo && refOpciones.current.cerrarConFondo !== false) refCerrar.current();
    },
  };

  return { refPanel, propsFondo };
}
