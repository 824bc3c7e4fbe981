import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';
import { enfocar } from './enfoque';

const deshabilitado = (el: Element | null) => !!el && (el as HTMLButtonElement).disabled === true;

// A screen whose buttons are disabled while one of its tasks runs: the control that started
// the task drops the focus to the page's body, where no key reaches the screen any more (after
// "Guardar" the arrows and the accept key did nothing). Meanwhile the focus waits on the
// screen itself (tabindex -1), and when the task ends it goes back to the control that was
// used last, unless someone has put it elsewhere since.
export function usarFocoEnTarea(refPantalla: RefObject<HTMLElement | null>, ocupado: boolean): void {
  const usado = useRef<HTMLElement | null>(null);

  // On the document: the screen may be a dialog's panel that comes and goes.
  useEffect(() => {
    const alEnfocar = (e: FocusEvent) => {
      const pantalla = refPantalla.current;
      if (pantalla && e.target instanceof HTMLElement && e.target !== pantalla && pantalla.contains(e.target)) {
        usado.current = e.target;
      }
    };
    document.addEventListener('focusin', alEnfocar);
    return () => document.removeEventListener('focusin', alEnfocar);
  }, [refPantalla]);

  useLayoutEffect(() => {
    const pantalla = refPantalla.current;
    if (!pantalla) return;
    const activo = document.activeElement;
    const perdido = !activo || activo === document.body || deshabilitado(activo);
    if (ocupado) {
      if (perdido) pantalla.focus({ preventScroll: true });
      return;
    }
    const control = usado.current;
    // Into view and with its ring: the task's notice above it may have pushed it down.
    if ((perdido || activo === pantalla) && control?.isConnected && !deshabilitado(control)) enfocar(control, true);
  }, [ocupado, refPantalla]);
}
