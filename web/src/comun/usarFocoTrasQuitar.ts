import { useLayoutEffect, useRef, type RefObject } from 'react';
import { enfocar } from './enfoque';

// A list whose rows each carry a button that removes its own row (a music folder, a blocked
// song). When the removal is saved the button goes with its row, and the focus with it to the
// page's body, where the arrows and the accept key reach nothing. Then the focus goes to the same
// button of the row that took its place (or of the new last row), or to `refVacia` when the list
// is left empty. Call the answer with the row's position when its removal starts; `filas` is the
// list shown. A removal that fails leaves the button, and the focus, where they were.
export function usarFocoTrasQuitar(
  refLista: RefObject<HTMLElement | null>,
  selector: string,
  refVacia: RefObject<HTMLElement | null>,
  filas: unknown,
): (posicion: number) => void {
  const quitada = useRef<number | null>(null);
  useLayoutEffect(() => {
    const i = quitada.current;
    quitada.current = null;
    const activo = document.activeElement;
    if (i === null || (activo && activo !== document.body)) return;
    const botones = Array.from(refLista.current?.querySelectorAll<HTMLElement>(selector) ?? []);
    const destino = botones[Math.min(i, botones.length - 1)] ?? refVacia.current;
    if (destino) enfocar(destino, true);
  }, [filas, refLista, refVacia, selector]);
  return (posicion: number) => {
    quitada.current = posicion;
  };
}
