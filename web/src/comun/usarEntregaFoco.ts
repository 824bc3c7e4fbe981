import { useCallback, useLayoutEffect, useRef } from 'react';
import { enfocar } from './enfoque';

// Where the focus goes: found when it is needed, after the change has been drawn.
export type DestinoFoco = () => HTMLElement | null | undefined;

// True when the page's body (or nothing) has the focus: the control that had it went away or
// was moved, and the browser does not give it back.
export function focoPerdido(): boolean {
  const a = document.activeElement;
  return !a || a === document.body || !a.isConnected;
}

// A control that its own press takes away or moves (a row removed or moved, a section drawn in
// place of the one that held it, a notice closed, a block swapped for another) drops the focus
// to the page's body, where the arrows, the accept key and the cabinet's keys reach nothing and
// Tab starts again from the top. Then the focus goes on to another control: once `cambio` (what
// the press changes) has been drawn with a new value, if the focus was lost meanwhile, to the
// destination the answer was last called with when the press started, or else to
// `predeterminado`. A change that keeps the focus where it was leaves it there.
export function usarEntregaFoco(cambio: unknown, predeterminado?: DestinoFoco): (destino: DestinoFoco) => void {
  const pendiente = useRef<DestinoFoco | null>(null);
  const previo = useRef(cambio);
  const refPredeterminado = useRef(predeterminado);
  refPredeterminado.current = predeterminado;
  useLayoutEffect(() => {
    if (Object.is(previo.current, cambio)) return;
    previo.current = cambio;
    const buscar = pendiente.current ?? refPredeterminado.current;
    pendiente.current = null;
    if (!buscar || !focoPerdido()) return;
    const destino = buscar();
    if (destino) enfocar(destino, true);
  }, [cambio]);
  return useCallback((destino: DestinoFoco) => {
    pendiente.current = destino;
  }, []);
}
