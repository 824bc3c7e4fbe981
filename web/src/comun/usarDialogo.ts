import { useLayoutEffect, useRef, type MouseEvent, type RefObject } from 'react';
import { devolverEnfoque, enfocables } from './enfoque';

// One behaviour for every dialog of the page: focus stays inside the panel, Escape closes it
// before anything else sees the key (capture phase), a click on the backdrop closes it, and
// focus goes back where it was when the dialog opened, or over the jukebox to the jukebox
// itself (devolverEnfoque). Only the topmost open dialog reacts.
//
// The same stack tells the rest of the page whether a dialog is open: the idle screen never
// covers one, a scheduled update check waits for it, and the jukebox's own keys rest.

interface Apilado {
  // It takes keys through this hook (the call screens and the keys card's windows take their
  // own, and never stand between a dialog of this hook and its keys).
  teclas: boolean;
  // The page counts it as an open dialog.
  dialogo: boolean;
}

const pila: Apilado[] = [];

function apilar(d: Apilado): () => void {
  pila.push(d);
  return () => {
    const i = pila.indexOf(d);
    if (i >= 0) pila.splice(i, 1);
  };
}

// Puts a dialog that handles its own keys on the page's stack until the answer is called.
export function dialogoApilar(): () => void {
  return apilar({ teclas: false, dialogo: true });
}

// A dialog of the page is open.
export function hayDialogoAbierto(): boolean {
  return pila.some((d) => d.dialogo);
}

function superior(): Apilado | undefined {
  for (let i = pila.length - 1; i >= 0; i--) if (pila[i].teclas) return pila[i];
  return undefined;
}

// For a dialog that handles its own keys and focus: on the stack while `abierto`.
export function usarDialogoAbierto(abierto: boolean): void {
  useLayoutEffect(() => (abierto ? dialogoApilar() : undefined), [abierto]);
}

export interface OpcionesDialogo {
  // Escape closes the dialog (default true); when it does not, alTeclear sees it.
  cerrarConEscape?: boolean;
  // A click on the backdrop closes the dialog (default true).
  cerrarConFondo?: boolean;
  // Any other key, seen while capturing and only while this dialog is the topmost one.
  alTeclear?: (e: KeyboardEvent, panel: HTMLElement) => void;
  // False for a layer that only borrows this key handling and lets the page's own keys through
  // (the server's advert): the page does not count it as an open dialog (default true).
  esDialogo?: boolean;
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
    const yo: Apilado = { teclas: true, dialogo: refOpciones.current.esDialogo !== false };
    const quitar = apilar(yo);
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
      if (superior() !== yo) return;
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
      quitar();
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
