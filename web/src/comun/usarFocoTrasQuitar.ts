import type { RefObject } from 'react';
import { usarEntregaFoco } from './usarEntregaFoco';

// A list whose rows each carry a button that removes its own row (a music folder, a blocked
// song, an advertising slide): the focus goes to the same button of the row that took its place
// (or of the new last row), or to `refVacia` when the list is left empty (usarEntregaFoco). Call
// the answer with the row's position when its removal starts; `filas` is the list shown. A
// removal that fails leaves the button, and the focus, where they were.
export function usarFocoTrasQuitar(
  refLista: RefObject<HTMLElement | null>,
  selector: string,
  refVacia: RefObject<HTMLElement | null>,
  filas: unknown,
): (posicion: number) => void {
  const entregar = usarEntregaFoco(filas);
  return (posicion: number) =>
    entregar(() => {
      const botones = Array.from(refLista.current?.querySelectorAll<HTMLElement>(selector) ?? []);
      return botones[Math.min(posicion, botones.length - 1)] ?? refVacia.current;
    });
}
